#include "ui/screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace brenvo::ui {

QStringList SaveWindowScreenshots(const QString& first_file) {
  QStringList written;
  const QFileInfo info(first_file);
  int n = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->width() < 2) continue;
    ++n;
    const QString file =
        n == 1 ? first_file
               : info.path() + "/" + info.completeBaseName() + "-" + QString::number(n) + ".png";
    if (window->grab().save(file, "PNG")) written << file;
  }
  return written;
}

bool ScheduleScreenshotFromArguments(const QStringList& arguments, int delay_ms) {
  const int at = arguments.indexOf("--screenshot");
  if (at < 0 || at + 1 >= arguments.size()) return false;
  const QString file = arguments.at(at + 1);
  QTimer::singleShot(delay_ms, qApp, [file] {
    SaveWindowScreenshots(file);
    QApplication::quit();
  });
  return true;
}

}  // namespace brenvo::ui

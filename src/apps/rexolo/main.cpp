// Rexolo: the regular-expression workbench of the suite.
#include <QApplication>
#include <QDir>
#include <QProcess>

#include "core/file_io.h"
#include "regex_assistant/ui/regex_assistant_window.h"
#include "settings/program_home.h"
#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/qt_translations.h"
#include "ui/screenshot.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rexolo"));
  brenvo::ui::InstallChineseQtTranslations(app);

  const std::optional<std::filesystem::path> home =
      brenvo::ResolveProgramHome("Rexolo", brenvo::HomeSourcesOfProcess("Rexolo", argc, argv));
  brenvo::SettingsStore store;
  // Without a home the program runs on its defaults, as with a settings file it cannot open.
  if (home) store.Open(*home / brenvo::PathFromUtf8(brenvo::kRexoloSettingsFile));
  store.SetFailureHandler([](const std::string& buffer) {
    brenvo::ui::Dialogs::Show(
        nullptr, QStringLiteral("配置模块出现意外，可能导致无法正常保存！详情请咨询Brenvo。"),
        brenvo::ui::Dialogs::kProgramTitle, QMessageBox::Warning);
    brenvo::ui::Dialogs::Show(nullptr, QString::fromStdString(buffer));
  });

  const std::filesystem::path folder =
      home ? *home : brenvo::PathFromUtf8(QDir::tempPath().toStdString());
  brenvo::ui::RegexAssistantWindow window(&store, folder);

  // Started again after a reset with the same home, never with a screenshot request.
  QStringList restart_arguments = QApplication::arguments().mid(1);
  if (const auto at = restart_arguments.indexOf(QStringLiteral("--screenshot")); at >= 0) {
    restart_arguments.remove(at, std::min<qsizetype>(2, restart_arguments.size() - at));
  }
  window.SetRestartHandler([restart_arguments] {
    QProcess::startDetached(QApplication::applicationFilePath(), restart_arguments);
  });
  window.show();
  brenvo::ui::ScheduleScreenshotFromArguments(QApplication::arguments());
  return QApplication::exec();
}

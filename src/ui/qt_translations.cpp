#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace brenvo::ui {

bool InstallChineseQtTranslations(QCoreApplication& application) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt_zh_CN" gathers the modules' catalogues; "qtbase_zh_CN" alone holds the buttons and
  // the choosers.
  for (const char* catalogue : {"qt_zh_CN", "qtbase_zh_CN"}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QString::fromLatin1(catalogue), folder) &&
        QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace brenvo::ui

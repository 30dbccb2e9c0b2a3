#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace brenvo::ui {
namespace {

// Texts Qt shows that its Chinese catalogues leave in English: the type column of the file
// chooser names folders and drives in a context of its own that the catalogues lack.
class MissingChineseTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;

  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (context == nullptr || source == nullptr ||
        std::strcmp(context, "QAbstractFileIconProvider") != 0) {
      return {};
    }
    struct Text {
      const char* english;
      const char* chinese;
    };
    static constexpr Text kTexts[] = {
        {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Alias", "替身"}};
    for (const Text& text : kTexts) {
      if (std::strcmp(source, text.english) == 0) return QString::fromUtf8(text.chinese);
    }
    return {};
  }
};

}  // namespace

bool InstallChineseQtTranslations(QCoreApplication& application) {
  // Texts Qt takes from the locale (the kinds of files in the file chooser) are Chinese too.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QCoreApplication::installTranslator(new MissingChineseTexts(&application));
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

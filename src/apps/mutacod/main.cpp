// Mutacod: converts the encoding and the script of many files at once.
#include <QApplication>
#include <cstdio>

#include "encoding_converter/batch_conversion.h"
#include "encoding_converter/ui/converter_window.h"
#include "core/file_io.h"
#include "settings/program_home.h"
#include "settings/settings_store.h"
#include "ui/control_settings.h"
#include "ui/qt_translations.h"
#include "ui/screenshot.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mutacod"));
  brenvo::ui::InstallChineseQtTranslations(app);

  brenvo::KeepFileBuffersForReuse();

  brenvo::SettingsStore store;
  const auto home =
      brenvo::ResolveProgramHome("Mutacod", brenvo::HomeSourcesOfProcess("Mutacod", argc, argv));
  if (home) {
    store.Open(*home / brenvo::PathFromUtf8(brenvo::kMutacodSettingsFile));
  } else {
    // The program still works; its settings last for this run only.
    std::fputs("Mutacod: no writable home directory; settings will not be kept\n", stderr);
  }

  brenvo::ConverterWindow window(store);
  brenvo::ShowSettingsFailures(store, &window);
  window.show();
  brenvo::ui::ScheduleScreenshotFromArguments(QApplication::arguments());
  return QApplication::exec();
}

// Varimond: composes articles from template and element libraries.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "generation/generate_command.h"
#include "composition/generated_values.h"
#include "core/file_io.h"
#include "library/library_store.h"
#include "settings/program_home.h"
#include "settings/settings_store.h"
#include "ui/qt_translations.h"
#include "ui/screenshot.h"
#include "web/web_session.h"
#include "web/web_view_setup.h"
#include "workbench/workbench_window.h"

namespace {

// "--show VIEW" (repeatable) lets a screenshot run pick what the window shows: "split=-1",
// "split=1", "kind=N" (element settings tab), "tab=N" (template editor tab), "element=NAME" or
// "template=NAME" (selects the first node of that name), "click=NAME" (clicks the button or
// triggers the menu item of that object name, to open the window it opens), "type=TEXT" (types
// TEXT into the template editor key by key, "|" standing for a line break, so that the editing
// aids answer as they answer the user).
void ApplyView(brenvo::Workbench& window, const QString& argument) {
  const QStringList view = argument.split(QLatin1Char('='));
  if (view.size() != 2) return;
  const int value = view[1].toInt();
  if (view[0] == QLatin1String("split")) {
    window.SetSplitState(value);
  } else if (view[0] == QLatin1String("kind")) {
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("选择夹元素"))) {
      tabs->setCurrentIndex(value);
    }
  } else if (view[0] == QLatin1String("element") || view[0] == QLatin1String("template")) {
    auto* tree = window.findChild<QTreeWidget*>(
        view[0] == QLatin1String("element") ? QStringLiteral("元素树") : QStringLiteral("模板树"));
    const auto found = tree ? tree->findItems(view[1], Qt::MatchExactly | Qt::MatchRecursive)
                            : QList<QTreeWidgetItem*>{};
    if (!found.isEmpty()) tree->setCurrentItem(found.first());
  } else if (view[0] == QLatin1String("click")) {
    if (auto* button = window.findChild<QAbstractButton*>(view[1])) {
      button->click();
    } else if (auto* action = window.findChild<QAction*>(view[1])) {
      action->trigger();
    }
  } else if (view[0] == QLatin1String("type")) {
    if (auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框模板内容"))) {
      editor->setFocus();
      for (const QChar c : view[1]) {
        const bool line = c == QLatin1Char('|');
        QKeyEvent press(QEvent::KeyPress, line ? Qt::Key_Return : 0, Qt::NoModifier,
                        line ? QStringLiteral("\r") : QString(c));
        QApplication::sendEvent(editor, &press);
      }
    }
  } else if (view[0] == QLatin1String("tab")) {
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("选择夹模板"))) {
      tabs->setCurrentIndex(value);
    }
  }
}

std::string ProgramUsage() {
  return "usage: varimond [--home DIR]\n"
         "  opens the main window\n"
         "  --home DIR                 program home (else VARIMOND_HOME, else beside the program,\n"
         "                             else ~/.local/share/Varimond)\n"
         "  --screenshot FILE          saves the windows as PNG files and quits\n"
         "  --show VIEW                what the screenshot shows: split=N, kind=N, tab=N, "
         "click=NAME,\n"
         "                             element=NAME, template=NAME (repeatable)\n"
         "  --help                     prints this text\n"
         "\n" +
         brenvo::GenerateCommandUsage();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "generate") break;  // the command's own options follow
    if (argument == "--help" || argument == "-h") {
      std::cout << ProgramUsage();
      return 0;
    }
  }
  // "varimond generate ...": the generation run from the command line, without a window.
  if (argc > 1 && std::string_view(argv[1]) == "generate") {
    brenvo::ElementValueGenerator generator;
    return brenvo::RunGenerateCommand(argc - 2, argv + 2, generator, std::cout, std::cerr);
  }
  // The web views' sandbox and drawing are settled before Qt reads the environment.
  brenvo::PrepareWebViewEnvironment(std::cerr);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Varimond"));
  brenvo::ui::InstallChineseQtTranslations(app);
  const auto home =
      brenvo::ResolveProgramHome("Varimond", brenvo::HomeSourcesOfProcess("Varimond", argc, argv));
  if (!home) {
    std::fprintf(stderr, "Varimond: no usable home directory\n");
    return 1;
  }
  brenvo::SettingsStore settings;
  settings.Open(*home / brenvo::PathFromUtf8(brenvo::kVarimondSettingsFile));
  brenvo::LibraryStore templates;
  brenvo::LibraryStore elements;
  brenvo::WebSession web;

  brenvo::Workbench::Services services;
  services.settings = &settings;
  services.templates = &templates;
  services.elements = &elements;
  services.web = &web;
  services.home = *home;
  if (auto given = brenvo::HomeArgument(argc, argv)) {
    services.restart_arguments = {QStringLiteral("--home"), QString::fromStdString(*given)};
  }
  brenvo::Workbench window(services);
  window.show();
  const QStringList arguments = QApplication::arguments();
  if (arguments.contains(QStringLiteral("--show"))) {
    QTimer::singleShot(300, &window, [&window, arguments] {
      window.StartUp();
      for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--show")) ApplyView(window, arguments[i + 1]);
      }
    });
  }
  // Web views take longer to draw.
  brenvo::ui::ScheduleScreenshotFromArguments(
      arguments, arguments.filter(QStringLiteral("tab=")).isEmpty() ? 1500 : 5000);
  return app.exec();
}

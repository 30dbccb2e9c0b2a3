#ifndef BRENVO_WORKBENCH_TOOL_CATALOGUE_H_
#define BRENVO_WORKBENCH_TOOL_CATALOGUE_H_

// Every tool of the main window's tool menus in one table: its menu, its item's caption, the
// companion program that takes the job when it is installed beside the main program, and
// the factory of the main program's own window. Adding a tool window is one line here plus
// its own files. An item with neither a window nor an installed companion stays disabled.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "ui/tool_window.h"
#include "ui/window_position.h"

class QMenuBar;

namespace brenvo {

struct ToolEntry {
  using Factory = QWidget* (*)(const ui::ProgramContext& context, QWidget* owner);
  std::string_view menu;       // the menu's caption, which is also its object name
  std::string_view caption;    // the item's caption, which is also its object name
  std::string_view companion;  // a program in "辅助工具"; empty when there is none
  Factory factory = nullptr;   // nothing while the main program has no window for the tool
};

// In menu order.
std::span<const ToolEntry> ToolCatalogue();
const ToolEntry* FindTool(std::string_view caption);

// A factory for a window built on the kit: creates it, centres it on its owner and restores
// its controls (and its placement, when it remembers one).
template <typename Window>
QWidget* MakeToolWindow(const ui::ProgramContext& context, QWidget* owner) {
  auto* window = new Window(context, owner);
  ui::PlaceWindow(*window);
  window->Restore();
  return window;
}

// Opens the tools of the catalogue for one main window: one window per tool, brought forward
// when opened again.
class ToolLauncher : public QObject {
  Q_OBJECT

 public:
  // `companion_folder` is where the companions are looked for ("辅助工具" beside the program).
  ToolLauncher(ui::ProgramContext context, std::filesystem::path companion_folder, QWidget* owner);

  // Adds the catalogue's menus to `bar`, their items enabled as said above.
  void AddMenus(QMenuBar* bar);
  // Starts the tool's companion when installed (looked for at every call), else opens its
  // window. Returns the window, or nothing when a companion was started or there is none.
  QWidget* Open(std::string_view caption);
  // The tool's window when it is open.
  QWidget* Window(std::string_view caption) const;
  // Closes every open tool window, so that each stops its work and saves its settings (at
  // the end of the program, before the libraries close).
  void CloseAll();

 private:
  ui::ProgramContext context_;
  std::filesystem::path companion_folder_;
  QWidget* owner_;
  std::map<std::string, QPointer<QWidget>, std::less<>> windows_;
};

// Shows a window, restores it when minimised, and brings it to the front.
void BringForward(QWidget* window);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_TOOL_CATALOGUE_H_

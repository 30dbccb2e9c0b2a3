#ifndef BRENVO_UI_TOOL_WINDOW_H_
#define BRENVO_UI_TOOL_WINDOW_H_

// The base of every tool window: a non-modal window owned by the main window, created with
// the program's context and its own settings section. The catalogue that opens it calls
// Restore() once its controls are built; closing it stops its background jobs, waits for
// them and saves its settings.

#include <QString>
#include <QWidget>

class QPushButton;
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/background_job.h"
#include "ui/settings_binding.h"

namespace brenvo {
class LibraryStore;
class SettingsStore;
class WebSession;
enum class LibraryKind;
}  // namespace brenvo

namespace brenvo::ui {

// A selected node of a library tree.
struct TreePick {
  std::string library;
  std::int64_t bookmark = 0;  // 0: the library node itself
};

// The main window's editors and trees, for the tools that change the current template,
// element or library. Empty functions where there is no main window.
struct WorkbenchAccess {
  // The text of the template editor, or of the element content box (line ends CR LF).
  std::function<std::string(LibraryKind)> editor_text;
  std::function<void(LibraryKind, const std::string&)> set_editor_text;
  // The library of the tree's selected node; empty when none is selected.
  std::function<std::string(LibraryKind)> current_library;
  // Fills the tree again after its library changed.
  std::function<void(LibraryKind)> reload_tree;
  // The generation panel's output folder "编辑框保存路径" (UTF-8).
  std::function<std::string()> output_folder;
  // The tree's selected node as it is now: its library, and its record's bookmark when an
  // item node is selected (0 for a library node). Nothing when no node is selected.
  std::function<std::optional<TreePick>(LibraryKind)> selection;
  // The ticked libraries of the element tree, in tree order.
  std::function<std::vector<std::string>()> checked_element_libraries;
  // Asks to save a changed record of the tree's editor; false when the user cancels.
  std::function<bool(LibraryKind)> check_unsaved;
};

// What a tool window may use of the program around it.
struct ProgramContext {
  SettingsStore* settings = nullptr;
  std::filesystem::path home;
  // The template and element stores of the main program (absent in the companions).
  LibraryStore* templates = nullptr;
  LibraryStore* elements = nullptr;
  // The program's web session (absent in the companions).
  WebSession* web = nullptr;
  // The message part of the main window's status bar.
  std::function<void(const QString&)> show_status;
  WorkbenchAccess workbench;
};

// A window owned by the main window without being modal: it stays above its owner and is
// minimised with it, and keeps the title bar buttons of an ordinary window.
Qt::WindowFlags OwnedWindowFlags();

// Enter clicks the focused push button of `window` (its buttons as they are now), as it does
// in a dialog.
void LetEnterClickButtons(QWidget& window);

class ToolWindow : public QWidget {
  Q_OBJECT

 public:
  // `section` is the window's settings section; `owner` the main window (or nothing).
  ToolWindow(const ProgramContext& context, std::string section, QWidget* owner);
  ~ToolWindow() override;

  // Reads every bound control from the window's section (and the placement, when the window
  // remembers one). Called once after the controls are built.
  void Restore();
  // Writes every bound control (and the placement).
  void Save();

  const ProgramContext& context() const { return context_; }
  const std::string& section() const { return section_; }
  // The window's main long action.
  BackgroundJob& job() { return *job_; }

 protected:
  // The list of saved controls; fill it while building.
  SettingsBinding& binding() { return binding_; }
  // Remember the window's placement in "<name>.尺寸".
  void RememberPlacement(std::string name) { placement_name_ = std::move(name); }
  // Into the main window's status bar, where the window's design says so.
  void ShowStatus(const QString& text) const;

  // Stops every background job of the window and waits for them. A window whose work reads
  // the window's own members calls this first thing in its destructor: the base destructor
  // runs after those members are gone.
  void StopJobs();

  // The button Enter clicks when the focused control has no use for Enter (a line edit, a
  // check box, a list); a focused button takes Enter itself.
  void SetDefaultButton(QPushButton* button) { default_button_ = button; }

  // Called after Restore() has applied the saved values (to apply enabling rules).
  virtual void AfterRestore() {}
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ProgramContext context_;
  std::string section_;
  SettingsBinding binding_;
  std::string placement_name_;
  BackgroundJob* job_ = nullptr;
  QPushButton* default_button_ = nullptr;
  bool saved_on_close_ = false;
};

}  // namespace brenvo::ui

#endif  // BRENVO_UI_TOOL_WINDOW_H_

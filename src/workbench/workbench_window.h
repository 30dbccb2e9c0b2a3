#ifndef BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_
#define BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_
// The main window of Varimond: the template panel and the element panel (a library tree
// with its editor each), the generation panel's frame with the split buttons, the menus,
// the status bar and the tray icon; what happens at start and at the end.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "composition/record_list.h"
#include "library/library_store.h"
#include "settings/settings_store.h"
#include "ui/settings_binding.h"
#include "ui/tool_window.h"
#include "workbench/generation_panel.h"

class QAction;
class QFrame;
class QLabel;
class QSystemTrayIcon;

namespace brenvo {

class ElementEditorPane;
struct HelpPage;
class LibraryTreePanel;
class TemplateEditorPane;
class ToolLauncher;
class WebSession;

class Workbench : public QMainWindow {
  Q_OBJECT

 public:
  struct Services {
    SettingsStore* settings = nullptr;
    LibraryStore* templates = nullptr;
    LibraryStore* elements = nullptr;
    // The program's one web session, shared by every tool that fetches.
    WebSession* web = nullptr;
    std::filesystem::path home;
    // Given to the program when it starts itself anew after a recovery.
    QStringList restart_arguments;
    // Where the companion programs are installed; empty means "辅助工具" beside the program.
    std::filesystem::path companion_folder;
  };

  explicit Workbench(const Services& services, QWidget* parent = nullptr);
  ~Workbench() override;

  // What the first activation does: opens both stores and fills the trees, restores the
  // settings, puts up the tray icon and, on the very first start, opens the concept help.
  // Runs once.
  void StartUp();
  // Stores the main window's settings, then purges and closes every open library.
  void SaveSettingsAndCloseLibraries();

  // Whether an action that reads the libraries may go on; asks to save a changed template or
  // element first.
  bool CheckUnsavedTemplate();
  bool CheckUnsavedElement();

  int SplitState() const { return split_state_; }
  void SetSplitState(int state);

  // The messages of the second status bar part.
  QString StatusText() const;
  // The template text of the tab that shows (line ends CR LF).
  std::string TemplateText() const;
  // The names of the checked element libraries, in tree order.
  std::vector<std::string> CheckedElementLibraries() const;
  GenerationPanel* Generation() const { return generation_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The check items of the menu "增强设置(&S)".
  struct EnhancementActions {
    QAction* smart_initials = nullptr;     // 开启智能首拼
    QAction* nest_elements = nullptr;      // 开启元素套用元素
    QAction* global_stop = nullptr;        // 开启任一元素调用完毕全局停止
    QAction* sleeping_only = nullptr;      // its sub-item, enabled while it is checked
    QAction* global_same_block = nullptr;  // 开启全局调用相同块
    QAction* copy_preview = nullptr;       // 预览时自动复制内容
  };

  void BuildPanels();
  // What the tool windows may use of the editors and trees.
  ui::WorkbenchAccess ToolAccess();
  QFrame* BuildGenerationPanel();
  void BuildMenus();
  void BuildStatusBar();
  void PutUpTrayIcon();
  void ApplyLayout();
  friend class WorkbenchArea;

  // What a generation run reads from the trees and the menu; shows why when it cannot start.
  std::optional<RunSources> GenerationSources();
  void LockLibraries(bool locked);

  void RestoreSettings();
  void SaveSettings();
  void OnTitleSettingsClosed();
  // Purges and closes every open library.
  void PurgeLibraries();
  void OpenConceptHelp();
  void OpenHelpPage(const HelpPage& page);
  void SetStatus(const QString& text);
  void Restart();

  Services services_;
  LibraryTreePanel* templates_ = nullptr;
  LibraryTreePanel* elements_ = nullptr;
  TemplateEditorPane* template_editor_ = nullptr;
  ElementEditorPane* element_editor_ = nullptr;
  // The records copied with the tree popup menu, shared by both trees.
  std::vector<LibraryRecord> item_clipboard_;
  int split_state_ = 0;
  bool started_ = false;
  bool closing_done_ = false;

  QWidget* area_ = nullptr;
  QFrame* generation_panel_ = nullptr;
  GenerationPanel* generation_ = nullptr;
  QLabel* status_counter_ = nullptr;
  QLabel* status_message_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  EnhancementActions enhancements_;
  // The check boxes and menu checks of section "主界面".
  ui::SettingsBinding checks_;
  ToolLauncher* tools_ = nullptr;
  QPointer<QWidget> concept_help_;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_

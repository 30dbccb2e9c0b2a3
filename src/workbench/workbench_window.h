#ifndef BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_
#define BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_
// The main window of Varimond: the template panel and the element panel with their library
// trees and editors, the generation panel's frame with the split buttons, the menus, the
// status bar and the tray icon.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "settings/settings_store.h"
#include "workbench/generation_panel.h"
#include "workbench/tool_catalogue.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenvo {

class ElementSettingsTabs;
class HtmlPane;

class Workbench : public QMainWindow {
  Q_OBJECT

 public:
  struct Services {
    SettingsStore* settings = nullptr;
    LibraryStore* templates = nullptr;
    LibraryStore* elements = nullptr;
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
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Panel;
  struct CopiedItem {
    std::string name;
    std::string content;
    int kind = 0;
    std::string settings;
  };

  // Building.
  void BuildPanels();
  QFrame* BuildPanel(Panel& panel);
  QWidget* BuildTemplateEditor();
  QWidget* BuildElementEditor();
  QFrame* BuildGenerationPanel();
  void BuildMenus();
  void BuildStatusBar();
  void SetToolTips();
  void ApplyLayout();
  friend class WorkbenchArea;

  // Trees.
  void FillTree(Panel& panel);
  void OnCurrentItemChanged(Panel& panel, QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void OnItemChanged(Panel& panel, QTreeWidgetItem* item);
  void OnItemExpansion(Panel& panel, QTreeWidgetItem* item, bool expanded);
  void RefreshSelection(Panel& panel, QTreeWidgetItem* item);
  void LoadSelection(Panel& panel);
  void LoadTemplate(QTreeWidgetItem* item);
  void LoadElement(QTreeWidgetItem* item);
  bool CheckUnsaved(Panel& panel);
  bool Save(Panel& panel);
  void NewItem(Panel& panel, bool based_on_current);
  void NewLibrary(Panel& panel);
  void Delete(Panel& panel);
  void DeleteButtonRightClick(Panel& panel);
  void Undo(Panel& panel);
  void OpenRecovery(Panel& panel);
  void RenameItem(Panel& panel, QTreeWidgetItem* item);
  void ToggleFindBar(Panel& panel);
  void Find(Panel& panel, bool downward);
  void ShowTreeMenu(Panel& panel, const QPoint& position);
  void ShowEditorMenu(QPlainTextEdit* editor, const QPoint& position);
  void SelectNode(Panel& panel, QTreeWidgetItem* item);
  // The place of a library node: the place of its name in the store's list.
  int LibraryPosition(Panel& panel, const std::string& name) const;
  void MoveLibraryNode(Panel& panel, QTreeWidgetItem* library);
  void ResetElementChecks(QTreeWidgetItem* library_item);
  QRect CheckIndicatorRect(QTreeWidgetItem* item) const;
  std::vector<QTreeWidgetItem*> Nodes(const Panel& panel) const;
  int NodeIndex(const Panel& panel, QTreeWidgetItem* item) const;
  Panel& PanelOf(QObject* object);
  QString Noun(const Panel& panel, const char* template_text) const;

  // Editors.
  void SetTemplateText(const std::string& text);
  std::string ElementContent() const;
  void SetElementContent(const QString& text);
  void AppendPendingContent();
  void UpdateContentReadOnly();
  void OnHideContentToggled();
  void OnTemplateTabChanged(int index);
  void OnElementTabChanged(int index);
  void ShowParameterPreview(bool element_shown);

  // What a generation run reads from the trees and the menu; shows why when it cannot start.
  std::optional<RunSources> GenerationSources();
  void LockLibraries(bool locked);

  // Settings.
  void RestoreSettings();
  void SaveSettings();
  void OpenConceptHelp();
  void SetStatus(const QString& text);
  void Restart();

  Services services_;
  std::unique_ptr<Panel> templates_;
  std::unique_ptr<Panel> elements_;
  std::vector<CopiedItem> item_clipboard_;
  int split_state_ = 0;
  bool started_ = false;
  bool closing_done_ = false;

  QWidget* area_ = nullptr;
  QFrame* generation_panel_ = nullptr;
  GenerationPanel* generation_ = nullptr;
  QTabWidget* template_tabs_ = nullptr;
  QPlainTextEdit* template_editor_ = nullptr;
  HtmlPane* html_pane_ = nullptr;
  int template_tab_left_ = 0;
  QPlainTextEdit* element_content_ = nullptr;
  QString pending_content_;  // of a big content, still to be shown
  ElementSettingsTabs* element_tabs_ = nullptr;
  QPlainTextEdit* editor_menu_target_ = nullptr;
  QLabel* status_counter_ = nullptr;
  QLabel* status_message_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::vector<QAction*> enhancement_items_;
  QAction* global_stop_ = nullptr;
  QAction* sleeping_only_ = nullptr;
  QPointer<QWidget> concept_help_;
  ToolLauncher* tools_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_WORKBENCH_WINDOW_H_

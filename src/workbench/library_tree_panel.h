#ifndef BRENVO_WORKBENCH_LIBRARY_TREE_PANEL_H_
#define BRENVO_WORKBENCH_LIBRARY_TREE_PANEL_H_
// One panel of the main window's upper area: a library tree with its tool strip and find bar,
// and the editor beside it. The main window has one for the template store and one for the
// element store. The panel keeps the window's cursor of its store; it tells the editor which
// record to show, compare or save through the narrow RecordEditor interface, and the editor
// never walks the store itself.
#include <QFrame>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "composition/record_list.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "workbench/workbench_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenvo {

class SettingsStore;

// What the editor beside a tree does for it. Before every call that passes a store, the
// panel has made the record's library and the record current.
class RecordEditor {
 public:
  virtual ~RecordEditor() = default;

  // A library node is selected: its info text, with the number of its records (deleted ones
  // that are not purged yet included).
  virtual void ShowLibrary(const std::string& library, std::size_t record_count) = 0;
  // An item node is selected: shows the record, and writes back at once what the editor
  // shows differently from the stored text, so that the unsaved check sees no change.
  virtual void Load(LibraryStore& store, const std::string& library, Bookmark bookmark) = 0;
  // Whether what the editor shows differs from the record.
  virtual bool Changed(const LibraryStore& store) const = 0;
  virtual bool Save(LibraryStore& store, const std::string& library, Bookmark bookmark) = 0;
  // The fields of a new record (its name is the tree's): empty, or taken from what the
  // editor shows.
  virtual LibraryRecord NewRecord(bool based_on_current) const = 0;
  // A new record was added and selected without loading it: show what it holds.
  virtual void ShowNew(LibraryStore& store, const std::string& library, Bookmark bookmark,
                       const LibraryRecord& record) = 0;
  // Empties the editor.
  virtual void Clear() = 0;
};

// The panel's picture of its tree's selected node.
struct TreeSelection {
  QTreeWidgetItem* item = nullptr;
  Bookmark bookmark = kNoBookmark;
  std::string text;
  bool is_library = false;
  QTreeWidgetItem* library_item = nullptr;
  std::string library;
  // The panel itself inserts and selects a new node: the selection handler loads nothing.
  bool filling = false;
  // The user cancelled an unsaved-changes question: the selection going back is ignored.
  bool skip_next = false;
};

// A record of a library.
struct RecordAddress {
  std::string library;
  Bookmark bookmark = kNoBookmark;
};

class LibraryTreePanel : public QFrame {
  Q_OBJECT

 public:
  struct Host {
    SettingsStore* settings = nullptr;
    // The message part of the main window's status bar.
    std::function<void(const QString&)> show_status;
    // The records copied with the tree popup menu, shared by both trees.
    std::vector<LibraryRecord>* clipboard = nullptr;
    // After a recovery, when the user agrees to start the program anew.
    std::function<void()> restart;
  };

  LibraryTreePanel(LibraryKind kind, LibraryStore& store, Host host, QWidget* parent = nullptr);
  ~LibraryTreePanel() override;

  // The editor beside the tree, which the panel lays out and drives.
  void SetEditor(QWidget* widget, RecordEditor* editor);

  // Takes the store's directory under `home` (with the default libraries on first use) and
  // fills the tree; a directory that cannot be made is reported and start goes on.
  void Open(const std::filesystem::path& home);

  bool IsElementTree() const { return element_; }
  const TreeSelection& Selection() const { return selection_; }
  // The selected item node's record; nothing while a library node or no node is selected.
  std::optional<RecordAddress> SelectedRecord() const;
  // Whether an action that reads the libraries may go on: asks to save a changed record.
  bool CheckUnsaved();
  // The checked libraries of the element tree, in tree order.
  std::vector<std::string> CheckedLibraries() const;

  // While a run reads the libraries, the tree and its tool strip take no input.
  void SetLocked(bool locked);
  // For the split states: the header stays, the tree and editor may give way.
  int HeaderHeight() const;
  void SetBodyVisible(bool visible);

  // The selected node in section "主界面", found again by library name and bookmark.
  void SaveSelection(SettingsStore& settings) const;
  void RestoreSelection(SettingsStore& settings);
  // The ticked libraries of the element tree, by position and by name, in the section
  // that is selected.
  void SaveChecks(SettingsStore& settings) const;
  void RestoreChecks(SettingsStore& settings);

  // Fills the tree again from the store (after a tool changed a whole library) and selects
  // and loads the node that was selected, when it is still there.
  void Reload();

  // The libraries were purged: no deleted record can come back any more.
  void ForgetDeleted() { undo_list_ = UndoList(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // While one lives, the tree's signals come from the panel's own changes and are ignored.
  class ChangingTree {
   public:
    explicit ChangingTree(int& depth) : depth_(depth) { ++depth_; }
    ~ChangingTree() { --depth_; }
    ChangingTree(const ChangingTree&) = delete;
    ChangingTree& operator=(const ChangingTree&) = delete;

   private:
    int& depth_;
  };

  void Build();
  void SetToolTips();
  QString Noun(const char* template_text) const;
  QTreeWidgetItem* MakeItemNode(const std::string& name, Bookmark bookmark) const;
  QTreeWidgetItem* MakeLibraryNode(const std::string& name) const;
  std::optional<Bookmark> AddRecord(const std::string& library, const LibraryRecord& record);

  void Fill();
  void OnCurrentItemChanged(QTreeWidgetItem* current);
  void OnItemChanged(QTreeWidgetItem* item);
  void OnItemExpansion(QTreeWidgetItem* item, bool expanded);
  void RefreshSelection(QTreeWidgetItem* item);
  void LoadSelection();
  bool Save();
  void NewItem(bool based_on_current);
  void NewLibrary();
  void Delete();
  void DeleteButtonRightClick();
  void Undo();
  void OpenRecovery();
  void Rename(QTreeWidgetItem* item);
  void ToggleFindBar();
  void Find(bool downward);
  void ShowTreeMenu(const QPoint& position);
  bool HandleKey(int key, bool ctrl);
  void SelectNode(QTreeWidgetItem* item);
  // The place of a library node: the place of its name in the store's list.
  int LibraryPosition(const std::string& name) const;
  void MoveLibraryNode(QTreeWidgetItem* library);
  void ResetChecks(QTreeWidgetItem* library_item);
  QRect CheckIndicatorRect(QTreeWidgetItem* item) const;
  std::vector<QTreeWidgetItem*> Nodes() const;
  int NodeIndex(QTreeWidgetItem* item) const;

  const bool element_;
  LibraryStore& store_;
  const StoreDefinition& definition_;
  Host host_;
  RecordEditor* editor_ = nullptr;
  TreeSelection selection_;
  UndoList undo_list_;
  bool keyboard_move_ = false;
  int changing_ = 0;  // depth of ChangingTree

  QLabel* header_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* find_bar_ = nullptr;
  QLineEdit* find_box_ = nullptr;
  QPushButton* find_button_ = nullptr;
  QWidget* strip_ = nullptr;
  QToolButton* new_item_ = nullptr;
  QToolButton* new_library_ = nullptr;
  QToolButton* remove_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* find_ = nullptr;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_LIBRARY_TREE_PANEL_H_

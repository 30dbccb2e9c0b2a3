#ifndef BRENVO_WORKBENCH_TEMPLATE_AIDS_H_
#define BRENVO_WORKBENCH_TEMPLATE_AIDS_H_
// The template editing aids of the main window: wrapping the selection in "【】", bracketing
// every known element name, creating the referenced elements (and filling them with
// near-synonyms looked up on line), completing element names from their pinyin initials in
// the template editor and the element content box, and the block separator's guard. Every
// change an aid makes to an editor is one step of that editor's undo.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "composition/name_completion.h"
#include "library/library_store.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace brenvo {

class ElementEditorPane;
class LibraryTreePanel;
class SettingsStore;
class TemplateEditorPane;
namespace ui {
class BackgroundJob;
}

class TemplateAids : public QObject {
  Q_OBJECT

 public:
  struct Parts {
    TemplateEditorPane* template_editor = nullptr;
    ElementEditorPane* element_editor = nullptr;
    LibraryTreePanel* elements = nullptr;
    LibraryStore* element_store = nullptr;
    SettingsStore* settings = nullptr;  // for the language service's address
    QAction* smart_initials = nullptr;  // "开启智能首拼"
  };
  TemplateAids(const Parts& parts, QWidget* window);
  ~TemplateAids() override;

  // "只填充空内容的元素" of the popup menu "菜单1", which the main window's settings keep.
  QAction* OnlyEmptyItem() const { return only_empty_; }
  QListWidget* CompletionList() const { return list_; }
  bool LookUpRunning() const;

  // The aids, as their buttons run them.
  void WrapSelection();
  void BracketNames(bool selection_only);
  void CreateElements();
  void LookUpButton();

 signals:
  // A look-up run has ended: every reference done, or stopped.
  void LookUpFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* TemplateEditor() const;
  void UpdateCompletion(QPlainTextEdit* editor);
  void HideList();
  void InsertCompletion(QListWidgetItem* item);
  bool HandleListKey(QPlainTextEdit* editor, int key);
  void GuardSeparator();
  void Typing(QObject* box);
  // The look-up variant, one reference at a time.
  void LookUpNext();
  void FinishLookUp();

  Parts parts_;
  QWidget* window_;
  QListWidget* list_ = nullptr;
  QPlainTextEdit* list_editor_ = nullptr;  // the editor the list completes for
  QString list_fragment_;
  QObject* typing_in_ = nullptr;  // the box a key was just typed in
  CompletionIndex index_;
  bool index_dirty_ = true;
  bool separator_guard_fired_ = false;
  QPushButton* look_up_button_ = nullptr;
  QMenu* look_up_menu_ = nullptr;
  QAction* only_empty_ = nullptr;
  ui::BackgroundJob* look_up_job_ = nullptr;
  bool look_up_stop_ = false;
  std::string look_up_library_;
  std::vector<std::string> look_up_names_;
  std::size_t look_up_next_ = 0;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_TEMPLATE_AIDS_H_

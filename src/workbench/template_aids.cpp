#include "workbench/template_aids.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "composition/name_bracketing.h"
#include "language_tools/language_service.h"
#include "language_tools/word_library.h"
#include "ui/background_job.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/web_services.h"
#include "workbench/editing_aids.h"
#include "workbench/element_editor_pane.h"
#include "workbench/library_tree_panel.h"
#include "workbench/template_editor_pane.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

using ui::Dialogs;
using ui::Q;
using ui::S;

constexpr char kLookUpCaption[] = "创建时查词填充";

// A selection's text as the core reads it (line ends CR LF).
std::string SelectionText(const QTextCursor& cursor) {
  QString text = cursor.selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return WithCrLf(S(text));
}

// Replaces what the cursor selects in one undo step.
void ReplaceSelection(QPlainTextEdit* editor, QTextCursor cursor, const std::string& text) {
  cursor.insertText(Q(WithLf(text)));
  editor->setTextCursor(cursor);
}

}  // namespace

TemplateAids::TemplateAids(const Parts& parts, QWidget* window)
    : QObject(window), parts_(parts), window_(window) {
  TemplateEditorPane* pane = parts_.template_editor;
  auto button = [pane](const char* name) {
    return pane->findChild<QPushButton*>(QString::fromUtf8(name));
  };
  connect(button("按钮选套"), &QPushButton::clicked, this, &TemplateAids::WrapSelection);
  QPushButton* bracket = button("按钮元素套");
  bracket->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bracket, &QPushButton::clicked, this, [this] { BracketNames(false); });
  connect(bracket, &QWidget::customContextMenuRequested, this, [this] { BracketNames(true); });
  connect(button("按钮创建到元素"), &QPushButton::clicked, this, &TemplateAids::CreateElements);

  look_up_button_ = button("按钮并查词填充");
  look_up_button_->setContextMenuPolicy(Qt::CustomContextMenu);
  look_up_menu_ = new QMenu(look_up_button_);
  look_up_menu_->setObjectName(QStringLiteral("菜单1"));
  only_empty_ = look_up_menu_->addAction(QStringLiteral("只填充空内容的元素"));
  only_empty_->setObjectName(QStringLiteral("只填充空内容的元素"));
  only_empty_->setCheckable(true);
  connect(look_up_button_, &QPushButton::clicked, this, &TemplateAids::LookUpButton);
  connect(look_up_button_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { look_up_menu_->popup(look_up_button_->mapToGlobal(at)); });
  look_up_job_ = new ui::BackgroundJob(this);

  list_ = ui::Named(new QListWidget(pane->Tabs()), "列表框元素");
  list_->setFocusPolicy(Qt::NoFocus);
  list_->hide();
  connect(list_, &QListWidget::itemClicked, this, &TemplateAids::InsertCompletion);

  for (QPlainTextEdit* editor : {TemplateEditor(), parts_.element_editor->ContentBox()}) {
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
      if (typing_in_ == editor) UpdateCompletion(editor);
    });
  }
  QPlainTextEdit* separator = parts_.element_editor->BlockSeparatorBox();
  separator->installEventFilter(this);
  connect(separator, &QPlainTextEdit::textChanged, this, [this, separator] {
    if (typing_in_ == separator) GuardSeparator();
  });
  connect(parts_.elements, &LibraryTreePanel::NodesChanged, this, [this] { index_dirty_ = true; });
}

TemplateAids::~TemplateAids() { look_up_job_->StopAndWait(); }

QPlainTextEdit* TemplateAids::TemplateEditor() const {
  return parts_.template_editor->PlainEditor();
}

bool TemplateAids::LookUpRunning() const {
  return look_up_button_->text() != QString::fromUtf8(kLookUpCaption);
}

// --- Wrapping and bracketing ---

void TemplateAids::WrapSelection() {
  parts_.template_editor->ShowPlainTab();
  QPlainTextEdit* editor = TemplateEditor();
  QTextCursor cursor = editor->textCursor();
  if (!cursor.hasSelection()) {
    Dialogs::Inform(window_, Q(kWrapNeedsSelection));
    return;
  }
  ReplaceSelection(editor, cursor, "【" + SelectionText(cursor) + "】");
}

void TemplateAids::BracketNames(bool selection_only) {
  parts_.template_editor->ShowPlainTab();
  QPlainTextEdit* editor = TemplateEditor();
  QTextCursor cursor = editor->textCursor();
  if (selection_only && !cursor.hasSelection()) {
    Dialogs::Inform(window_, Q(kBracketNeedsSelection));
    return;
  }
  if (parts_.elements->Selection().item == nullptr) {
    Dialogs::Inform(window_, Q(kBracketNeedsLibrary));
    return;
  }
  const ElementNameMatcher matcher(
      LibraryElementNames(*parts_.element_store, parts_.elements->ActiveLibraries()));
  if (matcher.empty()) {
    Dialogs::Inform(window_, Q(kBracketNoNames));
    return;
  }
  if (!selection_only) cursor.select(QTextCursor::Document);
  const std::string subject = SelectionText(cursor);
  std::size_t made = 0;
  const std::string bracketed = matcher.Bracket(subject, &made);
  if (made > 0) ReplaceSelection(editor, cursor, bracketed);
}

// --- Creating the referenced elements ---

void TemplateAids::CreateElements() {
  if (parts_.elements->Selection().item == nullptr) {
    Dialogs::Inform(window_, Q(kCreateNeedsLibrary));
    return;
  }
  const std::string library = parts_.elements->Selection().library;
  for (const std::string& name : ReferencedNames(parts_.template_editor->Text())) {
    const EnsuredElement element = EnsureElement(*parts_.element_store, library, name);
    if (element.state == EnsuredState::kMade || element.state == EnsuredState::kRestored) {
      parts_.elements->AppendItemNode(library, name, element.bookmark);
    }
  }
  parts_.elements->ExpandLibrary(library);
}

void TemplateAids::LookUpButton() {
  if (LookUpRunning()) {
    look_up_stop_ = true;
    look_up_button_->setText(QStringLiteral("正在停止中.."));
    look_up_job_->RequestStop();
    return;
  }
  if (parts_.elements->Selection().item == nullptr) {
    Dialogs::Inform(window_, Q(kCreateNeedsLibrary));
    return;
  }
  look_up_stop_ = false;
  look_up_button_->setText(QStringLiteral("正在查.."));
  look_up_library_ = parts_.elements->Selection().library;
  look_up_names_ = ReferencedNames(parts_.template_editor->Text());
  look_up_next_ = 0;
  LookUpNext();
}

// One reference: the element is made sure of on the window thread, its synonyms are looked
// up by a background job, and the next reference follows once the window has had its turn.
void TemplateAids::LookUpNext() {
  while (!look_up_stop_ && look_up_next_ < look_up_names_.size()) {
    const std::string name = look_up_names_[look_up_next_++];
    const EnsuredElement element = EnsureElement(*parts_.element_store, look_up_library_, name);
    if (element.state == EnsuredState::kFailed) continue;
    if (element.state != EnsuredState::kPresent) {
      parts_.elements->AppendItemNode(look_up_library_, name, element.bookmark);
    }
    if (SkipsLookUp(only_empty_->isChecked(), element.content)) continue;
    if (!look_up_stop_) look_up_button_->setText(QStringLiteral("正在查 >> ") + Q(name));
    const std::string base =
        parts_.settings ? ReadWebServices(*parts_.settings).language : std::string();
    const Bookmark bookmark = element.bookmark;
    look_up_job_->Start<std::string>(
        [base, name](StopFlag& stop, ui::Progress&) {
          return NearSynonyms(base, name, ServicePageFetcher(), stop);
        },
        [this, name, bookmark](std::string synonyms) {
          // A look-up cut short by a stop leaves the element as it was made.
          if (!look_up_job_->StopRequested()) {
            LibraryStore& store = *parts_.element_store;
            if (store.OpenLibrary(look_up_library_) && store.GoToBookmark(bookmark)) {
              store.WriteField(2, LookedUpContent(synonyms, name));
              parts_.elements->ReloadIfSelected(look_up_library_, bookmark);
            }
          }
          QTimer::singleShot(0, this, &TemplateAids::LookUpNext);
        });
    return;
  }
  FinishLookUp();
}

void TemplateAids::FinishLookUp() {
  parts_.elements->ExpandLibrary(look_up_library_);
  look_up_names_.clear();
  look_up_button_->setText(QString::fromUtf8(kLookUpCaption));
  emit LookUpFinished();
}

// --- Name completion ---

void TemplateAids::UpdateCompletion(QPlainTextEdit* editor) {
  if (parts_.smart_initials == nullptr || !parts_.smart_initials->isChecked()) return;
  const QTextCursor cursor = editor->textCursor();
  const QString line = cursor.block().text().left(cursor.positionInBlock());
  const std::optional<std::string> fragment = CompletionFragment(S(line));
  if (!fragment) {
    HideList();
    return;
  }
  if (index_dirty_) {
    std::vector<std::string> names;
    for (const std::string& library : parts_.elements->ActiveLibraries()) {
      std::vector<std::string> more = parts_.elements->ItemNames(library);
      names.insert(names.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    index_ = CompletionIndex(std::move(names));
    index_dirty_ = false;
  }
  const std::vector<std::uint32_t> found = index_.Complete(*fragment);
  if (found.empty()) {
    HideList();
    return;
  }
  QStringList items;
  items.reserve(static_cast<qsizetype>(found.size()));
  for (const std::uint32_t i : found) items << Q(index_.Name(i));
  list_->clear();
  list_->addItems(items);
  list_->setCurrentRow(0);
  // Into the panel of the editor that has the focus, at the editor's top and height.
  QWidget* panel = editor == TemplateEditor()
                       ? static_cast<QWidget*>(parts_.template_editor->Tabs())
                       : static_cast<QWidget*>(parts_.element_editor);
  if (list_->parentWidget() != panel) list_->setParent(panel);
  const QPoint top_left = editor->mapTo(panel, QPoint(0, 0));
  list_->setGeometry(CompletionListLeft(top_left.x(), *fragment), top_left.y(), 180,
                     editor->height());
  list_editor_ = editor;
  list_fragment_ = Q(*fragment);
  list_->show();
  list_->raise();
}

void TemplateAids::HideList() {
  list_->hide();
  list_editor_ = nullptr;
}

void TemplateAids::InsertCompletion(QListWidgetItem* item) {
  QPlainTextEdit* editor = list_editor_;
  if (editor == nullptr || item == nullptr) return;
  typing_in_ = nullptr;
  QTextCursor cursor = editor->textCursor();
  cursor.clearSelection();
  const int end = cursor.position();
  cursor.setPosition(std::max(0, end - static_cast<int>(list_fragment_.size())),
                     QTextCursor::MoveAnchor);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.insertText(QStringLiteral("【") + item->text() + QStringLiteral("】"));
  editor->setTextCursor(cursor);
  HideList();
  editor->setFocus();
}

bool TemplateAids::HandleListKey(QPlainTextEdit* editor, int key) {
  if (!list_->isVisible() || list_editor_ != editor) return false;
  const int count = list_->count();
  switch (key) {
    case Qt::Key_Up:
      list_->setCurrentRow(list_->currentRow() <= 0 ? count - 1 : list_->currentRow() - 1);
      return true;
    case Qt::Key_Down:
      list_->setCurrentRow(list_->currentRow() >= count - 1 ? 0 : list_->currentRow() + 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      InsertCompletion(list_->currentItem() ? list_->currentItem() : list_->item(0));
      return true;
    case Qt::Key_Space:
      if (list_->currentItem() != nullptr) {
        InsertCompletion(list_->currentItem());
        return true;
      }
      HideList();
      return false;
    case Qt::Key_Escape:
      HideList();
      return false;
    default:
      return false;
  }
}

// The text changes that a key brings (one key may change the text more than once) are the
// user's typing; changes made by the program are not.
void TemplateAids::Typing(QObject* box) {
  typing_in_ = box;
  QTimer::singleShot(0, this, [this] { typing_in_ = nullptr; });
}

bool TemplateAids::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* editor = qobject_cast<QPlainTextEdit*>(watched);
      if (editor == nullptr) break;
      if (HandleListKey(editor, static_cast<QKeyEvent*>(event)->key())) return true;
      Typing(watched);
      break;
    }
    case QEvent::InputMethod:
      Typing(watched);
      break;
    case QEvent::MouseButtonPress:
      // A click in an editor hides the list.
      if (watched != list_ && list_->isVisible()) HideList();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// --- The separator guard ---

void TemplateAids::GuardSeparator() {
  if (separator_guard_fired_) return;
  QPlainTextEdit* separator = parts_.element_editor->BlockSeparatorBox();
  if (!SeparatorHasExtraBreaks(ui::BoxText(separator))) return;
  separator_guard_fired_ = true;
  if (Dialogs::Ask(window_, Q(kSeparatorGuardText), Q(kSeparatorGuardTitle)) == QMessageBox::Yes) {
    QTextCursor cursor(separator->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("\n"));
  }
}

}  // namespace brenvo

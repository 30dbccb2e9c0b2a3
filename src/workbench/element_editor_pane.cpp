#include "workbench/element_editor_pane.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "composition/element.h"
#include "core/utf8.h"
#include "library/library_stores.h"
#include "ui/widgets.h"
#include "workbench/editor_menu.h"
#include "workbench/element_settings_tabs.h"
#include "workbench/parameter_preview.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// Characters of a big element content shown at once; the rest follows in pieces this size.
constexpr qsizetype kContentChunk = 128 * 1024;

// Editors break lines on LF alone.
QString Shown(std::string_view text) { return Q(WithLf(text)); }

}  // namespace

ElementEditorPane::ElementEditorPane(LibraryStore& store,
                                     std::function<std::optional<RecordAddress>()> selected_record,
                                     QWidget* parent)
    : QWidget(parent), store_(store), selected_record_(std::move(selected_record)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  content_ = ui::Named(new QPlainTextEdit, "编辑框元素内容");
  content_->setFont(EditorFont());
  content_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(content_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The box may still be receiving a big content.
    ShowEditorMenu(
        content_, at, [this] { return Shown(Content()); },
        [this](const QString& text) { SetContent(text); });
  });
  layout->addWidget(content_, 1);
  tabs_ = new ElementSettingsTabs;
  tabs_->setFixedHeight(tabs_->sizeHint().height());
  layout->addWidget(tabs_);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { OnTabChanged(); });
  connect(tabs_, &ElementSettingsTabs::SettingsEdited, this,
          [this] { ShowParameterPreview(false); });
  connect(tabs_->HideContentBox(), &QCheckBox::toggled, this, [this] { OnHideContentToggled(); });
}

QCheckBox* ElementEditorPane::HideContentBox() const { return tabs_->HideContentBox(); }

QPlainTextEdit* ElementEditorPane::BlockSeparatorBox() const {
  return tabs_->findChild<QPlainTextEdit*>(QStringLiteral("编辑框元素分块符"));
}

bool ElementEditorPane::ContentTabShows() const {
  return tabs_->Kind() == ElementKind::kContentBlocks;
}

// --- The content box ---

std::string ElementEditorPane::Content() const {
  std::string content = WithCrLf(S(content_->toPlainText()));
  if (!pending_content_.isEmpty()) content += WithCrLf(S(pending_content_));
  return content;
}

void ElementEditorPane::SetContent(const QString& text) {
  pending_content_.clear();
  if (text.size() <= kContentChunk) {
    content_->setPlainText(text);
    return;
  }
  // A big content shows its beginning at once and the rest a piece at a time, so that
  // selecting the element does not hold up the window.
  qsizetype cut = text.indexOf(QLatin1Char('\n'), kContentChunk);
  if (cut < 0) cut = text.size();
  content_->setPlainText(text.left(cut));
  pending_content_ = text.mid(cut);
  content_->document()->setUndoRedoEnabled(false);
  QTimer::singleShot(1, this, [this] { AppendPendingContent(); });
}

void ElementEditorPane::AppendPendingContent() {
  if (pending_content_.isEmpty()) return;
  qsizetype cut = pending_content_.indexOf(QLatin1Char('\n'), kContentChunk);
  cut = cut < 0 ? pending_content_.size() : cut;
  QTextCursor cursor(content_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_content_.left(cut));
  pending_content_.remove(0, cut);
  if (pending_content_.isEmpty()) {
    content_->document()->setUndoRedoEnabled(true);
  } else {
    QTimer::singleShot(1, this, [this] { AppendPendingContent(); });
  }
}

void ElementEditorPane::UpdateReadOnly() {
  content_->setReadOnly(!ContentTabShows() || tabs_->HideContentBox()->isChecked());
}

void ElementEditorPane::OnHideContentToggled() {
  UpdateReadOnly();
  // The content box follows at once, so that it never holds the notice where the content
  // belongs (which would count as an edit of the content).
  const std::optional<RecordAddress> record = selected_record_();
  if (!record || !ContentTabShows()) return;
  if (!store_.OpenLibrary(record->library) || !store_.GoToBookmark(record->bookmark)) return;
  const std::string content = store_.ReadText(2);
  if (tabs_->HideContentBox()->isChecked()) {
    SetContent(Shown(HiddenContentInfo(
        CharCount(content), S(ElementSettingsTabs::KindText(ElementKind::kContentBlocks)))));
  } else {
    SetContent(Shown(content));
  }
}

void ElementEditorPane::OnTabChanged() {
  UpdateReadOnly();
  if (!tabs_->IsFilling()) ShowParameterPreview(false);
}

void ElementEditorPane::ShowParameterPreview(bool element_shown) {
  if (tabs_->IsFilling() && !element_shown) return;
  const ElementKind kind = tabs_->Kind();
  if (kind == ElementKind::kContentBlocks) return;
  SetContent(Shown(ParameterPreview(kind, tabs_->Settings(), element_shown)));
}

// --- What the element tree asks ---

void ElementEditorPane::ShowLibrary(const std::string& library, std::size_t record_count) {
  SetContent(Shown(ElementLibraryInfo(library, record_count)));
}

void ElementEditorPane::Load(LibraryStore& store, const std::string&, Bookmark bookmark) {
  const auto fields = store.ReadAllFields();
  if (!fields || fields->size() < 4) return;
  const std::string content = FieldText((*fields)[1]);
  const ElementKind kind = ElementKindFromNumber(std::get<std::int64_t>((*fields)[2]));
  const std::string stored_settings = FieldText((*fields)[3]);
  tabs_->Fill(kind, ParseSettings(kind, stored_settings));
  if (kind == ElementKind::kContentBlocks) {
    if (tabs_->HideContentBox()->isChecked()) {
      SetContent(
          Shown(HiddenContentInfo(CharCount(content), S(ElementSettingsTabs::KindText(kind)))));
    } else {
      SetContent(Shown(content));
    }
  } else {
    ShowParameterPreview(true);
  }
  UpdateReadOnly();
  // The box shows some texts differently from how they are stored (lone line feeds or
  // carriage returns, no-break spaces): what it gives back unedited counts as unchanged.
  loaded_content_ = content;
  loaded_shown_content_ = Content();
  const std::string formatted = tabs_->SettingsText();
  if (formatted != stored_settings) {
    store.GoToBookmark(bookmark);
    store.WriteField(4, formatted);
  }
}

bool ElementEditorPane::Changed(const LibraryStore& store) const {
  ElementEditorState editor;
  editor.settings_text = tabs_->SettingsText();
  editor.content_tab_showing = ContentTabShows();
  editor.content_hidden = tabs_->HideContentBox()->isChecked();
  editor.content = Content();
  const std::string stored_content = store.ReadText(2);
  return ElementChanged(editor, store.ReadText(4),
                        stored_content == loaded_content_ ? loaded_shown_content_ : stored_content);
}

bool ElementEditorPane::Save(LibraryStore& store, const std::string& library, Bookmark bookmark) {
  LibraryRecord record;
  record.kind = static_cast<int>(tabs_->Kind());
  record.settings = tabs_->SettingsText();
  const bool with_content = !ContentTabShows() || !tabs_->HideContentBox()->isChecked();
  if (ContentTabShows()) record.content = Content();
  return SaveElementRecord(store, library, bookmark, record, with_content);
}

LibraryRecord ElementEditorPane::NewRecord(bool based_on_current) const {
  LibraryRecord record;
  if (based_on_current && ContentTabShows()) record.content = Content();
  record.kind = static_cast<int>(tabs_->Kind());
  record.settings = tabs_->SettingsText();
  return record;
}

void ElementEditorPane::ShowNew(LibraryStore&, const std::string&, Bookmark,
                                const LibraryRecord& record) {
  if (ContentTabShows()) {
    if (!tabs_->HideContentBox()->isChecked()) SetContent(Shown(record.content));
  } else {
    ShowParameterPreview(true);
  }
}

}  // namespace brenvo

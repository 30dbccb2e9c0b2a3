/*
 * Keeps one template text in three tabs (a plain editor, an HTML editor page and an HTML preview)
 * and carries the text across on each tab change. tab_left_ records which editing tab showed last.
 * OnTabChanged and Text() both read from that tab, so the preview is never read from. Text leaves
 * the pane with CR LF line ends and enters the editors with LF. The record methods load, compare
 * and save through the library store, using only Text() and SetText().
 */
#include "workbench/template_editor_pane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "library/library_stores.h"
#include "ui/widgets.h"
#include "workbench/editor_menu.h"
#include "workbench/html_pane.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// Tab indices in the order the constructor adds the tabs; Text, SetText and OnTabChanged depend on
// this order.
constexpr int kPlainTab = 0;
constexpr int kHtmlTab = 1;
constexpr int kPreviewTab = 2;

// Editors break lines on LF alone.
QString Shown(std::string_view text) { return Q(WithLf(text)); }

}  // namespace

TemplateEditorPane::TemplateEditorPane(std::filesystem::path home, QWidget* parent)
    : QWidget(parent), home_(std::move(home)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  tabs_ = ui::Named(new QTabWidget, "选择夹模板");
  editor_ = ui::Named(new QPlainTextEdit, "编辑框模板内容");
  editor_->setFont(EditorFont());
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  tabs_->addTab(editor_, QStringLiteral("模板内容"));
  auto* html_edit = ui::Named(new QWidget, "HTML编辑");
  auto* html_preview = ui::Named(new QWidget, "HTML预览");
  tabs_->addTab(html_edit, QStringLiteral("HTML编辑"));
  tabs_->addTab(html_preview, QStringLiteral("HTML预览"));
  html_ = new HtmlPane(html_edit, html_preview, home_, this);
  connect(html_, &HtmlPane::PreviewStatus, this, &TemplateEditorPane::StatusText);
  connect(tabs_, &QTabWidget::currentChanged, this, &TemplateEditorPane::OnTabChanged);
  // The shared editor menu gets a reader and a writer of the plain editor's whole text, and works
  // on the text only through them.
  connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ShowEditorMenu(
        editor_, at, [this] { return editor_->toPlainText(); },
        [this](const QString& text) { editor_->setPlainText(text); });
  });
  layout->addWidget(tabs_, 1);

  // The editing aids (TemplateAids) wire the other buttons.
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  struct Button {
    const char* name;
    const char* caption;
    const char* tip;
  };
  // Only the address button is connected in this constructor. A null tip leaves that button
  // without a tooltip.
  const Button buttons[] = {
      {"按钮元素套", "自动套【元素名】", "对模板内容中的本库元素名进行自动框【】"},
      {"按钮选套", "套【选定文本】", "对模板内容中的当前选中词语框【】"},
      {"按钮访问网址", "访问网址(剪贴板)", nullptr},
      {"按钮创建到元素", "检测模板中【名称】自动创建元素",
       "自动判断模板内容，将【】住的词组自动创建到元素"},
      {"按钮并查词填充", "创建时查词填充",
       "自动判断模板内容，将【】住的词组自动创建到元素，并自动查询该词组的近义词填充到元素。"
       "右击有菜单"}};
  for (const Button& spec : buttons) {
    auto* button = ui::NamedButton(spec.name, spec.caption);
    if (spec.tip) button->setToolTip(QString::fromUtf8(spec.tip));
    const bool address = std::string_view(spec.name) == "按钮访问网址";
    row->addWidget(button);
    if (address) {
      connect(button, &QPushButton::clicked, this, [this] {
        // Switching to the preview first runs OnTabChanged, so the current text moves over before
        // the trimmed clipboard text goes to ShowAddress. The check skips a setCurrentIndex call
        // that would change nothing.
        if (tabs_->currentIndex() != kPreviewTab) tabs_->setCurrentIndex(kPreviewTab);
        html_->ShowAddress(QGuiApplication::clipboard()->text().trimmed());
      });
    }
  }
  row->addStretch(1);
  layout->addLayout(row);
}

void TemplateEditorPane::ShowPlainTab() { tabs_->setCurrentIndex(kPlainTab); }

void TemplateEditorPane::LoadEditorPage() {
  InstallTemplateEditorPage(home_);
  html_->LoadEditor();
}

std::string TemplateEditorPane::Text() const {
  // While the preview shows, tab_left_ is always the plain tab, because OnTabChanged copied any
  // HTML text into the plain editor on the way.
  const int tab = tabs_->currentIndex() == kPreviewTab ? tab_left_ : tabs_->currentIndex();
  if (tab == kHtmlTab) return FromHtmlEditor(html_->EditorText());
  return WithCrLf(S(editor_->toPlainText()));
}

void TemplateEditorPane::SetText(const std::string& text) {
  switch (tabs_->currentIndex()) {
    case kHtmlTab:
      html_->SetEditorText(ToHtmlEditor(text));
      break;
    case kPreviewTab:
      // The plain editor also gets the text here, so that Text() reads it back while the preview
      // shows.
      editor_->setPlainText(Shown(text));
      html_->ShowPreview(text);
      break;
    default:
      editor_->setPlainText(Shown(text));
  }
}

// The text goes from the editing tab that is left to the tab that shows.
void TemplateEditorPane::OnTabChanged(int index) {
  const std::string text = tab_left_ == kHtmlTab ? FromHtmlEditor(html_->EditorText())
                                                 : WithCrLf(S(editor_->toPlainText()));
  if (index == kPlainTab) {
    // setPlainText clears the editor's undo history, so the text is replaced only when it really
    // differs.
    if (WithCrLf(S(editor_->toPlainText())) != text) editor_->setPlainText(Shown(text));
  } else if (index == kHtmlTab) {
    html_->SetEditorText(ToHtmlEditor(text));
  } else {
    // The plain editor keeps the text the preview shows, so that it is read from there.
    if (tab_left_ == kHtmlTab) editor_->setPlainText(Shown(text));
    html_->ShowPreview(text);
  }
  // The preview counts as the plain tab, which holds its text.
  tab_left_ = index == kPreviewTab ? kPlainTab : index;
}

void TemplateEditorPane::ShowLibrary(const std::string& library, std::size_t record_count) {
  SetText(TemplateLibraryInfo(library, record_count));
}

void TemplateEditorPane::Load(LibraryStore& store, const std::string& library, Bookmark bookmark) {
  // The text is read back after being shown. If showing changed it, the changed text is saved at
  // once so Changed does not report an edit. For example, a stored "a\nb" reads back as "a\r\nb".
  const std::string stored = store.ReadText(2);
  SetText(stored);
  const std::string shown = Text();
  if (shown != stored) SaveTemplateRecord(store, library, bookmark, shown);
}

bool TemplateEditorPane::Changed(const LibraryStore& store) const {
  // TemplateChanged treats an empty editor and a stored single blank as equal.
  return TemplateChanged(Text(), store.ReadText(2));
}

bool TemplateEditorPane::Save(LibraryStore& store, const std::string& library, Bookmark bookmark) {
  return SaveTemplateRecord(store, library, bookmark, Text());
}

LibraryRecord TemplateEditorPane::NewRecord(bool based_on_current) const {
  LibraryRecord record;
  if (based_on_current) record.content = Text();
  return record;
}

void TemplateEditorPane::ShowNew(LibraryStore& store, const std::string& library, Bookmark bookmark,
                                 const LibraryRecord& record) {
  // The plain tab is forced first so that the setPlainText below is what Text() reads.
  tabs_->setCurrentIndex(kPlainTab);
  editor_->setPlainText(Shown(record.content));
  // An empty template is stored as one blank; the editor shows it empty.
  if (editor_->toPlainText().trimmed().isEmpty()) editor_->clear();
  // Content made only of blanks, tabs, CR and LF is saved as an empty string.
  if (record.content.find_first_not_of(" \t\r\n") == std::string::npos) {
    SaveTemplateRecord(store, library, bookmark, "");
  }
}

}  // namespace brenvo

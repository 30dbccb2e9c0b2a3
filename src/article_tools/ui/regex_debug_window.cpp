/*
 * A regex workbench window with three tabs: search with a result table, replace with a previewed
 * result, and a reference tree of syntax. A strip of construct buttons and a list of classic
 * expressions insert text into whichever pattern box last had focus, and an event filter keeps
 * track of that box. With auto-preview on, any change to a text, a pattern or a flag re-runs the
 * preview for the visible tab. The settings binding saves and restores the texts, the flags, the
 * tab, the splitter handle positions and the window rectangle. The positions and the rectangle are
 * only collected while settings are read, and AfterRestore applies them once all values are in.
 */
#include "article_tools/ui/regex_debug_window.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "article_tools/debug_columns.h"
#include "regex_assistant/preview.h"
#include "regex_assistant/reference_lists.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// The construct buttons of the strip.
constexpr int kSymbolButtons = 31;
// The result list shows this many rows; the copy takes them all.
constexpr std::size_t kShownRows = 5000;

}  // namespace

// Ignore-case, global and auto-preview start checked, and multiline starts unchecked, until the
// settings say otherwise.
RegexDebugWindow::RegexDebugWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "正则调试执行器", owner) {
  setWindowTitle(QStringLiteral("正则调试执行器"));
  auto* root = new QVBoxLayout(this);
  auto* options = new QHBoxLayout;
  ignore_case_ = ui::NamedCheck("忽略大小写", "忽略大小写");
  multiline_ = ui::NamedCheck("匹配多行", "匹配多行");
  global_ = ui::NamedCheck("全局匹配", "全局匹配");
  auto_preview_ = ui::NamedCheck("自动预览", "自动预览");
  ignore_case_->setChecked(true);
  global_->setChecked(true);
  auto_preview_->setChecked(true);
  // Entry 0 of the combo is a caption with no data, and each classic expression stores its pattern
  // text as the item data.
  auto* classic = ui::Named(new QComboBox, "经典正则组");
  classic->addItem(QStringLiteral("经典正则"));
  for (const ReferenceEntry& entry : ClassicExpressions()) {
    classic->addItem(Q(entry.name), Q(entry.text));
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{ignore_case_, multiline_, global_, auto_preview_, classic}) {
    options->addWidget(w);
  }
  options->addStretch(1);
  root->addLayout(options);

  auto* strip = ui::Named(new QWidget, "符框");
  auto* strip_layout = new QHBoxLayout(strip);
  strip_layout->setContentsMargins(5, 0, 0, 0);
  strip_layout->setSpacing(0);
  // made counts the buttons created and is capped at kSymbolButtons. row counts every reference
  // entry, headers included, and is incremented before the skip. Each button's "tag" is therefore
  // the 1-based position of its entry in SyntaxReference. For example, if the first entry is a
  // header, the first button is named 符号0 and has tag 2.
  int made = 0;
  int row = 0;
  for (const ReferenceEntry& entry : SyntaxReference()) {
    ++row;
    if (entry.is_header || made == kSymbolButtons) continue;
    auto* button = new QPushButton(Q(entry.name));
    button->setObjectName(QStringLiteral("符号") + QString::number(made));
    button->setToolTip(Q(entry.text));
    button->setProperty("tag", row);
    // As wide as its construct in the window's font, so that none is cut off.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 10);
    // The buttons take no focus, so clicking one leaves the pattern box the focused and remembered
    // target.
    button->setFocusPolicy(Qt::NoFocus);
    strip_layout->addWidget(button);
    const QString construct = Q(entry.name);
    connect(button, &QPushButton::clicked, this, [this, construct] {
      // A clicked construct is inserted at the cursor of the last focused pattern box, and focus
      // returns there.
      if (!last_pattern_box_) return;
      last_pattern_box_->insertPlainText(construct);
      last_pattern_box_->setFocus();
    });
    ++made;
  }
  strip_layout->addStretch(1);
  root->addWidget(strip);

  tabs_ = ui::Named(new QTabWidget, "选择夹");
  auto* search = new QWidget;
  auto* search_layout = new QVBoxLayout(search);
  search_text_ = ui::NamedTextBox("搜索文本");
  search_pattern_ = ui::NamedListBox("表达式");
  search_header_ = ui::NamedLabel("搜索", "搜索结果");
  results_ = ui::Named(new QTableWidget(0, 3), "搜索结果");
  results_->setHorizontalHeaderLabels(
      {QStringLiteral("序号"), QStringLiteral("匹配文本"), QStringLiteral("子匹配文本")});
  results_->horizontalHeader()->setStretchLastSection(true);
  auto* copy = ui::NamedButton("复制结果", "复制");
  auto* splitter1 = ui::Named(new QSplitter(Qt::Vertical), "分隔条_搜索1");
  search_splitter_ = splitter1;
  splitter1->addWidget(search_text_);
  auto* pattern_pane = new QWidget;
  auto* pattern_layout = new QVBoxLayout(pattern_pane);
  pattern_layout->setContentsMargins(0, 0, 0, 0);
  pattern_layout->addWidget(new QLabel(QStringLiteral("正则表达式")));
  pattern_layout->addWidget(search_pattern_);
  splitter1->addWidget(pattern_pane);
  auto* result_pane = new QWidget;
  auto* result_layout = new QVBoxLayout(result_pane);
  result_layout->setContentsMargins(0, 0, 0, 0);
  auto* header_row = new QHBoxLayout;
  header_row->addWidget(search_header_, 1);
  header_row->addWidget(copy);
  result_layout->addLayout(header_row);
  result_layout->addWidget(results_);
  splitter1->addWidget(result_pane);
  search_layout->addWidget(splitter1);
  tabs_->addTab(search, QStringLiteral("正则搜索"));

  auto* replace = new QWidget;
  auto* replace_layout = new QVBoxLayout(replace);
  replace_text_ = ui::NamedTextBox("替换文本");
  match_pattern_ = ui::NamedListBox("匹配表达式");
  replacement_ = ui::NamedListBox("替换表达式");
  replace_result_ = ui::NamedTextBox("替换结果");
  replace_result_->setReadOnly(true);
  replace_header_ = ui::NamedLabel("标签替换结果", "替换结果");
  replace_splitter_ = ui::Named(new QSplitter(Qt::Vertical), "分隔条_替换1");
  const std::pair<QLabel*, QPlainTextEdit*> replace_panes[] = {
      {new QLabel(QStringLiteral("要替换的文本")), replace_text_},
      {new QLabel(QStringLiteral("匹配表达式")), match_pattern_},
      {new QLabel(QStringLiteral("替换表达式")), replacement_},
      {replace_header_, replace_result_}};
  for (const auto& [header, box] : replace_panes) {
    auto* pane = new QWidget;
    auto* pane_layout = new QVBoxLayout(pane);
    pane_layout->setContentsMargins(0, 0, 0, 0);
    pane_layout->addWidget(header);
    pane_layout->addWidget(box);
    replace_splitter_->addWidget(pane);
  }
  replace_layout->addWidget(replace_splitter_);
  tabs_->addTab(replace, QStringLiteral("正则替换"));

  auto* syntax = ui::Named(new QTreeWidget, "正则语法列表");
  syntax->setHeaderLabels({QStringLiteral("语法"), QStringLiteral("说明")});
  for (const ReferenceEntry& entry : SyntaxReference()) {
    syntax->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(entry.name), Q(entry.text)}));
  }
  tabs_->addTab(syntax, QStringLiteral("正则语法"));
  root->addWidget(tabs_, 1);

  // The search pattern box is the target until another pattern box gains focus. Only these three
  // boxes are watched, so the construct buttons and the classic list never write into the source
  // texts.
  last_pattern_box_ = search_pattern_;
  for (QPlainTextEdit* box : {search_pattern_, match_pattern_, replacement_}) {
    box->installEventFilter(this);
  }
  auto live = [this] {
    if (!auto_preview_->isChecked()) return;
    // Index 1 is the replace tab. Every other tab, including the syntax tab, runs Search.
    tabs_->currentIndex() == 1 ? ReplacePreview() : Search();
  };
  for (QPlainTextEdit* box :
       {search_text_, search_pattern_, replace_text_, match_pattern_, replacement_}) {
    connect(box, &QPlainTextEdit::textChanged, this, live);
  }
  for (QCheckBox* box : {ignore_case_, multiline_, global_}) {
    connect(box, &QCheckBox::toggled, this, live);
  }
  connect(classic, &QComboBox::activated, this, [this, classic](int index) {
    // The caption entry and any entry without data are ignored.
    if (index <= 0 || classic->itemData(index).toString().isEmpty()) return;
    last_pattern_box_->setPlainText(classic->itemData(index).toString());
  });
  connect(copy, &QPushButton::clicked, this, &RegexDebugWindow::CopyColumns);

  // Each text is saved as a single line, with every newline written as the two characters
  // backslash and n. Restoring turns those characters back into newlines.
  auto lines = [](QPlainTextEdit* box) {
    return std::pair{
        [box] {
          return S(box->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\\n")));
        },
        [box](const std::string& text) {
          box->setPlainText(Q(text).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        }};
  };
  auto [search_get, search_set] = lines(search_text_);
  auto [replace_get, replace_set] = lines(replace_text_);
  // A flag is saved as "真" or "假". Any other saved text restores the box unchecked.
  auto flag = [](QCheckBox* box) {
    return std::pair{[box] { return std::string(box->isChecked() ? "真" : "假"); },
                     [box](const std::string& text) { box->setChecked(text == "真"); }};
  };
  auto [ic_get, ic_set] = flag(ignore_case_);
  auto [ml_get, ml_set] = flag(multiline_);
  auto [gl_get, gl_set] = flag(global_);
  auto [ap_get, ap_set] = flag(auto_preview_);
  binding()
      .Text("搜索_表达式", search_pattern_)
      .Text("替换_匹配表达式", match_pattern_)
      .Text("替换_替换表达式", replacement_)
      .Value("搜索_文本", search_get, search_set)
      .Value("替换_文本", replace_get, replace_set)
      .Value("参数_忽略大小写", ic_get, ic_set)
      .Value("参数_匹配多行", ml_get, ml_set)
      .Value("参数_全局匹配", gl_get, gl_set)
      .Value("参数_自动预览", ap_get, ap_set)
      .Number(
          "当前栏目", [this] { return std::int64_t{tabs_->currentIndex()}; },
          [this](std::int64_t i) { tabs_->setCurrentIndex(static_cast<int>(i)); });
  // The splitters' handle positions (from the top of their splitter), then the window's state
  // and outer rectangle: read into members here, applied in AfterRestore.
  const auto splitter_keys = [this](const char* key, QSplitter* splitter, int handle,
                                    std::int64_t* field) {
    // While a splitter is visible, the getter saves the top of the given handle. Otherwise it
    // saves the value last read into the field, which is -1 until settings supply one. Handle 1 is
    // the first handle between panes, so the three-pane search splitter has handles 1 and 2, and
    // the four-pane replace splitter has handles 1 to 3.
    binding().Number(
        key,
        [splitter, handle, field] {
          return splitter->isVisible() ? std::int64_t{splitter->handle(handle)->geometry().top()}
                                       : *field;
        },
        [field](std::int64_t top) { *field = top; });
  };
  splitter_keys("分隔条_搜索1", search_splitter_, 1, &search_tops_[0]);
  splitter_keys("分隔条_搜索2", search_splitter_, 2, &search_tops_[1]);
  splitter_keys("分隔条_替换1", replace_splitter_, 1, &replace_tops_[0]);
  splitter_keys("分隔条_替换2", replace_splitter_, 2, &replace_tops_[1]);
  splitter_keys("分隔条_替换3", replace_splitter_, 3, &replace_tops_[2]);
  const auto window_key = [this](const char* key, std::int64_t* field,
                                 std::function<std::int64_t(const QRect&)> part) {
    binding().Number(
        key,
        [this, part] {
          // When the window is maximised or minimised, the normal rectangle is saved, so a restore
          // places it at its unmaximised size.
          return part(isMaximized() || isMinimized() ? NormalFrameGeometry(*this)
                                                     : frameGeometry());
        },
        [field](std::int64_t value) { *field = value; });
  };
  // The state is saved as 2 for minimised, 3 for maximised and 0 otherwise. AfterRestore acts on
  // 3, and on any value other than 2.
  binding().Number(
      "窗口位置", [this] { return std::int64_t{isMinimized()   ? 2
                                               : isMaximized() ? 3
                                                               : 0}; },
      [this](std::int64_t state) { window_state_ = state; });
  window_key("窗口左边", &window_left_, [](const QRect& r) { return std::int64_t{r.left()}; });
  window_key("窗口顶边", &window_top_, [](const QRect& r) { return std::int64_t{r.top()}; });
  window_key("窗口宽度", &window_width_, [](const QRect& r) { return std::int64_t{r.width()}; });
  window_key("窗口高度", &window_height_, [](const QRect& r) { return std::int64_t{r.height()}; });
  // Wide enough for the whole strip of construct buttons.
  resize(std::max(684, sizeHint().width() + 12), 600);
}

void RegexDebugWindow::AfterRestore() {
  // A minimised state changes nothing; a maximised one maximises; anything else places the
  // window at its rectangle, when one was saved and it lies on a screen there is now.
  if (window_state_ == 3) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (window_state_ != 2 && window_width_ > 0 && window_height_ > 0) {
    ui::PlaceWindow(*this, ScreenRect{window_left_, window_top_, window_width_, window_height_});
  }
  // The saved handle tops are handed over as read. Fields that were never read still hold -1.
  ui::SetSplitterTops(*search_splitter_, {search_tops_[0], search_tops_[1]});
  ui::SetSplitterTops(*replace_splitter_, {replace_tops_[0], replace_tops_[1], replace_tops_[2]});
  // The restored texts are previewed on the tab that shows.
  if (auto_preview_->isChecked()) tabs_->currentIndex() == 1 ? ReplacePreview() : Search();
}

bool RegexDebugWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Only the watched pattern boxes get here as QPlainTextEdit, so only they become the target.
    // The event is then passed on unchanged to the base filter.
    if (auto* box = qobject_cast<QPlainTextEdit*>(watched)) last_pattern_box_ = box;
  }
  return ToolWindow::eventFilter(watched, event);
}

void RegexDebugWindow::Search() {
  const RegexFlags flags{ignore_case_->isChecked(), multiline_->isChecked(), global_->isChecked()};
  // The preview is kept in a shared pointer so that it can stay on as last_search_ for CopyColumns
  // after the table is rebuilt.
  auto preview = std::make_shared<ExtractionPreview>(
      RunExtractionPreview(ui::ToStoredLines(search_pattern_->toPlainText()), flags,
                           ui::ToStoredLines(search_text_->toPlainText())));
  // A pattern that cannot be used says why and where in the header, in red.
  const std::string problem = preview->ProblemText();
  search_header_->setText(Q(
      problem.empty() ? DebugResultCaption(preview->RowCount(), preview->GroupCount()) : problem));
  // The header turns red whenever there are no rows, which happens both for a pattern problem and
  // for a valid pattern that matches nothing.
  search_header_->setStyleSheet(preview->RowCount() == 0 ? QStringLiteral("color: red")
                                                         : QString());
  // At least one sub-match column always exists. With no groups it is titled 子匹配文本 and stays
  // empty. With, for example, 2 groups, the table has 4 columns: the number, the match, and the
  // titles from DebugGroupTitle(1) and DebugGroupTitle(2).
  const int groups = std::max(1, preview->GroupCount());
  // clear() also removes the header labels, so they are set again after the column count.
  results_->clear();
  results_->setColumnCount(2 + groups);
  QStringList headers{QStringLiteral("序号"), QStringLiteral("匹配文本")};
  for (int j = 1; j <= groups; ++j) {
    headers << (preview->GroupCount() == 0 ? QStringLiteral("子匹配文本") : Q(DebugGroupTitle(j)));
  }
  results_->setHorizontalHeaderLabels(headers);
  // Only the first kShownRows rows are put in the table, numbered from 1. The whole preview stays
  // in last_search_.
  const auto rows = std::min(preview->RowCount(), kShownRows);
  results_->setRowCount(static_cast<int>(rows));
  for (std::size_t r = 0; r < rows; ++r) {
    const int row = static_cast<int>(r);
    results_->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    results_->setItem(row, 1, new QTableWidgetItem(Q(preview->MatchText(r))));
    for (int j = 1; j <= preview->GroupCount(); ++j) {
      results_->setItem(row, 1 + j, new QTableWidgetItem(Q(preview->GroupText(r, j))));
    }
  }
  last_search_ = preview;
}

void RegexDebugWindow::ReplacePreview() {
  const RegexFlags flags{ignore_case_->isChecked(), multiline_->isChecked(), global_->isChecked()};
  const ReplacementPreview preview =
      RunReplacementPreview(ui::ToStoredLines(match_pattern_->toPlainText()), flags,
                            ui::ToStoredLines(replace_text_->toPlainText()),
                            ui::ToStoredLines(replacement_->toPlainText()));
  const std::string problem = DescribeProblem(preview.problem);
  // A pattern that cannot be used empties the result and shows its problem in red.
  if (!preview.problem.valid) {
    replace_result_->clear();
    replace_header_->setText(Q(problem));
    replace_header_->setStyleSheet(QStringLiteral("color: red"));
    return;
  }
  replace_result_->setPlainText(ui::FromStoredLines(preview.text));
  // A usable pattern can still come with a problem text. In that case the result is shown and the
  // text appears in red in its header.
  replace_header_->setText(problem.empty() ? QStringLiteral("替换结果") : Q(problem));
  replace_header_->setStyleSheet(problem.empty() ? QString() : QStringLiteral("color: red"));
}

void RegexDebugWindow::CopyColumns() {
  // Copying before any search runs one first, so that last_search_ holds a preview.
  if (!last_search_) Search();
  const QString column_template =
      ui::Dialogs::AskText(this, Q(kDebugCopyPrompt), Q(kDebugCopyDefault));
  // A cancelled or empty column template copies nothing.
  if (column_template.isEmpty()) return;
  // The columns are built from the full preview, so rows beyond the table's 5000 are included.
  QApplication::clipboard()->setText(Q(CopyDebugColumns(*last_search_, S(column_template))));
}

}  // namespace brenvo

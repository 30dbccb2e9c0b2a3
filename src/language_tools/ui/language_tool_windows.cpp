/*
 * Builds the three language-tool windows on ToolWindow. Each window reads its inputs from its
 * widgets and copies them into a BackgroundJob worker lambda, which calls the blocking service
 * functions with ServicePageFetcher; the job's finish callback then fills the widgets. A job's
 * main button doubles as its stop button: clicking it while the job runs requests a stop and
 * changes the caption. The essay window runs three jobs. Its search rows travel through a
 * mutex-guarded RowQueue, which the window drains each time progress is reported and once more at
 * the end.
 */
#include "language_tools/ui/language_tool_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

#include "core/file_io.h"
#include "core/number_text.h"
#include "language_tools/character_dictionary.h"
#include "language_tools/word_library.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

using ui::BoxText;
using ui::Q;
using ui::S;
using ui::SetBoxText;

// The service base address from the settings, or an empty string when the context has no settings.
std::string LanguageService(const ui::ProgramContext& context) {
  return context.settings ? ReadWebServices(*context.settings).language : std::string();
}

// stretch_first puts the stretch before the widgets, pushing them right; otherwise the stretch
// follows them and they sit on the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch_first = false) {
  auto* row = new QHBoxLayout;
  if (stretch_first) row->addStretch(1);
  for (QWidget* widget : widgets) row->addWidget(widget);
  if (!stretch_first) row->addStretch(1);
  return row;
}

QPushButton* CopyListButton(std::string_view name, std::string_view caption, QListWidget* list) {
  QPushButton* button = ui::NamedButton(name, caption);
  // The list is the connection's context object, so the connection ends with the list. A click
  // copies every item's text joined by CR LF.
  QObject::connect(button, &QPushButton::clicked, list, [list] {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
  });
  return button;
}

// The essay list sorts columns 0 and 2 by their numbers.
class EssayItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Qt's item sorting calls this. It compares the tree's current sort column (column 0 when the
  // item is in no tree) through EssayCellLess.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return EssayCellLess(column, S(text(column)), S(other.text(column)));
  }
};

// Column indices in the order of the header labels and of EssayRow's fields.
enum EssayColumn {
  kNumberColumn,
  kTitleColumn,
  kWordsColumn,
  kTagsColumn,
  kSummaryColumn,
  kAddressColumn
};

// Carries a WordQueryResult as the word job's result type.
struct WordRun {
  WordQueryResult result;
};

}  // namespace

// --- Essay material collector ---

struct EssayCollectorWindow::RowQueue {
  // Guards rows: the search worker appends to them and TakeRows empties them.
  std::mutex mutex;
  std::vector<EssayRow> rows;
};

// Search uses ToolWindow's job(). Showing one essay and exporting have their own jobs, so they can
// run while a search does.
EssayCollectorWindow::EssayCollectorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "网络工具_作文素材采集器", owner),
      essay_job_(new ui::BackgroundJob(this)),
      export_job_(new ui::BackgroundJob(this)) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  keyword_ = ui::NamedEdit("编辑框关键词");
  limit_ = ui::NamedEdit("篇数上限", "0", 60);
  search_ = ui::NamedButton("搜索", "搜索");
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("关键词：")));
  top->addWidget(keyword_, 1);
  top->addWidget(new QLabel(QStringLiteral("篇数上限：")));
  top->addWidget(limit_);
  top->addWidget(search_);
  root->addLayout(top);

  list_ = ui::Named(new QTreeWidget, "列表框项目");
  list_->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("标题"), QStringLiteral("字数"),
                          QStringLiteral("标签"), QStringLiteral("摘要"), QStringLiteral("网址")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Sorting is on from the start, ascending by number, so rows are placed by the current sort as
  // they arrive.
  list_->setSortingEnabled(true);
  list_->sortByColumn(kNumberColumn, Qt::AscendingOrder);
  // A custom context-menu request is how a right-click on an item reaches ShowEssay.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setColumnWidth(kNumberColumn, 50);
  list_->setColumnWidth(kTitleColumn, 180);
  list_->setColumnWidth(kWordsColumn, 60);
  list_->setColumnWidth(kTagsColumn, 120);
  list_->setColumnWidth(kSummaryColumn, 260);
  root->addWidget(list_, 3);

  QPushButton* all = ui::NamedButton("选定", "选定");
  QPushButton* none = ui::NamedButton("不选", "不选");
  QPushButton* invert = ui::NamedButton("反选", "反选");
  export_ = ui::NamedButton("导出选定", "导出选定");
  root->addLayout(Row({all, none, invert, export_}));
  essay_ = ui::NamedTextBox("编辑框作文");
  essay_->setReadOnly(true);
  root->addWidget(essay_, 2);

  connect(search_, &QPushButton::clicked, this, &EssayCollectorWindow::Search);
  connect(all, &QPushButton::clicked, list_, &QTreeWidget::selectAll);
  connect(none, &QPushButton::clicked, list_, &QTreeWidget::clearSelection);
  // Flips the selection of each top-level item.
  connect(invert, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      item->setSelected(!item->isSelected());
    }
  });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The index passed is the item's current top-level position, which follows the sort order.
    if (QTreeWidgetItem* item = list_->itemAt(at)) ShowEssay(list_->indexOfTopLevelItem(item));
  });
  connect(export_, &QPushButton::clicked, this, &EssayCollectorWindow::Export);
  // Rows found so far are added each time the search reports progress, so the list fills while the
  // search is still running.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, &EssayCollectorWindow::TakeRows);
  connect(export_job_, &ui::BackgroundJob::ProgressChanged, this, [this] {
    // Shows the number of essays written, except once a stop has been asked for, so the stopping
    // caption stays.
    if (export_job_->IsRunning() && !export_job_->StopRequested())
      export_->setText(QStringLiteral("停止导出 %1").arg(export_job_->progress().Done()));
  });
  resize(860, 640);
}

// Calls StopJobs in the destructor body, while the widgets that the job callbacks use still exist.
EssayCollectorWindow::~EssayCollectorWindow() { StopJobs(); }

void EssayCollectorWindow::Search() {
  // A click during a search asks the job to stop instead of starting another search.
  if (job().IsRunning()) {
    search_->setText(QStringLiteral("停止中"));
    job().RequestStop();
    return;
  }
  list_->clear();
  search_->setText(QStringLiteral("停止"));
  // Each search gets a fresh queue. The worker captures its own shared pointer, so the queue lives
  // as long as the worker uses it.
  queue_ = std::make_shared<RowQueue>();
  const std::string base = LanguageService(context());
  const std::string keyword = S(keyword_->text());
  // A limit of 0, the field's default, means no limit in SearchEssays.
  const std::int64_t limit = LeadingNumber(S(limit_->text()));
  job().Start(
      [base, keyword, limit, queue = queue_](StopFlag& stop, ui::Progress& progress) {
        // This callback runs inside the worker: it appends the row under the lock and reports the
        // row's number as progress.
        SearchEssays(base, keyword, limit, ServicePageFetcher(), stop, [&](const EssayRow& row) {
          {
            std::lock_guard lock(queue->mutex);
            queue->rows.push_back(row);
          }
          progress.SetCount(row.number);
        });
      },
      [this] {
        // Drains rows added after the last progress report before the caption goes back to "搜索".
        TakeRows();
        search_->setText(QStringLiteral("搜索"));
      });
}

void EssayCollectorWindow::TakeRows() {
  // Nothing to take before the first search.
  if (!queue_) return;
  std::vector<EssayRow> rows;
  {
    std::lock_guard lock(queue_->mutex);
    // Swapping keeps the lock short; the items are built after it is released.
    rows.swap(queue_->rows);
  }
  QTreeWidgetItem* last = nullptr;
  for (const EssayRow& row : rows) {
    last = new EssayItem(QStringList{QString::number(row.number), Q(row.title), Q(row.word_count),
                                     Q(row.tags), Q(row.summary), Q(row.address)});
    list_->addTopLevelItem(last);
  }
  // Scrolls to the last item added in this batch.
  if (last) list_->scrollToItem(last);
}

void EssayCollectorWindow::ShowEssay(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  // Ignored while an essay is being fetched, so only one essay fetch runs at a time.
  if (item == nullptr || essay_job_->IsRunning()) return;
  // The address is read from the row now, so the worker reads no widget.
  const std::string address = S(item->text(kAddressColumn));
  essay_job_->Start<std::string>(
      [address](StopFlag& stop, ui::Progress&) {
        return EssayText(ServicePageFetcher()(address, stop));
      },
      [this](std::string text) { SetBoxText(essay_, text); });
}

// Only number, title and address are filled: the export needs the title for the file name and the
// address to fetch.
std::vector<EssayRow> EssayCollectorWindow::SelectedRows() const {
  std::vector<EssayRow> rows;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (!item->isSelected()) continue;
    EssayRow row;
    // The number is read back from the column's text.
    row.number = LeadingNumber(S(item->text(kNumberColumn)));
    row.title = S(item->text(kTitleColumn));
    row.address = S(item->text(kAddressColumn));
    rows.push_back(std::move(row));
  }
  return rows;
}

void EssayCollectorWindow::Export() {
  if (export_job_->IsRunning()) {
    export_->setText(QStringLiteral("停止中.."));
    export_job_->RequestStop();
    return;
  }
  // The chosen file name only picks the folder and the extension the essays are written with.
  const QString chosen = ui::Dialogs::SaveFile(
      this, QStringLiteral("随便输入一个文件名，文章将导入到该文件名所在目录中"), {},
      QStringLiteral("文本文件(*.txt);;网页文件(*.htm);;全部文件(*)"));
  // A cancelled dialog starts nothing.
  if (chosen.isEmpty()) return;
  const EssayExportTarget target = ExportTargetOf(PathFromUtf8(S(chosen)));
  // The selection is copied now; changing it during the export has no effect on it.
  const std::vector<EssayRow> rows = SelectedRows();
  export_->setText(QStringLiteral("停止导出"));
  export_job_->Start(
      [rows, target](StopFlag& stop, ui::Progress& progress) {
        ExportEssays(rows, target, ServicePageFetcher(), stop,
                     [&](std::int64_t done) { progress.SetCount(done); });
      },
      [this] {
        // Restores the caption and reports completion.
        export_->setText(QStringLiteral("导出选定"));
        ui::Dialogs::Inform(this, QStringLiteral("完成导出"));
      });
}

// --- Word library query ---

WordLibraryWindow::WordLibraryWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "网络工具_中文词库查询器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  words_ = ui::NamedListBox("编辑框词");
  // Several words are separated by "|".
  words_->setPlaceholderText(QStringLiteral("要查询的词，多个词用“|”分隔"));
  words_->setMaximumHeight(64);
  related_ = ui::NamedCheck("查相关词：", "查相关词：");
  related_->setChecked(true);
  custom_ = ui::NamedCheck("自定义返回格式 >>>", "自定义返回格式 >>>");
  template_ = ui::NamedEdit("编辑框组合模板", kDefaultWordTemplate);
  separator_ = ui::NamedEdit("编辑框分隔符", kDefaultWordSeparator, 60);
  button_ = ui::NamedButton("获取", "获取");
  // A right-click on the button arrives as customContextMenuRequested.
  button_->setContextMenuPolicy(Qt::CustomContextMenu);
  button_->setToolTip(QStringLiteral("右击：先粘贴剪贴板中的词，再查询"));
  QPushButton* help = ui::NamedButton("帮助？", "帮助？");
  root->addWidget(new QLabel(QStringLiteral("查询词：")));
  root->addWidget(words_);
  auto* options = new QHBoxLayout;
  options->addWidget(related_);
  options->addWidget(custom_);
  options->addWidget(new QLabel(QStringLiteral("组合模板：")));
  options->addWidget(template_, 1);
  options->addWidget(new QLabel(QStringLiteral("分隔符：")));
  options->addWidget(separator_);
  options->addWidget(button_);
  options->addWidget(help);
  root->addLayout(options);
  auto* grid = new QGridLayout;
  synonyms_ = ui::NamedListBox("编辑框近义词");
  antonyms_ = ui::NamedListBox("编辑框反义词");
  related_words_ = ui::NamedListBox("编辑框相关词");
  // The three result boxes share one grid: the caption in row 0, the box in row 1 and a
  // right-aligned copy button in row 2, one column each.
  const std::pair<const char*, QPlainTextEdit*> boxes[] = {
      {"近义词", synonyms_}, {"反义词", antonyms_}, {"相关词", related_words_}};
  int column = 0;
  for (const auto& [caption, box] : boxes) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption) + QStringLiteral("：")), 0, column);
    grid->addWidget(box, 1, column);
    grid->addLayout(Row({ui::CopyButton(std::string("按钮复制") + caption, box)}, true), 2, column);
    ++column;
  }
  root->addLayout(grid, 1);
  connect(button_, &QPushButton::clicked, this, &WordLibraryWindow::Query);
  connect(button_, &QPushButton::customContextMenuRequested, this, [this] {
    // Ignored while a query runs, since calling Query then would stop the running job.
    if (job().IsRunning()) return;
    words_->setPlainText(QGuiApplication::clipboard()->text());
    Query();
  });
  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(
        this,
        QStringLiteral("在上面的编辑框中输入要查询的词，多个词之间用“|”分隔，然后单击“获取”。\n"
                       "右击“获取”会先把剪贴板中的文本放进编辑框再查询。\n"
                       "勾选“自定义返回格式”后，每个词的结果按组合模板输出："
                       "#查询词# 代表查询的词，#结果词# 代表用分隔符连起来的结果词。"));
  });
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    if (job().IsRunning() && !job().StopRequested())
      button_->setText(QStringLiteral("获取中%1").arg(job().progress().Done()));
  });
  binding()
      .Check(related_)
      .Check(custom_)
      .Text("组合模板", template_)
      .Text("分隔符", separator_)
      .Text("词", words_);
  resize(760, 520);
}

WordLibraryWindow::~WordLibraryWindow() { StopJobs(); }

void WordLibraryWindow::Query() {
  if (job().IsRunning()) {
    button_->setText(QStringLiteral("停止中"));
    job().RequestStop();
    return;
  }
  button_->setText(QStringLiteral("获取中"));
  synonyms_->clear();
  antonyms_->clear();
  related_words_->clear();
  WordFormat format;
  // Template and separator are passed only when the custom format is checked; otherwise the
  // WordFormat defaults stay.
  if (custom_->isChecked()) {
    format.template_text = S(template_->text());
    format.separator = S(separator_->text());
  }
  const std::string base = LanguageService(context());
  const std::string query = S(words_->toPlainText());
  const bool related = related_->isChecked();
  // The inputs are copied into the lambda, so the worker reads no widget.
  job().Start<WordRun>(
      [base, query, format, related](StopFlag& stop, ui::Progress& progress) {
        WordRun run;
        run.result = QueryWords(base, query, format, related, ServicePageFetcher(), stop,
                                [&](int tries) { progress.SetCount(tries); });
        return run;
      },
      [this](WordRun run) {
        SetBoxText(synonyms_, run.result.synonyms);
        SetBoxText(antonyms_, run.result.antonyms);
        SetBoxText(related_words_, run.result.related);
        button_->setText(QStringLiteral("获取"));
        // Words that got no results are listed in the status line.
        if (!run.result.not_found.empty())
          ShowStatus(QStringLiteral("查不到词语：") + Q(run.result.not_found));
      });
}

// --- Character dictionary ---

CharacterDictionaryWindow::CharacterDictionaryWindow(const ui::ProgramContext& context,
                                                     QWidget* owner)
    : ToolWindow(context, "网络工具_汉语字典查询器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  character_ = ui::NamedEdit("编辑框字", {}, 120);
  QFont big = character_->font();
  big.setPointSize(28);
  character_->setFont(big);
  character_->setAlignment(Qt::AlignCenter);
  // This window filters the box's events; see eventFilter.
  character_->installEventFilter(this);
  button_ = ui::NamedButton("<<< 查字", "<<< 查字");
  related_ = ui::NamedCheck("查相关字", "查相关字");
  homophones_ = ui::NamedCheck("查同音字", "查同音字");
  related_->setChecked(true);
  homophones_->setChecked(true);
  auto* top = new QHBoxLayout;
  top->addWidget(character_);
  top->addWidget(button_);
  top->addWidget(related_);
  top->addWidget(homophones_);
  top->addStretch(1);
  root->addLayout(top);

  basic_ = ui::NamedTextBox("编辑框基本");
  detailed_ = ui::NamedTextBox("编辑框详细");
  basic_->setReadOnly(true);
  detailed_->setReadOnly(true);
  related_list_ = ui::Named(new QListWidget, "列表框相关字");
  homophone_list_ = ui::Named(new QListWidget, "列表框同音字");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("基本解释：")), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("详细解释：")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("相关字：")), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("同音字：")), 0, 3);
  grid->addWidget(basic_, 1, 0);
  grid->addWidget(detailed_, 1, 1);
  grid->addWidget(related_list_, 1, 2);
  grid->addWidget(homophone_list_, 1, 3);
  grid->addLayout(Row({ui::CopyButton("按钮复制基本", basic_)}, true), 2, 0);
  grid->addLayout(Row({ui::CopyButton("按钮复制详细", detailed_)}, true), 2, 1);
  grid->addLayout(Row({CopyListButton("按钮复制相关字", "复制全部", related_list_)}, true), 2, 2);
  grid->addLayout(Row({CopyListButton("按钮复制同音字", "复制全部", homophone_list_)}, true), 2, 3);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(3, 1);
  root->addLayout(grid, 1);

  connect(button_, &QPushButton::clicked, this, &CharacterDictionaryWindow::LookUp);
  // Enter in the box looks up the character just as the button does.
  connect(character_, &QLineEdit::returnPressed, this, &CharacterDictionaryWindow::LookUp);
  for (QListWidget* list : {related_list_, homophone_list_}) {
    // Choosing a character in either list copies it into the box without looking it up.
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
      if (item) character_->setText(item->text());
    });
  }
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    const std::string stage = job().progress().Text();
    // Shows the stage text the lookup reports; an empty stage leaves the caption as it is.
    if (job().IsRunning() && !stage.empty()) button_->setText(Q(stage));
  });
  binding().Check(related_).Check(homophones_);
  resize(820, 520);
}

CharacterDictionaryWindow::~CharacterDictionaryWindow() { StopJobs(); }

bool CharacterDictionaryWindow::eventFilter(QObject* watched, QEvent* event) {
  // Releasing a mouse button in the character box selects its whole text.
  if (watched == character_ && event->type() == QEvent::MouseButtonRelease) {
    const bool handled = ToolWindow::eventFilter(watched, event);
    // Runs after the base filter, so the whole text ends up selected and a newly typed character
    // replaces the old one.
    character_->selectAll();
    return handled;
  }
  return ToolWindow::eventFilter(watched, event);
}

void CharacterDictionaryWindow::LookUp() {
  // There is no stop here: a click during a lookup is ignored.
  if (job().IsRunning()) return;
  const std::string character = S(character_->text().trimmed());
  // Blank input starts nothing.
  if (character.empty()) return;
  button_->setText(QStringLiteral("在查.."));
  basic_->clear();
  detailed_->clear();
  related_list_->clear();
  homophone_list_->clear();
  const std::string base = LanguageService(context());
  const CharacterQuery query{related_->isChecked(), homophones_->isChecked()};
  job().Start<CharacterLookup>(
      [base, character, query](StopFlag& stop, ui::Progress& progress) {
        // Clears any stage left from an earlier lookup, so the caption keeps "在查.." until the
        // first new stage is reported.
        progress.SetText({});
        return LookUpCharacter(
            base, character, query, ServicePageFetcher(), stop,
            [&](std::string_view stage) { progress.SetText(std::string(stage)); });
      },
      [this](CharacterLookup lookup) {
        button_->setText(QStringLiteral("<<< 查字"));
        // When nothing is found, a message is shown and the boxes stay cleared.
        if (!lookup.found) {
          ui::Dialogs::Show(this, Q(kUnknownCharacterMessage));
          return;
        }
        SetBoxText(basic_, lookup.page.basic);
        SetBoxText(detailed_, lookup.page.detailed);
        for (const std::string& c : lookup.page.related) related_list_->addItem(Q(c));
        for (const std::string& c : lookup.homophones) homophone_list_->addItem(Q(c));
      });
}

}  // namespace brenvo

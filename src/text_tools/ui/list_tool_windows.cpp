/*
 * Builds four list and text tool windows: a merger that fills template placeholders from groups of
 * lines, a filter that keeps or drops blocks containing a word, an occurrence counter, and an
 * extractor of text between two markers. Button actions on the boxes call the text functions
 * directly on the UI thread. File actions copy the options from the widgets and store the file
 * list in files_. They then call job().Start with a worker function that reports progress and a
 * completion callback that shows the report. A ProgressChanged handler uses files_ to show which
 * file is being processed. The merger keeps its groups in groups_ and treats the list widget and
 * edit box only as a view of them, with showing_ stopping the two from feeding back into each
 * other.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/file_filter.h"
#include "text_tools/list_tools.h"
#include "text_tools/ui/text_tool_windows.h"
#include "text_tools/ui/window_kit.h"
#include "ui/dialogs.h"

namespace brenvo {

using text_tools_ui::BoxText;
using text_tools_ui::CopyFrom;
using text_tools_ui::PasteInto;
using text_tools_ui::SetBoxText;

namespace {

// Qt file-dialog filter: each ";;"-separated entry is a caption followed by its glob patterns.
const QString kTextFiles =
    QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)");

// Captions are 1-based. Index 2 of groups_ is shown with number 3.
QString GroupCaption(std::size_t number) { return QStringLiteral("第 %1 组 *").arg(number); }

// A radio pair stored as one "真"/"假" key each.
void BindRadio(ui::SettingsBinding& binding, std::string key, QRadioButton* radio) {
  binding.Value(
      std::move(key), [radio] { return std::string(radio->isChecked() ? "真" : "假"); },
      [radio](const std::string& v) {
        if (v == "真") radio->setChecked(true);
      });
}

// The file's status text: the path of the file being worked on.
void ShowFileProgress(ui::ToolWindow* window, const std::vector<std::filesystem::path>& files,
                      const QString& prefix, void (*show)(ui::ToolWindow*, const QString&)) {
  // Done() is read as the number of the file being worked on, starting at 1. With Done() = 3 and
  // five files, the third path (index 2) is shown.
  const std::int64_t n = window->job().progress().Done();
  // A count of 0, or one beyond the stored list, shows nothing instead of indexing out of range.
  if (n < 1 || n > static_cast<std::int64_t>(files.size())) return;
  show(window, prefix + ui::Q(PathToUtf8(files[static_cast<std::size_t>(n - 1)])));
}

}  // namespace

// --- The list merger ---

ListMergerWindow::ListMergerWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "列表文本合并器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QGridLayout(this);
  auto* template_box = ui::NamedTextBox("编辑框模板", "<a href=\"*\" target=\"_blank\">*</a>");
  // Limited to a few lines so the list area below takes most of the height.
  template_box->setMaximumHeight(70);
  auto* help = ui::NamedButton("帮助", "帮助？");
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("模板（* 为替换位置）：")));
  head->addStretch(1);
  head->addWidget(help);
  root->addLayout(head, 0, 0, 1, 3);
  root->addWidget(template_box, 1, 0, 1, 3);
  groups_list_ = ui::Named(new QListWidget, "列表框组");
  groups_list_->setMaximumWidth(130);
  auto* add = ui::NamedButton("添加组", "+");
  auto* remove = ui::NamedButton("删除组", "-");
  auto* clear_all = ui::NamedButton("删除全部组", "X");
  auto* group_buttons = new QHBoxLayout;
  for (QPushButton* b : {add, remove, clear_all}) {
    b->setFixedWidth(36);
    group_buttons->addWidget(b);
  }
  auto* left = new QVBoxLayout;
  left->addWidget(groups_list_);
  left->addLayout(group_buttons);
  root->addLayout(left, 2, 0);
  group_box_ = ui::NamedListBox("编辑框列表");
  auto* paste = ui::NamedButton("粘贴", "粘贴↓");
  auto* clear = ui::NamedButton("清空", "清空↓");
  auto* middle = new QVBoxLayout;
  auto* middle_head = new QHBoxLayout;
  middle_head->addWidget(paste);
  middle_head->addWidget(clear);
  middle_head->addStretch(1);
  middle->addLayout(middle_head);
  middle->addWidget(group_box_);
  root->addLayout(middle, 2, 1);
  auto* result = ui::NamedTextBox("编辑框结果");
  auto* merge = ui::NamedButton("合并", "合并");
  auto* right = new QVBoxLayout;
  auto* right_head = new QHBoxLayout;
  right_head->addWidget(merge);
  right_head->addStretch(1);
  right->addLayout(right_head);
  right->addWidget(result);
  root->addLayout(right, 2, 2);
  root->setRowStretch(2, 1);

  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Show(this,
                      QStringLiteral("以多组列表对应替换到模板中的 *，第 1 组替换到第 1 个 *，"
                                     "第 2 组替换到第 2 个 *，以此类推..."));
  });
  connect(add, &QPushButton::clicked, this, [this] {
    // Adds an empty group and selects it, so the user can type its lines straight away.
    groups_.emplace_back();
    ShowGroups(static_cast<int>(groups_.size()) - 1);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = groups_list_->currentRow();
    // currentRow() is -1 when nothing is selected, so the button does nothing then.
    if (row < 0 || row >= static_cast<int>(groups_.size())) return;
    groups_.erase(groups_.begin() + row);
    // Selects the same row, or the new last row if the removed group was last. Removing the only
    // group gives -1, which clears the box.
    ShowGroups(std::min(row, static_cast<int>(groups_.size()) - 1));
  });
  connect(clear_all, &QPushButton::clicked, this, [this] {
    if (ui::Dialogs::Ask(this, QStringLiteral("确定要删除全部分组吗？")) != QMessageBox::Yes)
      return;
    groups_.clear();
    ShowGroups(-1);
  });
  connect(groups_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // ShowGroups sets showing_ while it rebuilds the list. Clearing the list and setting the row
    // both emit this signal, and this guard stops the handler from loading a group halfway through
    // the rebuild.
    if (showing_) return;
    // Setting the box text emits textChanged. Raising showing_ here stops that handler from
    // copying the text straight back into groups_.
    showing_ = true;
    group_box_->setPlainText(row >= 0 && row < static_cast<int>(groups_.size())
                                 ? ui::FromStoredLines(groups_[static_cast<std::size_t>(row)])
                                 : QString());
    showing_ = false;
  });
  // Every edit is written into the selected group at once, so groups_ always holds the latest text
  // when merging or saving.
  connect(group_box_, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_) return;
    const int row = groups_list_->currentRow();
    if (row >= 0 && row < static_cast<int>(groups_.size())) {
      groups_[static_cast<std::size_t>(row)] = BoxText(group_box_);
    }
  });
  connect(paste, &QPushButton::clicked, this, [this] { PasteInto(group_box_); });
  connect(clear, &QPushButton::clicked, group_box_, &QPlainTextEdit::clear);
  connect(merge, &QPushButton::clicked, this, [this, template_box, result] {
    // Per the help text, group 1 fills the first *, group 2 the second, and so on.
    SetBoxText(result, MergeLists(BoxText(template_box), groups_));
  });

  binding()
      .Text("模板", template_box)
      .Value(
          "分组", [this] { return JoinGroups(groups_); },
          [this](const std::string& stored) {
            groups_ = SplitGroups(stored);
            ShowGroups(groups_.empty() ? -1 : 0);
          });
  resize(720, 480);
}

// select must be -1 or a valid index into groups_, because it is used to index without a bounds
// check. The callers pass size()-1 after adding, a clamped row after removing, -1 after clearing,
// and 0 or -1 on restore.
void ListMergerWindow::ShowGroups(int select) {
  // Held true for the whole rebuild, so the currentRowChanged and textChanged handlers ignore the
  // signals caused by clear, setCurrentRow and setPlainText.
  showing_ = true;
  groups_list_->clear();
  for (std::size_t i = 0; i < groups_.size(); ++i) groups_list_->addItem(GroupCaption(i + 1));
  groups_list_->setCurrentRow(select);
  group_box_->setPlainText(
      select >= 0 ? ui::FromStoredLines(groups_[static_cast<std::size_t>(select)]) : QString());
  showing_ = false;
}

// --- The containing-word filter ---

FilterWindow::FilterWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "包含词语筛选器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  word_ = ui::NamedEdit("编辑框包含的词语");
  auto* word_row = new QHBoxLayout;
  word_row->addWidget(new QLabel(QStringLiteral("包含的词语：")));
  word_row->addWidget(word_, 1);
  inverse_ = ui::NamedCheck("取反筛选", "取反筛选");
  word_row->addWidget(inverse_);
  root->addLayout(word_row);

  auto* split_row = new QHBoxLayout;
  split_lines_ = ui::NamedRadio("单选框换行", "换行");
  auto* split_given = ui::NamedRadio("单选框指定", "指定");
  split_lines_->setChecked(true);
  separator_ = ui::NamedEdit("编辑框指定符", "", 80);
  any_of_ = ui::NamedCheck("多分块符", "多分块符");
  // Giving each radio pair its own parent widget makes Qt's auto-exclusivity act per pair. Without
  // it, the split radios and the join radios would form one group.
  auto* split_group = new QWidget;  // its own radio group
  auto* split_layout = new QHBoxLayout(split_group);
  split_layout->setContentsMargins(0, 0, 0, 0);
  split_layout->addWidget(new QLabel(QStringLiteral("分块符：")));
  split_layout->addWidget(split_lines_);
  split_layout->addWidget(split_given);
  split_layout->addWidget(separator_);
  split_layout->addWidget(any_of_);
  split_row->addWidget(split_group);
  join_lines_ = ui::NamedRadio("单选框换行1", "换行");
  auto* join_given = ui::NamedRadio("单选框指定1", "指定");
  join_lines_->setChecked(true);
  joiner_ = ui::NamedEdit("编辑框指定符1", "", 80);
  auto* join_group = new QWidget;
  auto* join_layout = new QHBoxLayout(join_group);
  join_layout->setContentsMargins(0, 0, 0, 0);
  join_layout->addWidget(new QLabel(QStringLiteral("结果连接符：")));
  join_layout->addWidget(join_lines_);
  join_layout->addWidget(join_given);
  join_layout->addWidget(joiner_);
  split_row->addWidget(join_group);
  split_row->addStretch(1);
  root->addLayout(split_row);

  auto* boxes = new QHBoxLayout;
  source_ = ui::NamedTextBox("编辑框原数据");
  result_ = ui::NamedTextBox("编辑框结果");
  auto* run = ui::NamedButton("筛选", "筛选 >>");
  boxes->addWidget(source_, 1);
  boxes->addWidget(run);
  boxes->addWidget(result_, 1);
  root->addLayout(boxes, 1);

  auto* file_row = new QHBoxLayout;
  filter_ = ui::NamedEdit("编辑框过滤", "*.txt", 80);
  encoding_ = ui::Named(new QComboBox, "组合框编码");
  // The index is cast straight to TextFileEncoding when running on files, so this order must match
  // that enum's values.
  encoding_->addItems({QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("Unicode")});
  output_ = ui::NamedEdit("编辑框保存目录", text_tools_ui::HomeDefault("筛选数据"));
  file_row->addWidget(new QLabel(QStringLiteral("过滤：")));
  file_row->addWidget(filter_);
  file_row->addWidget(new QLabel(QStringLiteral("编码：")));
  file_row->addWidget(encoding_);
  file_row->addWidget(new QLabel(QStringLiteral("保存目录：")));
  file_row->addWidget(output_, 1);
  root->addLayout(file_row);
  auto* action_row = new QHBoxLayout;
  write_back_ =
      ui::NamedCheck("删掉筛选出来的数据后，写回原文件", "删掉筛选出来的数据后，写回原文件");
  auto* choose_files = ui::NamedButton("选择文件筛选", "选择文件筛选");
  auto* choose_folder = ui::NamedButton("选择文件夹筛选", "    选择文件夹筛选");
  action_row->addWidget(write_back_);
  action_row->addStretch(1);
  action_row->addWidget(choose_files);
  action_row->addWidget(choose_folder);
  root->addLayout(action_row);

  // Filters only the source box. Only the kept blocks are shown, and false is the third
  // FilterBlocks argument.
  connect(run, &QPushButton::clicked, this,
          [this] { SetBoxText(result_, FilterBlocks(BoxText(source_), Options(), false).kept); });
  connect(choose_files, &QPushButton::clicked, this, [this] {
    // Ignored while a file run is in progress, so files_ and the job are not replaced mid-run.
    if (job().IsRunning()) return;
    const QStringList chosen = ui::Dialogs::OpenFiles(
        this, QStringLiteral("选择要筛选数据的多个文本文件："), QString(), kTextFiles);
    if (!chosen.isEmpty()) RunOnFiles(text_tools_ui::Paths(chosen));
  });
  connect(choose_folder, &QPushButton::clicked, this, [this] {
    if (job().IsRunning()) return;
    const QString folder =
        ui::Dialogs::ChooseFolder(this, QStringLiteral("选择要筛选数据的文本文件所在文件夹："));
    if (folder.isEmpty()) return;
    // An empty filter counts as "*.*", and "*.*" is passed as an empty pattern, which makes
    // ListMatchingFiles use its all-files behaviour.
    const std::string filter = filter_->text().isEmpty() ? "*.*" : ui::S(filter_->text());
    RunOnFiles(ListMatchingFiles(PathFromUtf8(ui::S(folder)), filter == "*.*" ? "" : filter));
  });
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    ShowFileProgress(
        this, files_, QStringLiteral("正在筛选.."),
        [](ui::ToolWindow* w, const QString& t) { static_cast<FilterWindow*>(w)->ShowStatus(t); });
  });

  binding().Text("包含的词语", word_);
  // The encoding is stored as an index. Any restored value outside 0..2 falls back to index 0.
  binding().Number(
      "编码", [this] { return encoding_->currentIndex(); },
      [this](std::int64_t v) { encoding_->setCurrentIndex(v >= 0 && v < 3 ? int(v) : 0); });
  binding().Text("过滤", filter_).Text("保存目录", output_);
  BindRadio(binding(), "分块换行", split_lines_);
  BindRadio(binding(), "分块指定", split_given);
  binding().Text("分块指定符", separator_);
  BindRadio(binding(), "分块换行1", join_lines_);
  BindRadio(binding(), "分块指定1", join_given);
  binding().Text("分块指定符1", joiner_).Check(any_of_).Check(inverse_).Check(write_back_);
  resize(760, 520);
}

FilterOptions FilterWindow::Options() const {
  FilterOptions options;
  options.word = ui::S(word_->text());
  // Choosing the line-break option uses "\r\n" as the block separator. Otherwise the edit's text
  // is used as it stands, including when it is empty.
  options.separator = split_lines_->isChecked() ? "\r\n" : ui::S(separator_->text());
  options.any_of = any_of_->isChecked();
  options.joiner = join_lines_->isChecked() ? "\r\n" : ui::S(joiner_->text());
  options.inverse = inverse_->isChecked();
  return options;
}

void FilterWindow::RunOnFiles(const std::vector<std::filesystem::path>& files) {
  FilterFilesOptions options;
  // Every option is copied out of the widgets here, on the UI thread, because the worker lambda
  // receives only these copies.
  options.filter = Options();
  options.encoding = static_cast<TextFileEncoding>(encoding_->currentIndex());
  options.output_folder = PathFromUtf8(ui::S(output_->text()));
  options.write_back = write_back_->isChecked();
  // Set before the job starts so the progress handler can map the done count to a path.
  files_ = files;
  // Carries either a report or an error message back to the completion callback. An empty error
  // means success.
  struct Outcome {
    FileRunReport report;
    std::string error;
  };
  job().Start<Outcome>(
      [files, options](StopFlag& stop, ui::Progress& progress) {
        Result<FileRunReport> report =
            FilterFiles(files, options, stop, [&](std::size_t n, std::size_t total) {
              progress.SetCount(static_cast<std::int64_t>(n), static_cast<std::int64_t>(total));
            });
        // Converts the Result into an Outcome, since the callback receives a plain value.
        return report ? Outcome{std::move(*report), {}} : Outcome{{}, report.error().message};
      },
      [this](Outcome outcome) {
        // On failure the message appears both in the status text and in a dialog, and no report is
        // shown.
        if (!outcome.error.empty()) {
          ShowStatus(ui::Q(outcome.error));
          ui::Dialogs::Show(this, ui::Q(outcome.error));
          return;
        }
        const QString done = QStringLiteral("已筛选完毕！共 %1 个").arg(outcome.report.done);
        ShowStatus(done);
        ui::Dialogs::Show(this, ui::Q(FileRunMessage(ui::S(done), outcome.report)));
      });
}

// --- The text counter ---

CounterWindow::CounterWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "文本数量统计器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  items_ = ui::NamedEdit("编辑框字符");
  ignore_case_ = ui::NamedCheck("忽视大小写", "忽视大小写");
  auto* items_row = new QHBoxLayout;
  items_row->addWidget(new QLabel(QStringLiteral("要统计的字符：")));
  items_row->addWidget(items_, 1);
  items_row->addWidget(ignore_case_);
  root->addLayout(items_row);
  text_ = ui::NamedTextBox("编辑框文本");
  root->addWidget(text_, 1);
  auto* row = new QHBoxLayout;
  encoding_ = ui::Named(new QComboBox, "组合框1");
  // This order differs from the filter window's, so the index is mapped through kChoices rather
  // than cast.
  encoding_->addItems({QStringLiteral("UTF-8"), QStringLiteral("Unicode"), QStringLiteral("ANSI")});
  auto* count = ui::NamedButton("立即统计", "立即统计");
  auto* files = ui::NamedButton("统计多文件", "统计多文件..");
  auto* folder = ui::NamedButton("统计文件夹", "统计文件夹..");
  row->addWidget(count);
  row->addStretch(1);
  row->addWidget(new QLabel(QStringLiteral("文件编码：")));
  row->addWidget(encoding_);
  row->addWidget(files);
  row->addWidget(folder);
  root->addLayout(row);

  connect(count, &QPushButton::clicked, this, [this] {
    // Counts in the text box on the UI thread, using the items parsed by CountItems from the edit.
    const std::uint64_t total = CountOccurrences(BoxText(text_), CountItems(ui::S(items_->text())),
                                                 ignore_case_->isChecked());
    ui::Dialogs::Show(this, QStringLiteral("共出现 %1 次").arg(total));
  });
  connect(files, &QPushButton::clicked, this, [this] {
    if (job().IsRunning()) return;
    const QStringList chosen =
        ui::Dialogs::OpenFiles(this, QStringLiteral("选择多个文件："), QString(),
                               QStringLiteral("文本文件 (*.txt *.inf);;全部文件 (*)"));
    if (!chosen.isEmpty()) RunOnFiles(text_tools_ui::Paths(chosen));
  });
  connect(folder, &QPushButton::clicked, this, [this] {
    if (job().IsRunning()) return;
    const QString chosen = ui::Dialogs::ChooseFolder(
        this, QStringLiteral("选择一个文件夹，该文件夹下的全部文件将被统计："));
    // The folder run passes an empty pattern, so every file the folder listing returns is counted.
    if (!chosen.isEmpty()) RunOnFiles(ListMatchingFiles(PathFromUtf8(ui::S(chosen)), ""));
  });
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    ShowFileProgress(
        this, files_, QStringLiteral("统计中.."),
        [](ui::ToolWindow* w, const QString& t) { static_cast<CounterWindow*>(w)->ShowStatus(t); });
  });
  binding().Text("统计字符", items_);
  binding().Number(
      "编码", [this] { return encoding_->currentIndex(); },
      [this](std::int64_t v) { encoding_->setCurrentIndex(v >= 0 && v < 3 ? int(v) : 0); });
  binding().Check(ignore_case_);
  resize(560, 420);
}

void CounterWindow::RunOnFiles(const std::vector<std::filesystem::path>& files) {
  constexpr TextFileEncoding kChoices[] = {TextFileEncoding::kUtf8, TextFileEncoding::kUtf16Le,
                                           TextFileEncoding::kAnsi};
  // The index is clamped before lookup. An index of -1 from an empty combo box becomes 0, meaning
  // UTF-8.
  const TextFileEncoding encoding = kChoices[std::clamp(encoding_->currentIndex(), 0, 2)];
  const std::vector<std::string> items = CountItems(ui::S(items_->text()));
  const bool ignore_case = ignore_case_->isChecked();
  files_ = files;
  job().Start<CountRun>(
      [files, items, ignore_case, encoding](StopFlag& stop, ui::Progress& progress) {
        return CountInFiles(
            files, items, ignore_case, encoding, stop, [&](std::size_t n, std::size_t total) {
              progress.SetCount(static_cast<std::int64_t>(n), static_cast<std::int64_t>(total));
            });
      },
      [this](CountRun run) {
        // CountInFiles returns a CountRun directly, so there is no error branch here. The total
        // and per-file report are shown together.
        ShowStatus(QStringLiteral("统计完成！"));
        ui::Dialogs::Show(
            this, ui::Q(FileRunMessage("共出现 " + std::to_string(run.total) + " 次", run.report)));
      });
}

// --- The extractor ---

ExtractorWindow::ExtractorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "文本内容截取器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  auto* paste_source = ui::NamedButton("粘贴原文", "粘贴原文");
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("原文：")));
  head->addStretch(1);
  head->addWidget(paste_source);
  root->addLayout(head);
  auto* source = ui::NamedTextBox("编辑框原文");
  root->addWidget(source, 2);
  auto* markers = new QHBoxLayout;
  auto* left = ui::NamedEdit("编辑框左边");
  auto* right = ui::NamedEdit("编辑框右边");
  auto* paste_left = ui::NamedButton("字符左边", "字符左边\n点击粘贴");
  auto* paste_right = ui::NamedButton("字符右边", "字符右边\n点击粘贴");
  markers->addWidget(paste_left);
  markers->addWidget(left, 1);
  markers->addWidget(paste_right);
  markers->addWidget(right, 1);
  root->addLayout(markers);
  auto* run = ui::NamedButton("截取", "截取");
  auto* copy = ui::NamedButton("复制结果", "复制结果");
  auto* actions = new QHBoxLayout;
  actions->addWidget(run);
  actions->addStretch(1);
  actions->addWidget(copy);
  root->addLayout(actions);
  auto* result = ui::NamedTextBox("编辑框结果");
  root->addWidget(result, 1);

  connect(paste_source, &QPushButton::clicked, this, [source] { PasteInto(source); });
  connect(paste_left, &QPushButton::clicked, this, [left] { text_tools_ui::PasteInto(left); });
  connect(paste_right, &QPushButton::clicked, this, [right] { text_tools_ui::PasteInto(right); });
  connect(copy, &QPushButton::clicked, this, [result] { CopyFrom(result); });
  // source, left, right and result are captured by copy, and the text is re-read from them on each
  // click.
  connect(run, &QPushButton::clicked, this, [=] {
    SetBoxText(result, ExtractBetween(BoxText(source), ui::S(left->text()), ui::S(right->text())));
  });
  // Only the two markers persist. The source text is not saved.
  binding().Text("左边", left).Text("右边", right);
  resize(560, 460);
}

}  // namespace brenvo

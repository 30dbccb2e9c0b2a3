/*
 * Builds the word list importer's form and runs its one action. The chosen text files are split
 * into elements by ImportWordLists on a background job, which writes through its own LibraryStore
 * opened on the main element store's directory. The target library and all options are read from
 * the tree selection and the controls when the import starts, then copied into the job. When the
 * job ends, the main store closes that library, the element tree is reloaded, and a message
 * reports the count and any problems.
 */
#include "exchange/ui/word_list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "exchange/word_lists.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {

using ui::Q;
using ui::S;

WordListWindow::WordListWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "txt词库导入器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  line_groups_ = ui::NamedRadio("单选框换行", "换行符");
  given_groups_ = ui::NamedRadio("单选框指定", "指定符");
  line_groups_->setChecked(true);
  // Read only when the given-separator button is checked; with line groups, Import uses CR LF
  // whatever this box holds.
  group_separator_ = ui::NamedTextBox("编辑框指定符", "\n");
  group_separator_->setFixedSize(90, 44);
  auto* groups = new QHBoxLayout;
  groups->addWidget(new QLabel(QStringLiteral("不同词组分割符号：")));
  groups->addWidget(line_groups_);
  groups->addWidget(given_groups_);
  groups->addWidget(group_separator_);
  groups->addStretch(1);
  root->addLayout(groups);

  QGroupBox* settings = ui::NamedGroup("分组框1", "导入为元素后，该元素的参数");
  word_separator_ = ui::NamedTextBox("编辑框元素分块符", "，");
  word_separator_->setFixedSize(90, 44);
  different_blocks_ = ui::NamedCheck("选择框调用不同", "重复引用元素调用不同块");
  call_mode_ = ui::Named(new QComboBox, "组合框块调用");
  // Import stores the selected index as the call mode, so the item order matters.
  call_mode_->addItems(
      {QStringLiteral("不重复随机"), QStringLiteral("自然随机"), QStringLiteral("顺序调用")});
  auto* inner = new QVBoxLayout(settings);
  auto* first = new QHBoxLayout;
  first->addWidget(new QLabel(QStringLiteral("元素内容分块符：")));
  first->addWidget(word_separator_);
  first->addWidget(different_blocks_);
  first->addStretch(1);
  auto* second = new QHBoxLayout;
  second->addWidget(new QLabel(QStringLiteral("块调用方式：")));
  second->addWidget(call_mode_);
  second->addStretch(1);
  inner->addLayout(first);
  inner->addLayout(second);
  root->addWidget(settings);

  deduplicate_ = ui::NamedCheck("选择框去重", "自动去重");
  import_ = ui::NamedButton("按钮导入", "导入");
  progress_ = ui::NamedLabel("标签2", "");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(deduplicate_);
  bottom->addWidget(progress_, 1);
  bottom->addWidget(import_);
  root->addLayout(bottom);

  connect(import_, &QPushButton::clicked, this, &WordListWindow::Import);
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this,
          [this] { progress_->setText(Q(job().progress().Text())); });
  binding()
      .Either(line_groups_, given_groups_)
      .Text("指定符", group_separator_)
      .Text("分块符", word_separator_)
      .Check(different_blocks_)
      .Check(deduplicate_)
      .Index("块调用", call_mode_);
  resize(520, 220);
}

WordListWindow::~WordListWindow() { StopJobs(); }

void WordListWindow::Import() {
  // The import button doubles as the stop button: while a job runs, its caption is "停止" and a
  // click only asks the job to stop. The done callback restores the caption.
  if (job().IsRunning()) {
    job().RequestStop();
    return;
  }
  const QStringList chosen =
      ui::Dialogs::OpenFiles(this, QStringLiteral("选择txt文件（可多个），将分割处理导入为元素："),
                             {}, QStringLiteral("文本文件 (*.txt);;全部文件 (*)"));
  if (chosen.isEmpty()) return;
  const auto& workbench = context().workbench;
  const std::optional<ui::TreePick> pick =
      workbench.selection ? workbench.selection(LibraryKind::kElement) : std::nullopt;
  // Without a selection callback, a picked element library or an element store, the import is
  // refused and no file is read.
  if (!pick || context().elements == nullptr) {
    ui::Dialogs::Show(this, QStringLiteral("请先在元素库树中选定一个元素库（或库下的元素），"
                                           "词库将导入到该元素库中！"));
    return;
  }
  WordListOptions options;
  options.group_separator =
      line_groups_->isChecked() ? std::string("\r\n") : ui::BoxText(group_separator_);
  options.word_separator = ui::BoxText(word_separator_);
  options.different_blocks = different_blocks_->isChecked();
  // currentIndex() is -1 when the combo box has no current item; the clamp turns that into the
  // first mode.
  options.call_mode = std::max(0, call_mode_->currentIndex());
  options.deduplicate = deduplicate_->isChecked();
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(S(file)));
  // Copied out so the job captures plain values rather than the window or the main store.
  const std::string library = pick->library;
  const std::filesystem::path directory = context().elements->Directory();
  import_->setText(QStringLiteral("停止"));
  job().Start<ExchangeOutcome>(
      [files, options, library, directory](StopFlag& stop, ui::Progress& progress) {
        LibraryStore store;
        store.SetDirectory(directory);
        return ImportWordLists(files, store, library, options, stop,
                               [&progress](std::size_t, std::size_t, std::string_view name) {
                                 progress.SetText("正在创建元素.." + std::string(name));
                               });
      },
      [this, library](ExchangeOutcome outcome) {
        import_->setText(QStringLiteral("导入"));
        progress_->clear();
        // The job wrote through its own store, so the main store's copy of this library is closed
        // before the tree is reloaded.
        context().elements->CloseLibrary(library);
        if (context().workbench.reload_tree) context().workbench.reload_tree(LibraryKind::kElement);
        QString text = QStringLiteral("导入完毕，已导入数量 %1").arg(outcome.count);
        for (const std::string& problem : outcome.problems) text += "\n" + Q(problem);
        if (!outcome.error.empty()) text += "\n" + Q(outcome.error);
        ui::Dialogs::Show(this, text);
      });
}

}  // namespace brenvo

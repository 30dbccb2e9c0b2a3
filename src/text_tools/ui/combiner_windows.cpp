/*
 * Builds two tool windows. The cross combiner collects four word lists and options, checks the
 * phrase count before a run, and runs CrossCombine on a background job either into memory for the
 * result box or straight into a chosen file. Finish then shows the outcome on the UI side. Its
 * lists are read from one file each in the tool's home folder when the window is built and written
 * back on close; the combo boxes and separators are saved through binding(). The random merger
 * wires its lists to MergeRandomly and PairLines, seeding a fresh Random from the clock on each
 * click.
 */
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "core/atomic_file.h"
#include "encoding/text_encoding.h"
#include "text_tools/phrase_combiners.h"
#include "text_tools/text_files.h"
#include "text_tools/ui/text_tool_windows.h"
#include "text_tools/ui/window_kit.h"
#include "ui/dialogs.h"

namespace brenvo {

using text_tools_ui::BoxText;
using text_tools_ui::CopyFrom;
using text_tools_ui::PasteInto;
using text_tools_ui::SetBoxText;

namespace {

// The boxes start with these lists and keep them unless a saved list file exists. Four lists of
// three words give 3×3×3×3 = 81 phrases.
constexpr const char* kDefaultLists[4] = {"我\n你\n她", "很\n甚\n超", "爱\n恨\n想", "甲\n乙\n丙"};
constexpr std::string_view kStart = "开始组合";
constexpr std::string_view kStop = "停止组合";
constexpr std::string_view kStopping = "停止中..";

const QString kCrossHelp = QStringLiteral(
    "程序支持最多 4 个词组进行交叉组合，且只对有数据的词组进行组合。\n\n"
    "纵向调用方式：每个词组内的词语按什么顺序取出——原始顺序、不重复随机（每个词都取到一次后才会重复"
    "）"
    "或自然随机（可能重复）。\n"
    "横向组合方式：取出的几个词在组合中按原始顺序排列，或不重复随机排列。\n"
    "组合符号：填写的每个字符都是一个可选的连接符号，程序在词语之间不重复随机地选用；留空则直接连接"
    "。\n\n"
    "组合数量：纵向调用方式不是“自然随机”时，组合数等于各词组词数的乘积；“自然随机”会去掉重复的组合"
    "，"
    "所以数量可能更少。\n"
    "组合数超过 5000000 条时结果框放不下，程序会询问是否直接写入文件。");

}  // namespace

// --- The cross combiner ---

CrossCombinerWindow::CrossCombinerWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "词组交叉组合器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    auto* column = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(ui::Q("词组" + n + "：")));
    head->addStretch(1);
    auto* paste = ui::NamedButton("粘贴" + n, "粘贴");
    auto* clear = ui::NamedButton("清空" + n, "清空");
    head->addWidget(paste);
    head->addWidget(clear);
    column->addLayout(head);
    lists_[i] = ui::NamedListBox("编辑框词" + n, "");
    lists_[i]->setPlainText(QString::fromUtf8(kDefaultLists[i]));
    column->addWidget(lists_[i]);
    grid->addLayout(column, 0, i);
    QPlainTextEdit* box = lists_[i];
    // The box pointer is captured, not the loop index, so each button acts on its own list.
    connect(paste, &QPushButton::clicked, this, [box] { PasteInto(box); });
    connect(clear, &QPushButton::clicked, box, &QPlainTextEdit::clear);
  }
  root->addLayout(grid, 2);

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("纵向调用方式：")));
  vertical_ = ui::Named(new QComboBox, "组合框调用方式");
  vertical_->addItems(
      {QStringLiteral("原始顺序"), QStringLiteral("不重复随机"), QStringLiteral("自然随机")});
  options->addWidget(vertical_);
  options->addWidget(new QLabel(QStringLiteral("横向组合方式：")));
  horizontal_ = ui::Named(new QComboBox, "组合框组合方式");
  horizontal_->addItems({QStringLiteral("原始顺序"), QStringLiteral("不重复随机")});
  options->addWidget(horizontal_);
  options->addWidget(new QLabel(QStringLiteral("组合符号：")));
  separators_ = ui::NamedEdit("编辑框符号", "", 120);
  options->addWidget(separators_);
  options->addStretch(1);
  root->addLayout(options);

  result_ = ui::NamedTextBox("编辑框结果");
  root->addWidget(result_, 3);
  auto* buttons = new QHBoxLayout;
  start_ = ui::NamedButton("开始组合", kStart);
  auto* copy = ui::NamedButton("复制结果", "复制结果");
  auto* help = ui::NamedButton("帮助内容", "帮助内容");
  buttons->addWidget(start_);
  buttons->addWidget(copy);
  buttons->addStretch(1);
  buttons->addWidget(help);
  root->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, &CrossCombinerWindow::StartOrStop);
  connect(copy, &QPushButton::clicked, this, [this] { CopyFrom(result_); });
  connect(help, &QPushButton::clicked, this, [this] { ui::Dialogs::Show(this, kCrossHelp); });
  // The status line shows the job's done count, which the worker sets through the progress
  // callback given to CrossCombine.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this,
          [this] { ShowStatus(QStringLiteral("已组合 %1 条").arg(job().progress().Done())); });

  // Makes a getter and setter pair for a combo box. The setter falls back to index 0 for a stored
  // value outside the items, so a bad setting cannot leave the box at -1, which StartOrStop casts
  // to an enum.
  auto number = [](QComboBox* box) {
    return std::pair{std::function<std::int64_t()>([box] { return box->currentIndex(); }),
                     std::function<void(std::int64_t)>([box](std::int64_t v) {
                       box->setCurrentIndex(v >= 0 && v < box->count() ? static_cast<int>(v) : 0);
                     })};
  };
  auto [vget, vset] = number(vertical_);
  auto [hget, hset] = number(horizontal_);
  binding()
      .Number("纵向调用方式", vget, vset)
      .Number("横向组合方式", hget, hset)
      .Text("组合符号", separators_);

  // The word lists live in files of their own.
  for (int i = 0; i < 4; ++i) {
    // A missing or unreadable list file leaves the default words in place.
    const auto file = ListFolder() / PathFromUtf8("词组" + std::to_string(i + 1) + ".txt");
    if (!IsExistingFile(file)) continue;
    if (const auto content = ReadTextFile(file, TextFileEncoding::kAnsi)) {
      SetBoxText(lists_[i], content->text);
    }
  }
  resize(760, 600);
}

std::filesystem::path CrossCombinerWindow::ListFolder() const {
  return context().home / PathFromUtf8("词组交叉组合器");
}

void CrossCombinerWindow::closeEvent(QCloseEvent* event) {
  // The job is stopped before the lists are saved. The error_code overload keeps a folder failure
  // from throwing while the window closes.
  StopJobs();
  std::error_code error;
  std::filesystem::create_directories(ListFolder(), error);
  for (int i = 0; i < 4; ++i) {
    ReplaceFileAtomically(ListFolder() / PathFromUtf8("词组" + std::to_string(i + 1) + ".txt"),
                          ToAnsiBytes(BoxText(lists_[i])));
  }
  ToolWindow::closeEvent(event);
}

void CrossCombinerWindow::StartOrStop() {
  if (job().IsRunning()) {
    // A second click only asks the job to stop; the button shows the stopping text until Finish
    // puts the start text back.
    job().RequestStop();
    start_->setText(ui::Q(kStopping));
    return;
  }
  CrossOptions options;
  for (int i = 0; i < 4; ++i) options.lists[static_cast<std::size_t>(i)] = BoxText(lists_[i]);
  // The casts rely on the combo items being in the same order as the enum values 0, 1, 2.
  options.vertical = static_cast<VerticalMode>(vertical_->currentIndex());
  options.horizontal = static_cast<HorizontalMode>(horizontal_->currentIndex());
  options.separators = ui::S(separators_->text());
  const std::uint64_t count = CrossPhraseCount(options);
  std::string file;
  if (count > kMaxCollectedPhrases) {
    // UINT64_MAX is the count that did not fit, shown as "无数".
    const QString size = count == UINT64_MAX ? QStringLiteral("无数") : QString::number(count);
    // Random mode is refused above the limit because its repeats are removed over the whole
    // result, which must then be held in memory.
    if (options.vertical == VerticalMode::kRandom) {
      ui::Dialogs::Show(
          this, QStringLiteral("共有 %1 条组合，超过 %2 条。“自然随机”要在全部结果中去除重复，"
                               "无法处理这么多条，请减少词数或换用其他调用方式！")
                    .arg(size)
                    .arg(kMaxCollectedPhrases));
      return;
    }
    if (ui::Dialogs::Ask(this, QStringLiteral("共有 %1 条组合，超过结果框能容纳的 %2 条。\n"
                                              "是否将结果直接写入文件？（可随时点“停止组合”停止）")
                                   .arg(size)
                                   .arg(kMaxCollectedPhrases)) != QMessageBox::Yes) {
      return;
    }
    file = ui::S(ui::Dialogs::SaveFile(this, QStringLiteral("保存组合结果："), QString(),
                                       QStringLiteral("txt文件 (*.txt);;全部文件 (*)")));
    // Cancelling the save dialog cancels the run.
    if (file.empty()) return;
  }
  struct Outcome {
    std::uint64_t phrases = 0;
    bool stopped = false;
    std::string text;
    QString error;
  };
  // The worker lambda copies options and file, so editing the window during a run does not change
  // it. to_file is captured for the finishing call.
  const bool to_file = !file.empty();
  const bool started = job().Start<Outcome>(
      [options, file](StopFlag& stop, ui::Progress& progress) {
        Outcome outcome;
        Random random;
        random.SeedFromClock();
        auto report = [&progress](std::uint64_t n) {
          progress.SetCount(static_cast<std::int64_t>(n));
        };
        if (file.empty()) {
          CrossRun run = CrossCombine(
              options, random, stop,
              [&outcome](std::string_view piece) {
                outcome.text += piece;
                return true;
              },
              report);
          // Repeats are removed only after the whole text is collected. Example: a random run
          // giving "ab" twice keeps a single "ab" line.
          if (options.vertical == VerticalMode::kRandom) {
            outcome.text = RemoveEarlierRepeats(outcome.text);
          }
          outcome.phrases = run.phrases;
          outcome.stopped = run.stopped;
          return outcome;
        }
        // The unique_ptr closes the file on every return. "wb" writes the CR LF line ends
        // unchanged.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
            std::fopen(PathFromUtf8(file).c_str(), "wb"), &std::fclose);
        if (!out) {
          outcome.error = QStringLiteral("无法写入文件：") + ui::Q(file);
          return outcome;
        }
        bool failed = false;
        CrossRun run = CrossCombine(
            options, random, stop,
            [&](std::string_view piece) {
              // Each piece is converted to system code page bytes before writing. Returning false
              // after a short write makes CrossCombine end the run.
              const std::string bytes = ToAnsiBytes(piece);
              failed = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size();
              return !failed;
            },
            report);
        // fflush surfaces a failure of buffered bytes that fwrite accepted.
        if (std::fflush(out.get()) != 0) failed = true;
        if (failed) outcome.error = QStringLiteral("写入文件失败（磁盘已满？）：") + ui::Q(file);
        outcome.phrases = run.phrases;
        outcome.stopped = run.stopped;
        return outcome;
      },
      [this, to_file](Outcome outcome) {
        Finish(to_file, outcome.phrases, outcome.stopped, outcome.text, outcome.error);
      });
  // If the job does not start, the button keeps its start text.
  if (!started) return;
  start_->setText(ui::Q(kStop));
}

void CrossCombinerWindow::Finish(bool to_file, std::uint64_t phrases, bool stopped,
                                 const std::string& text, const QString& error) {
  start_->setText(ui::Q(kStart));
  // In memory mode no error is ever set; a stopped run still shows the phrases made so far.
  if (!to_file) {
    SetBoxText(result_, text);
    return;
  }
  if (!error.isEmpty()) {
    // The error message also reports how many phrases the run made before it ended.
    ui::Dialogs::Show(this, error + QStringLiteral("\n已写入 %1 条。").arg(phrases));
    return;
  }
  ui::Dialogs::Show(this, (stopped ? QStringLiteral("已停止，") : QStringLiteral("组合完毕，")) +
                              QStringLiteral("共写入 %1 条。").arg(phrases));
}

// --- The random merger ---

RandomMergerWindow::RandomMergerWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "词组随机合并器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QGridLayout(this);
  auto* list1 = ui::NamedListBox("编辑框列表1");
  auto* list2 = ui::NamedListBox("编辑框列表2");
  auto* result = ui::NamedTextBox("编辑框结果");
  auto* paste1 = ui::NamedButton("粘贴1", "粘贴");
  auto* paste2 = ui::NamedButton("粘贴2", "粘贴");
  auto head = [](const char* caption, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(caption)));
    row->addStretch(1);
    if (button) row->addWidget(button);
    return row;
  };
  root->addLayout(head("关键词列表1：", paste1), 0, 0);
  root->addLayout(head("关键词列表2：", paste2), 0, 1);
  auto* copy = ui::NamedButton("复制", "复制");
  root->addLayout(head("处理结果：", copy), 0, 2);
  root->addWidget(list1, 1, 0);
  root->addWidget(list2, 1, 1);
  // The result box spans rows 1 to 3, beside both button rows.
  root->addWidget(result, 1, 2, 3, 1);

  auto* merge_row = new QHBoxLayout;
  auto* words = ui::NamedEdit("编辑框词数", "2", 40);
  auto* joiner = ui::NamedEdit("编辑框合并符", ",", 40);
  auto* merge = ui::NamedButton("合并", "合并");
  merge_row->addWidget(new QLabel(QStringLiteral("每组词数：")));
  merge_row->addWidget(words);
  merge_row->addWidget(new QLabel(QStringLiteral("合并符：")));
  merge_row->addWidget(joiner);
  merge_row->addWidget(merge);
  merge_row->addStretch(1);
  root->addLayout(merge_row, 2, 0);
  auto* pair_row = new QHBoxLayout;
  // Both radios sit in the same parent, so they exclude each other; only `shuffled` is read when
  // pairing.
  auto* in_order = ui::NamedRadio("单选框顺序", "顺序");
  auto* shuffled = ui::NamedRadio("单选框随机", "随机");
  in_order->setChecked(true);
  auto* joiner2 = ui::NamedEdit("编辑框合并符2", ",", 40);
  auto* pair = ui::NamedButton("组合", "组合");
  pair_row->addWidget(in_order);
  pair_row->addWidget(shuffled);
  pair_row->addWidget(new QLabel(QStringLiteral("合并符：")));
  pair_row->addWidget(joiner2);
  pair_row->addWidget(pair);
  pair_row->addStretch(1);
  root->addLayout(pair_row, 2, 1);
  root->setRowStretch(1, 1);

  connect(paste1, &QPushButton::clicked, this, [list1] { PasteInto(list1); });
  connect(paste2, &QPushButton::clicked, this, [list2] { PasteInto(list2); });
  connect(copy, &QPushButton::clicked, this, [result] { CopyFrom(result); });
  // [=] copies the widget pointers into the lambda. Merging reads only the first list;
  // MergeRandomly expects at least 2 words per phrase.
  connect(merge, &QPushButton::clicked, this, [=] {
    Random random;
    random.SeedFromClock();
    SetBoxText(result, MergeRandomly(BoxText(list1), text_tools_ui::NumberIn(words, 2),
                                     ui::S(joiner->text()), random));
  });
  // Pairing walks every line of list 1; lines past the end of list 2 pair with an empty string.
  connect(pair, &QPushButton::clicked, this, [=] {
    Random random;
    random.SeedFromClock();
    SetBoxText(result, PairLines(BoxText(list1), BoxText(list2), ui::S(joiner2->text()),
                                 shuffled->isChecked(), random));
  });
  resize(820, 480);
}

}  // namespace brenvo

/*
 * Four search-based tool windows: a title collector, a description collector, a long-tail phrase
 * collector and an encyclopedia reader. On Start or Read each window copies its controls into
 * options or captured values and runs the matching job, and a second click while a job runs only
 * requests a stop. Results come back through events objects or lambdas that post to the window
 * thread with OnWindowThread. The long-tail window shares a LongTailControl with its run; the
 * pause button, Start and NoSuggestions write its paused flag. Each window binds its controls to
 * settings keys through binding().
 */
#include "collectors/ui/search_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "collectors/collect_log.h"
#include "collectors/encyclopedia.h"
#include "collectors/search_results.h"
#include "collectors/ui/window_support.h"
#include "core/file_io.h"
#include "core/number_text.h"
#include "encoding/text_encoding.h"
#include "generation/output_targets.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

using collect_ui::HelpButton;
using collect_ui::OnWindowThread;
using ui::BoxText;
using ui::Q;
using ui::S;

// Default text for the keyword box in both the title and the description window.
constexpr std::string_view kDefaultKeyword = "site:zhidao.baidu.com 减肥";
const QString kIdle = QStringLiteral("开始采集");
const QString kStopping = QStringLiteral("正在停止..");

// Used for every numeric box. The text goes through LeadingNumber, which decides what text that
// does not start with digits yields.
std::int64_t Number(const QLineEdit* box) { return LeadingNumber(S(box->text())); }

QLabel* Label(std::string_view text) { return new QLabel(Q(text)); }

// The run's events on the window's thread: status into the main window, text into a box.
class WindowSearchEvents : public SearchRunEvents {
 public:
  // The status sink is a function so each window chooses where status goes; both windows pass a
  // lambda that calls ShowStatus.
  WindowSearchEvents(ui::ToolWindow* window, std::function<void(const QString&)> status,
                     QPlainTextEdit* results)
      : window_(window), status_(std::move(status)), results_(results) {}
  void Status(std::string_view text) override {
    OnWindowThread(window_, [status = status_, text = Q(text)] { status(text); });
  }
  void Append(std::string_view text) override {
    // The description window passes a null results box, so its appended text is dropped and only
    // status is shown.
    if (results_ == nullptr) return;
    OnWindowThread(window_, [box = results_, text = Q(text)] {
      box->moveCursor(QTextCursor::End);
      box->insertPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
  }

 private:
  ui::ToolWindow* window_;
  std::function<void(const QString&)> status_;
  QPlainTextEdit* results_;
};

}  // namespace

// --- Title collector ---

TitleCollectorWindow::TitleCollectorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "百度标题采集器", owner) {
  setWindowTitle(kTitle);
  keyword_ = ui::NamedEdit("编辑框关键词", kDefaultKeyword);
  pattern_ = ui::NamedEdit("编辑框替换掉", "(.*?-.*?-.*?)(Ｍ|m).*");
  replacement_ = ui::NamedEdit("编辑框替换成", "$1$2");
  first_ = ui::NamedEdit("编辑框开始", "1", 50);
  last_ = ui::NamedEdit("编辑框结束", "3", 50);
  delay1_ = ui::NamedEdit("编辑框延时1", "1", 40);
  delay2_ = ui::NamedEdit("编辑框延时2", "2", 40);
  start_ = ui::NamedButton("按钮开始", "开始采集");
  // A right click saves the results box, as the tooltip says.
  start_->setContextMenuPolicy(Qt::CustomContextMenu);
  start_->setToolTip(QStringLiteral("右击保存结果"));
  results_ = ui::NamedTextBox("编辑框结果");
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label("关键词："), 0, 0);
  grid->addWidget(keyword_, 0, 1, 1, 5);
  grid->addWidget(Label("替换掉："), 1, 0);
  grid->addWidget(pattern_, 1, 1, 1, 2);
  grid->addWidget(Label("替换成："), 1, 3);
  grid->addWidget(replacement_, 1, 4, 1, 2);
  auto* row = new QHBoxLayout;
  row->addWidget(Label("页数：从"));
  row->addWidget(first_);
  row->addWidget(Label("到"));
  row->addWidget(last_);
  row->addWidget(Label("  每页延时"));
  row->addWidget(delay1_);
  row->addWidget(Label("到"));
  row->addWidget(delay2_);
  row->addWidget(Label("秒"));
  row->addStretch(1);
  row->addWidget(HelpButton("按钮不懂就点", "不懂就点",
                            QStringLiteral("延时的单位是秒，每采集一页等待一个随机的时间。\n"
                                           "替换掉一栏是正则表达式，多个表达式以“|”隔开。\n"
                                           "采集完后右击“开始采集”按钮可以把结果保存为文本文件。"),
                            this));
  row->addWidget(start_);
  grid->addLayout(row, 2, 0, 1, 6);
  grid->addWidget(results_, 3, 0, 1, 6);
  grid->setRowStretch(3, 1);
  connect(start_, &QPushButton::clicked, this, &TitleCollectorWindow::Start);
  connect(start_, &QPushButton::customContextMenuRequested, this,
          &TitleCollectorWindow::SaveResults);
  binding()
      .Text("关键词", keyword_)
      .Text("欲替换", pattern_)
      .Text("替换成", replacement_)
      .Text("开始", first_)
      .Text("结束", last_)
      .Text("延时1", delay1_)
      .Text("延时2", delay2_);
  resize(640, 480);
}

TitleCollectorWindow::~TitleCollectorWindow() { StopJobs(); }

void TitleCollectorWindow::Start() {
  // A second click while running only requests a stop. The finish callback restores the idle
  // caption and shows the summary.
  if (job().IsRunning()) {
    start_->setText(kStopping);
    job().RequestStop();
    return;
  }
  TitleRunOptions options;
  options.search_base = collect_ui::ServicesOf(context()).search;
  options.keyword = S(keyword_->text());
  options.filter_pattern = S(pattern_->text());
  options.filter_replacement = S(replacement_->text());
  options.first_page = Number(first_);
  options.last_page = Number(last_);
  options.pacing.delay_from = Number(delay1_);
  options.pacing.delay_to = Number(delay2_);
  start_->setText(QStringLiteral("停止采集"));
  // Results are cleared at each new start, not when a run stops, so the last results stay
  // available for SaveResults.
  results_->clear();
  auto events = std::make_shared<WindowSearchEvents>(
      this, [this](const QString& text) { ShowStatus(text); }, results_);
  job().Start<TitleRunSummary>(
      [options, events](StopFlag& stop, ui::Progress&) {
        return RunTitleCollector(options, stop, *events);
      },
      [this](TitleRunSummary summary) {
        start_->setText(kIdle);
        ShowStatus(Q(TitleRunMessage(summary)));
      });
}

void TitleCollectorWindow::SaveResults() {
  const QString path = ui::Dialogs::SaveFile(this, QStringLiteral("保存采集结果"), {},
                                             QStringLiteral("txt文件 (*.txt);;全部文件 (*)"));
  if (path.isEmpty()) return;
  QString file = path;
  // A name without any dot gets ".txt". The box text is written as ANSI bytes, and the dialog
  // shows only whether the write succeeded.
  if (!file.contains(QLatin1Char('.'))) file += QStringLiteral(".txt");
  const bool saved = WriteWholeFile(PathFromUtf8(S(file)), ToAnsiBytes(BoxText(results_)), false) ==
                     FileWriteResult::kWritten;
  ui::Dialogs::Show(this, saved ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
}

// --- Description collector ---

DescriptionCollectorWindow::DescriptionCollectorWindow(const ui::ProgramContext& context,
                                                       QWidget* owner)
    : ToolWindow(context, "百度描述采集器", owner) {
  setWindowTitle(kTitle);
  keyword_ = ui::NamedEdit("编辑框关键词", kDefaultKeyword);
  pattern_ = ui::NamedListBox("编辑框替换掉", "这是匹配表达式\n不需要过滤的话不用理");
  replacement_ = ui::NamedEdit("编辑框替换成", "这是替换表达式");
  articles_ = ui::NamedEdit("编辑框采集篇数", "3", 50);
  pages_ = ui::NamedEdit("编辑框每篇页数", "3", 50);
  // Start resolves this text with NativePathText and UserHomeText.
  directory_ = ui::NamedEdit("编辑框保存目录", "~/描述采集文章目录");
  joiner_ = ui::NamedTextBox("编辑框块连接符", "<br>\n");
  delay1_ = ui::NamedEdit("编辑框延时1", "1", 40);
  delay2_ = ui::NamedEdit("编辑框延时2", "2", 40);
  titles_ = ui::NamedCheck("包括标题", "包括标题");
  start_ = ui::NamedButton("按钮开始", "开始采集");
  QPushButton* browse = ui::NamedButton("按钮目录", "..");
  pattern_->setMaximumHeight(60);
  joiner_->setMaximumHeight(50);
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label("关键词："), 0, 0);
  grid->addWidget(keyword_, 0, 1, 1, 3);
  grid->addWidget(Label("替换掉："), 1, 0, Qt::AlignTop);
  grid->addWidget(pattern_, 1, 1, 1, 3);
  grid->addWidget(Label("替换成："), 2, 0);
  grid->addWidget(replacement_, 2, 1, 1, 3);
  grid->addWidget(Label("保存目录："), 3, 0);
  grid->addWidget(directory_, 3, 1, 1, 2);
  grid->addWidget(browse, 3, 3);
  grid->addWidget(Label("块连接符："), 4, 0, Qt::AlignTop);
  grid->addWidget(joiner_, 4, 1, 1, 3);
  auto* row = new QHBoxLayout;
  row->addWidget(Label("采集篇数"));
  row->addWidget(articles_);
  row->addWidget(Label("每篇页数"));
  row->addWidget(pages_);
  row->addWidget(Label("每页延时"));
  row->addWidget(delay1_);
  row->addWidget(Label("到"));
  row->addWidget(delay2_);
  row->addWidget(Label("秒"));
  row->addWidget(titles_);
  row->addStretch(1);
  grid->addLayout(row, 5, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(HelpButton(
      "按钮不懂就要问", "不懂就要问！",
      QStringLiteral("搜索结果的每一页有十个结果块，每块有标题、描述和网址。\n"
                     "一篇文章由它的各页的描述连接而成（每篇三页就是三十段描述）。\n"
                     "块连接符放在每段描述之后；勾选“包括标题”时每段描述之前加上它的标题。"),
      this));
  buttons->addStretch(1);
  buttons->addWidget(start_);
  grid->addLayout(buttons, 6, 0, 1, 4);
  grid->setRowStretch(7, 1);
  connect(start_, &QPushButton::clicked, this, &DescriptionCollectorWindow::Start);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString folder =
        ui::Dialogs::ChooseFolder(this, QStringLiteral("选择一个保存目录："), directory_->text());
    if (!folder.isEmpty()) directory_->setText(folder);
  });
  binding()
      .Text("关键词", keyword_)
      .Text("欲替换", pattern_)
      .Text("替换成", replacement_)
      .Text("采集篇数", articles_)
      .Text("每篇页数", pages_)
      .Text("保存目录", directory_)
      .Text("块连接符", joiner_)
      .Text("延时1", delay1_)
      .Text("延时2", delay2_)
      .Check(titles_);
  resize(600, 420);
}

DescriptionCollectorWindow::~DescriptionCollectorWindow() { StopJobs(); }

void DescriptionCollectorWindow::Start() {
  if (job().IsRunning()) {
    start_->setText(kStopping);
    job().RequestStop();
    return;
  }
  DescriptionRunOptions options;
  options.search_base = collect_ui::ServicesOf(context()).search;
  options.keyword = S(keyword_->text());
  options.filter_pattern = BoxText(pattern_);
  options.filter_replacement = S(replacement_->text());
  options.articles = Number(articles_);
  options.pages_per_article = Number(pages_);
  std::string directory = S(directory_->text());
  // Removes only one trailing backslash, for example "D:\out\" becomes "D:\out"; a second one
  // would stay.
  if (directory.ends_with('\\')) directory.pop_back();
  options.directory = PathFromUtf8(NativePathText(directory, UserHomeText()));
  options.joiner = BoxText(joiner_);
  options.include_titles = titles_->isChecked();
  options.pacing.delay_from = Number(delay1_);
  options.pacing.delay_to = Number(delay2_);
  start_->setText(QStringLiteral("停止"));
  // No results box is given, so this run reports only through status and its summary.
  auto events = std::make_shared<WindowSearchEvents>(
      this, [this](const QString& text) { ShowStatus(text); }, nullptr);
  job().Start<DescriptionRunSummary>(
      [options, events](StopFlag& stop, ui::Progress&) {
        return RunDescriptionCollector(options, stop, *events);
      },
      [this](DescriptionRunSummary summary) {
        start_->setText(kIdle);
        ShowStatus(Q(DescriptionRunMessage(summary)));
        // A write failure is shown in a dialog after the summary status.
        if (!summary.write_failure.empty()) {
          ui::Dialogs::Show(
              this, QStringLiteral("文章文件写入失败，采集已停止：\n") + Q(summary.write_failure));
        }
      });
}

// --- Long-tail word collector ---

namespace {

// Bridges the long-tail run to the window: log lines go to the window's Log, each accepted phrase
// becomes one line in the results box, and NoSuggestions shows a dialog.
class WindowLongTailEvents : public LongTailEvents {
 public:
  WindowLongTailEvents(LongTailWindow* window, QPlainTextEdit* results,
                       std::function<void(std::string)> log, LongTailControl* control)
      : window_(window), results_(results), log_(std::move(log)), control_(control) {}
  void Log(std::string_view message) override {
    OnWindowThread(window_, [log = log_, message = std::string(message)] { log(message); });
  }
  void Accepted(std::string_view phrase) override {
    OnWindowThread(window_, [box = results_, text = Q(phrase)] { box->appendPlainText(text); });
  }
  void NoSuggestions(std::string_view message) override {
    // control->paused is cleared only after the dialog call returns.
    OnWindowThread(window_, [window = window_, control = control_, text = Q(message)] {
      ui::Dialogs::Show(window, text);
      control->paused.store(false);
    });
  }

 private:
  LongTailWindow* window_;
  QPlainTextEdit* results_;
  std::function<void(std::string)> log_;
  LongTailControl* control_;
};

}  // namespace

LongTailWindow::LongTailWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "长尾词语采集器", owner) {
  setWindowTitle(kTitle);
  constexpr std::string_view kListHint = "可用 | 分隔多个词，支持通配 * ?";
  must_ = ui::NamedCheck("必须包含", "必须包含");
  must_list_ = ui::NamedEdit("编辑框必须包含", kListHint);
  must_not_ = ui::NamedCheck("不能包含", "不能包含");
  must_not_list_ = ui::NamedEdit("编辑框不能包含", kListHint);
  layers_ = ui::NamedEdit("编辑框层次", "5", 50);
  limit_ = ui::NamedEdit("编辑框上限", "1000", 70);
  engine_ = ui::Named(new QComboBox, "组合框引擎");
  engine_->addItems({QStringLiteral("百度"), QStringLiteral("淘宝"), QStringLiteral("百度和淘宝"),
                     QStringLiteral("百度或淘宝")});
  hold_seed_ = ui::NamedCheck("结果必含关键词", "结果必含关键词");
  split_ = ui::NamedCheck("智能拆分字匹配", "智能拆分字匹配");
  quiet_ = ui::NamedCheck("获取为0时不提示", "获取为0时不提示");
  fast_ = ui::NamedCheck("高速筛选", "高速筛选");
  delay_ = ui::NamedCheck("每次搜索延时", "每次搜索延时");
  delay_min_ = ui::NamedEdit("编辑框最小值", "1500", 60);
  delay_max_ = ui::NamedEdit("编辑框最大值", "1600", 60);
  seeds_ = ui::NamedListBox("编辑框关键词", "女装\n女鞋\n男装\n减肥\n丰胸");
  results_ = ui::NamedTextBox("编辑框结果");
  log_ = ui::NamedTextBox("编辑框日志");
  log_->setReadOnly(true);
  start_ = ui::NamedButton("按钮采集", "采集");
  pause_ = ui::NamedButton("按钮暂停", "暂停");
  // Enabled only while a run is going: Start enables it and the finish callback disables it.
  pause_->setEnabled(false);
  QPushButton* more = ui::NamedButton("按钮加", "+");
  QPushButton* less = ui::NamedButton("按钮减", "-");
  more->setFixedWidth(24);
  less->setFixedWidth(24);
  QPushButton* clear = ui::NamedButton("按钮清空", "清空");
  QPushButton* copy = ui::CopyButton("按钮复制", results_);

  auto* grid = new QGridLayout(this);
  grid->addWidget(must_, 0, 0);
  grid->addWidget(must_list_, 0, 1, 1, 3);
  grid->addWidget(
      HelpButton(
          "按钮帮助2", "?",
          QStringLiteral("多个词以“|”隔开，* 代表任意多个字符，? 代表它前面的字可有可无。\n"
                         "层次：从关键词搜到的词是第一层，再用这些词去搜就是第二层，依此类推。"),
          this),
      0, 4);
  grid->addWidget(must_not_, 1, 0);
  grid->addWidget(must_not_list_, 1, 1, 1, 3);
  auto* numbers = new QHBoxLayout;
  numbers->addWidget(Label("层次"));
  numbers->addWidget(layers_);
  numbers->addWidget(Label("上限"));
  numbers->addWidget(limit_);
  numbers->addWidget(more);
  numbers->addWidget(less);
  numbers->addWidget(Label("引擎"));
  numbers->addWidget(engine_);
  numbers->addStretch(1);
  grid->addLayout(numbers, 2, 0, 1, 5);
  auto* checks = new QHBoxLayout;
  checks->addWidget(hold_seed_);
  checks->addWidget(split_);
  checks->addWidget(
      HelpButton("按钮帮助1", "?",
                 QStringLiteral("结果必含关键词：只收下包含所搜关键词的词语。\n"
                                "智能拆分字匹配：只要包含关键词中的任何一个字就收下。"),
                 this));
  checks->addWidget(quiet_);
  checks->addWidget(fast_);
  checks->addStretch(1);
  grid->addLayout(checks, 3, 0, 1, 5);
  auto* pacing = new QHBoxLayout;
  pacing->addWidget(delay_);
  pacing->addWidget(delay_min_);
  pacing->addWidget(Label("到"));
  pacing->addWidget(delay_max_);
  pacing->addWidget(Label("毫秒"));
  pacing->addWidget(
      HelpButton("按钮帮助3", "?",
                 QStringLiteral("搜索引擎会禁止过于频繁的访问，建议使用随机的搜索延时。"), this));
  pacing->addStretch(1);
  pacing->addWidget(start_);
  pacing->addWidget(pause_);
  grid->addLayout(pacing, 4, 0, 1, 5);
  grid->addWidget(Label("关键词（每行一个）："), 5, 0, 1, 2);
  grid->addWidget(Label("结果："), 5, 2, 1, 3);
  grid->addWidget(seeds_, 6, 0, 1, 2);
  grid->addWidget(results_, 6, 2, 1, 3);
  auto* result_buttons = new QHBoxLayout;
  result_buttons->addStretch(1);
  result_buttons->addWidget(clear);
  result_buttons->addWidget(copy);
  grid->addLayout(result_buttons, 7, 2, 1, 3);
  grid->addWidget(log_, 8, 0, 1, 5);
  grid->setRowStretch(6, 3);
  grid->setRowStretch(8, 1);

  connect(start_, &QPushButton::clicked, this, &LongTailWindow::Start);
  connect(pause_, &QPushButton::clicked, this, &LongTailWindow::TogglePause);
  connect(clear, &QPushButton::clicked, results_, &QPlainTextEdit::clear);
  // The plus and minus buttons change the limit in steps of 100, and minus never goes below 0. For
  // example, 50 minus gives 0.
  connect(more, &QPushButton::clicked, this,
          [this] { limit_->setText(QString::number(Number(limit_) + 100)); });
  connect(less, &QPushButton::clicked, this, [this] {
    limit_->setText(QString::number(std::max<std::int64_t>(0, Number(limit_) - 100)));
  });
  // split_ is usable only while hold_seed_ is checked.
  connect(hold_seed_, &QCheckBox::toggled, split_, &QCheckBox::setEnabled);

  binding()
      .Value(
          "必须包含", [this] { return std::string(BoolSettingText(must_->isChecked())); },
          [this](const std::string& v) { must_->setChecked(v == "真"); })
      .Value(
          "不能包含", [this] { return std::string(BoolSettingText(must_not_->isChecked())); },
          [this](const std::string& v) { must_not_->setChecked(v == "真"); })
      .Text("必须包含的", must_list_)
      .Text("不能包含的", must_not_list_)
      .Text("层次", layers_)
      .Text("上限", limit_)
      .Index("引擎", engine_)
      .Value(
          "必含", [this] { return std::string(BoolSettingText(hold_seed_->isChecked())); },
          [this](const std::string& v) { hold_seed_->setChecked(v == "真"); })
      .Value(
          "智能拆分", [this] { return std::string(BoolSettingText(split_->isChecked())); },
          [this](const std::string& v) { split_->setChecked(v == "真"); })
      .Value(
          "不提示", [this] { return std::string(BoolSettingText(quiet_->isChecked())); },
          [this](const std::string& v) { quiet_->setChecked(v == "真"); })
      .Text("关键词", seeds_)
      .Value(
          "延时", [this] { return std::string(BoolSettingText(delay_->isChecked())); },
          [this](const std::string& v) { delay_->setChecked(v == "真"); })
      .Text("最小值", delay_min_)
      .Text("最大值", delay_max_);
  resize(620, 640);
}

LongTailWindow::~LongTailWindow() { StopJobs(); }

// toggled fires only when the state changes, so restoring an unchecked hold_seed_ would leave
// split_ enabled. This call applies the rule once after restore.
void LongTailWindow::AfterRestore() { split_->setEnabled(hold_seed_->isChecked()); }

void LongTailWindow::closeEvent(QCloseEvent* event) {
  if (job().IsRunning()) {
    // The run goes on in the background; the window comes back from its menu item.
    Save();
    hide();
    event->ignore();
    return;
  }
  ToolWindow::closeEvent(event);
}

// Same pattern as the log window's Append: moves to the end, inserts the stamped line with "\r\n"
// turned into "\n", and moves to the end again so the newest line stays in view.
void LongTailWindow::Log(std::string_view message) {
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(
      Q(LogLineNow(message)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  log_->moveCursor(QTextCursor::End);
}

void LongTailWindow::TogglePause() {
  // The pause state is read from the caption: "暂停" means running, so this click pauses. Start and
  // the finish callback reset the caption to "暂停" while also clearing or ending the run, which
  // keeps the caption and the flag in step.
  const bool pausing = pause_->text() == QStringLiteral("暂停");
  pause_->setText(pausing ? QStringLiteral("继续") : QStringLiteral("暂停"));
  control_.paused.store(pausing);
  Log(pausing ? "暂停获取" : "继续获取");
}

void LongTailWindow::Start() {
  if (job().IsRunning()) {
    // A second click requests a stop and also clears paused.
    job().RequestStop();
    control_.paused.store(false);
    return;
  }
  log_->clear();
  const WebServices services = collect_ui::ServicesOf(context());
  LongTailOptions options;
  options.search_base = services.search;
  options.shopping_base = services.shopping;
  // One seed per line, trimmed, with blank lines dropped. For example " 女装 \n\n女鞋" gives two
  // seeds.
  for (const QString& line : seeds_->toPlainText().split(QLatin1Char('\n'))) {
    const QString seed = line.trimmed();
    if (!seed.isEmpty()) options.seeds.push_back(S(seed));
  }
  options.layers = Number(layers_);
  options.limit = Number(limit_);
  // The index is clamped to 0 when nothing is selected (-1) and cast to SuggestionEngine in list
  // order.
  options.engine = static_cast<SuggestionEngine>(std::max(0, engine_->currentIndex()));
  options.must_contain = must_->isChecked();
  options.must_contain_list = S(must_list_->text());
  options.must_not_contain = must_not_->isChecked();
  options.must_not_contain_list = S(must_not_list_->text());
  options.must_hold_seed = hold_seed_->isChecked();
  options.split_seed = split_->isChecked();
  options.quiet_on_zero = quiet_->isChecked();
  options.fast_filter = fast_->isChecked();
  options.delay = delay_->isChecked();
  options.delay_min_ms = Number(delay_min_);
  options.delay_max_ms = Number(delay_max_);
  control_.paused.store(false);
  start_->setText(QStringLiteral("停止"));
  pause_->setEnabled(true);
  pause_->setText(QStringLiteral("暂停"));
  WebSession* session = &collect_ui::SessionOf(context(), own_session_);
  auto events = std::make_shared<WindowLongTailEvents>(
      this, results_, [this](std::string message) { Log(message); }, &control_);
  // Points at the member, so the run and the window share the paused flag; the destructor's
  // StopJobs stops the run before the flag goes away.
  LongTailControl* control = &control_;
  job().Start<LongTailSummary>(
      [options, session, events, control](StopFlag& stop, ui::Progress&) {
        return RunLongTailCollector(options, *session, stop, *control, *events);
      },
      [this](LongTailSummary summary) {
        start_->setText(QStringLiteral("采集"));
        pause_->setText(QStringLiteral("暂停"));
        pause_->setEnabled(false);
        // Status is set only when some requests failed, and it shows their count and the failure
        // text.
        if (summary.failed_requests > 0) {
          ShowStatus(QStringLiteral("%1 次搜索未能读取：%2")
                         .arg(summary.failed_requests)
                         .arg(Q(summary.failure)));
        }
      });
}

// --- Encyclopedia reader ---

EncyclopediaWindow::EncyclopediaWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "百度百科获取器", owner) {
  setWindowTitle(kTitle);
  keyword_ = ui::NamedEdit("编辑框关键词");
  kind_ = ui::Named(new QComboBox, "组合框类型");
  kind_->addItems({QStringLiteral("旧版百科"), QStringLiteral("实时百科")});
  read_ = ui::NamedButton("按钮读取", "读取");
  results_ = ui::NamedTextBox("编辑框结果");
  // A flat button that acts as the keyword caption; clicking it pastes the clipboard into the
  // keyword box.
  QPushButton* paste = ui::NamedButton("关键词：", "关键词：");
  paste->setFlat(true);
  paste->setToolTip(QStringLiteral("单击粘贴"));
  QPushButton* copy = ui::CopyButton("复制↓", results_);
  // Sets the caption again after CopyButton creates the button.
  copy->setText(QStringLiteral("复制↓"));
  auto* root = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(paste);
  row->addWidget(keyword_, 1);
  row->addWidget(kind_);
  row->addWidget(read_);
  row->addWidget(copy);
  root->addLayout(row);
  root->addWidget(results_, 1);
  connect(paste, &QPushButton::clicked, this,
          [this] { keyword_->setText(QGuiApplication::clipboard()->text()); });
  connect(read_, &QPushButton::clicked, this, &EncyclopediaWindow::Read);
  binding().Index("百科类型", kind_);
  resize(600, 460);
}

EncyclopediaWindow::~EncyclopediaWindow() { StopJobs(); }

void EncyclopediaWindow::Read() {
  // Reads are ignored while one is running, and the read button stays disabled until the finish
  // callback.
  if (job().IsRunning()) return;
  results_->clear();
  const std::vector<std::string> keywords = EncyclopediaKeywords(S(keyword_->text()));
  const std::string base = collect_ui::ServicesOf(context()).encyclopedia;
  // Clamped to 0 when no kind is selected, then cast to EncyclopediaKind in list order.
  const auto kind = static_cast<EncyclopediaKind>(std::max(0, kind_->currentIndex()));
  WebSession* session = &collect_ui::SessionOf(context(), own_session_);
  read_->setEnabled(false);
  job().Start<std::string>(
      [this, keywords, base, kind, session](StopFlag& stop, ui::Progress&) {
        std::string all;
        for (const std::string& keyword : keywords) {
          // Stop is checked before each keyword, so a stop request ends the loop after the current
          // entry has been read.
          if (stop.IsSet()) break;
          OnWindowThread(this, [this, keyword] {
            ShowStatus(QStringLiteral("正在获取百科信息 >>> ") + Q(keyword));
          });
          // Each entry is followed by "\r\n", and the posted copy turns that into "\n" for the
          // box. Status and text reach the widgets only through OnWindowThread.
          std::string text = ReadEncyclopediaEntry(*session, base, keyword, kind, &stop) + "\r\n";
          OnWindowThread(this, [box = results_, text] {
            box->moveCursor(QTextCursor::End);
            box->insertPlainText(Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
          });
          all += text;
        }
        return all;
      },
      [this](std::string) {
        read_->setEnabled(true);
        ShowStatus(QStringLiteral("获取完成"));
      });
}

}  // namespace brenvo

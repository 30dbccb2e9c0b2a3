/*
 * Builds three Qt windows: a rule editor that drives an article collection run, a log window that
 * shows that run's progress, and a page source viewer used to find marker text in pages. The
 * collector window copies every control into a CollectRule with RuleFromControls and back with
 * ShowRule, and its settings binding goes through both for each CollectRuleFields entry. Start
 * copies the rule into ArticleRunOptions and runs RunArticleCollector as a job. A
 * WindowArticleEvents object posts log lines and stored counts back onto the window thread, and
 * the finish callback restores the captions and shows the summary. While a run is going the
 * collector hides instead of closing, and the log window refuses to close until the collector
 * clears its running flag.
 */
#include "collectors/ui/article_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "collectors/article_collector.h"
#include "collectors/collect_log.h"
#include "collectors/ui/window_support.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "generation/output_targets.h"
#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/tool_window.h"
#include "ui/widgets.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

using collect_ui::HelpButton;
using collect_ui::OnWindowThread;
using ui::BoxText;
using ui::Q;
using ui::S;
using ui::SetBoxText;

// Start button captions for its three states. Start sets the running caption on launch and the
// stopping caption on a second click; the finish callback puts the idle caption back.
const QString kStartCaption = QStringLiteral("开始采集");
const QString kRunningCaption = QStringLiteral("停止采集");
const QString kStoppingCaption = QStringLiteral("停止中..");
// Dialog filter shared by Export and Import.
const QString kRuleFilter = QStringLiteral("配置文件 (*.ini)");

// The label is created without a parent; the layout it is added to gives it one.
QLabel* Label(std::string_view text) { return new QLabel(Q(text)); }

// Used by both the collector and the viewer. Item order matters because the current index is what
// gets stored: it becomes rule.charset in the collector and the code passed to RequestText in the
// viewer.
QComboBox* CharsetBox() {
  auto* box = ui::Named(new QComboBox, "组合框编码");
  box->addItems(
      {QStringLiteral("自动识别编码"), QStringLiteral("Ansi编码"), QStringLiteral("Utf8编码")});
  return box;
}

// Adds ".ini" only when the path has no dot anywhere, folders included. For example "rules"
// becomes "rules.ini", while "my.rules" and "cfg.v2/rules" are kept unchanged.
QString WithIniExtension(QString path) {
  if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".ini");
  return path;
}

// Forwards run callbacks to widgets through OnWindowThread. Each callback copies its string_view
// into an owned string, because the posted lambda may run after the call has returned and the
// viewed text is gone.
class WindowArticleEvents : public ArticleRunEvents {
 public:
  WindowArticleEvents(QWidget* window, CollectLogWindow* log) : window_(window), log_(log) {}
  void Log(std::string_view message) override {
    OnWindowThread(log_, [log = log_, message = std::string(message)] { log->Append(message); });
  }
  // The title text is built before posting. For example, count 12 and title "X" give "已采集 12【X】".
  // Start's finish callback sets the window title back afterwards.
  void Stored(std::int64_t count, std::string_view title) override {
    OnWindowThread(window_, [window = window_,
                             text = QStringLiteral("已采集 %1【%2】").arg(count).arg(Q(title))] {
      window->setWindowTitle(text);
    });
  }

 private:
  // Not owned here. Start passes the collector window itself and its log window.
  QWidget* window_;
  CollectLogWindow* log_;
};

}  // namespace

// --- Log window ---

CollectLogWindow::CollectLogWindow(QWidget* owner) : QWidget(owner, ui::OwnedWindowFlags()) {
  setObjectName(QStringLiteral("采集日志"));
  setWindowTitle(kTitle);
  log_ = ui::NamedTextBox("编辑框日志");
  log_->setReadOnly(true);
  auto* root = new QVBoxLayout(this);
  root->addWidget(log_);
  resize(520, 420);
}

// Moves the cursor to the end before inserting, so the line lands at the bottom even if the user
// clicked elsewhere in the text. Moving it again afterwards keeps the newest line in view.
// LogLineNow builds the line, and "\r\n" is turned into "\n" before insertion.
void CollectLogWindow::Append(std::string_view message) {
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(
      Q(LogLineNow(message)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  log_->moveCursor(QTextCursor::End);
}

// Close requests are ignored while running_ is set. The collector's Start sets the flag and its
// finish callback clears it.
void CollectLogWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// --- Directed article collector ---

ArticleCollectorWindow::ArticleCollectorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, std::string(kCollectRuleSection), owner) {
  setWindowTitle(kTitle);
  // Child of this window, created once and reused for every run. Start shows it and sets its
  // running flag.
  log_window_ = new CollectLogWindow(this);
  // The defaults seed only some of the fields; the article, URL, title, body and save path boxes
  // start empty.
  const CollectRule defaults = DefaultCollectRule();
  counter_ = ui::NamedRadio("单选框递进", "递进");
  fixed_ = ui::NamedRadio("单选框固定", "固定");
  prefix_ = ui::NamedEdit("编辑框前缀", defaults.prefix);
  first_ = ui::NamedEdit("编辑框数1", defaults.first, 50);
  last_ = ui::NamedEdit("编辑框数2", defaults.last, 50);
  suffix_ = ui::NamedEdit("编辑框后缀", defaults.suffix, 70);
  fixed_list_ = ui::NamedListBox("编辑框固定");
  SetBoxText(fixed_list_, defaults.fixed);
  fixed_list_->setMaximumHeight(70);
  list_start_ = ui::NamedEdit("编辑框列表开始", defaults.list_start);
  list_end_ = ui::NamedEdit("编辑框列表结束", defaults.list_end);
  article_start_ = ui::NamedEdit("编辑框文章开始");
  article_end_ = ui::NamedEdit("编辑框文章结束");
  url_prefix_ = ui::NamedEdit("编辑框URL前缀");
  url_suffix_ = ui::NamedEdit("编辑框URL后缀");
  title_start_ = ui::NamedEdit("编辑框标题开始");
  title_end_ = ui::NamedEdit("编辑框标题结束");
  body_start_ = ui::NamedEdit("编辑框正文开始");
  body_end_ = ui::NamedEdit("编辑框正文结束");
  remove_tags_ = ui::NamedCheck("选择框删除标签", "删除网页标签(纯文本)");
  remove_texts_ = ui::NamedCheck("选择框删除字符", "删除以下字符↓");
  removed_texts_ = ui::NamedEdit("编辑框删除的字符", defaults.removed_texts);
  save_path_ = ui::NamedEdit("编辑框保存路径");
  // Starts disabled. SavePathChanged enables it only when the save path maps to kAccess output,
  // and Start reads it as options.new_database only while it is enabled and checked.
  access_ = ui::NamedCheck("选择框采集Access", "采集到Access库");
  access_->setEnabled(false);
  access_->setToolTip(QStringLiteral("勾选时新建空的数据库替换原有文件；不勾选时添加到原有数据库"));
  limit_ = ui::NamedEdit("编辑框上限", defaults.limit, 60);
  random_pause_ = ui::NamedCheck("选择框随机间隔", "每次间隔：");
  pause_from_ = ui::NamedEdit("编辑框间隔1", defaults.pause_from, 60);
  pause_to_ = ui::NamedEdit("编辑框间隔2", defaults.pause_to, 60);
  charset_ = CharsetBox();
  start_ = ui::NamedButton("按钮开始", "开始采集");
  QPushButton* browse = ui::NamedButton("按钮浏览", "..");
  QPushButton* background = ui::NamedButton("按钮后台运行", "后台运行");
  QPushButton* export_rule = ui::NamedButton("按钮导出配置", "导出配置");
  QPushButton* import_rule = ui::NamedButton("按钮导入配置", "导入配置");
  // Styled to look like a link. A left click opens the page source viewer, and a right click,
  // delivered as a custom context menu request, runs ReadSourceToFile.
  QPushButton* source_link = ui::NamedButton("读网页代码", "读网页代码(右击记事本中查看)");
  source_link->setFlat(true);
  source_link->setCursor(Qt::PointingHandCursor);
  source_link->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
  source_link->setContextMenuPolicy(Qt::CustomContextMenu);
  counter_->setChecked(true);

  // A four-column grid: caption, start field, "到", end field. Columns 1 and 3 stretch, and the
  // pair lambda below fills one such row and advances row.
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto* step1 = new QHBoxLayout;
  step1->addWidget(Label("1. 列表页："));
  step1->addWidget(counter_);
  step1->addWidget(prefix_, 1);
  step1->addWidget(first_);
  step1->addWidget(Label("到"));
  step1->addWidget(last_);
  step1->addWidget(suffix_);
  grid->addLayout(step1, row++, 0, 1, 4);
  grid->addWidget(fixed_, row, 0, Qt::AlignTop);
  grid->addWidget(fixed_list_, row++, 1, 1, 3);
  auto pair = [&](std::string_view caption, QLineEdit* a, QLineEdit* b) {
    grid->addWidget(Label(caption), row, 0);
    grid->addWidget(a, row, 1);
    grid->addWidget(Label("到"), row, 2);
    grid->addWidget(b, row++, 3);
  };
  pair("2. 列表开始：", list_start_, list_end_);
  pair("3. 文章链接开始：", article_start_, article_end_);
  pair("    URL前缀：", url_prefix_, url_suffix_);
  pair("4. 标题开始：", title_start_, title_end_);
  pair("5. 正文开始：", body_start_, body_end_);
  auto* filter = new QHBoxLayout;
  filter->addWidget(remove_tags_);
  filter->addWidget(remove_texts_);
  filter->addWidget(HelpButton(
      "按钮帮助字符", "?",
      QStringLiteral("以|隔开多组要被清除的字符，清除|本身，请输入||（即两个|）"), this));
  filter->addStretch(1);
  filter->addWidget(source_link);
  grid->addLayout(filter, row++, 0, 1, 4);
  grid->addWidget(removed_texts_, row++, 0, 1, 4);
  auto* output = new QHBoxLayout;
  output->addWidget(Label("保存路径："));
  output->addWidget(save_path_, 1);
  output->addWidget(browse);
  output->addWidget(access_);
  grid->addLayout(output, row++, 0, 1, 4);
  auto* pacing = new QHBoxLayout;
  pacing->addWidget(Label("采集上限："));
  pacing->addWidget(limit_);
  pacing->addWidget(random_pause_);
  pacing->addWidget(pause_from_);
  pacing->addWidget(Label("到"));
  pacing->addWidget(pause_to_);
  pacing->addWidget(Label("毫秒"));
  pacing->addWidget(charset_);
  pacing->addStretch(1);
  grid->addLayout(pacing, row++, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(HelpButton(
      "按钮帮助", "?",
      QStringLiteral(
          "1. 列表页：递进时由前缀、数字和后缀拼成（数字按第一个数的位数补 "
          "0），固定时每行一个网址。\n"
          "2. 列表开始和结束：列表页中包住文章列表的两段代码。\n"
          "3. "
          "文章链接开始和结束：列表中包住每个文章链接的两段代码；相对的链接按列表页的网址补全。\n"
          "4. 标题开始和结束，5. 正文开始和结束：文章页中包住标题和正文的代码。\n"
          "保存路径的扩展名决定保存方式：.mdb 保存到 Access 数据库，.edb 保存到库，"
          "其他扩展名每篇文章保存为一个文件（以标题为文件名，同名的加上序号）。"),
      this));
  buttons->addWidget(export_rule);
  buttons->addWidget(import_rule);
  buttons->addStretch(1);
  buttons->addWidget(background);
  buttons->addWidget(start_);
  grid->addLayout(buttons, row++, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  connect(start_, &QPushButton::clicked, this, &ArticleCollectorWindow::Start);
  // Saves the settings and hides without stopping anything, so a running job goes on. The window
  // can be shown again later.
  connect(background, &QPushButton::clicked, this, [this] {
    Save();
    hide();
  });
  connect(export_rule, &QPushButton::clicked, this, &ArticleCollectorWindow::Export);
  connect(import_rule, &QPushButton::clicked, this, &ArticleCollectorWindow::Import);
  // textChanged also fires for setText calls, so ShowRule, and therefore Import and settings
  // restore, updates the Access box as well.
  connect(save_path_, &QLineEdit::textChanged, this, &ArticleCollectorWindow::SavePathChanged);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString path = ui::Dialogs::SaveFile(
        this, QStringLiteral("选择采集的数据保存到的文件格式"), save_path_->text(),
        QStringLiteral("文本文件 (*.txt);;网页文件 (*.htm);;Access数据库 (*.mdb);;全部文件 (*)"));
    if (path.isEmpty()) return;
    // A cancelled dialog leaves the path unchanged. A chosen name without any dot gets ".txt", for
    // example "out" becomes "out.txt".
    save_path_->setText(path.contains(QLatin1Char('.')) ? path : path + QStringLiteral(".txt"));
  });
  connect(source_link, &QPushButton::clicked, this, [this] {
    // viewer_ is a QPointer, so it reads null both before first use and after the viewer has been
    // destroyed; either case creates a new viewer. Its owner is this window's parent rather than
    // this window, and Restore runs once right after creation.
    if (viewer_.isNull()) {
      viewer_ = new PageSourceWindow(this->context(), parentWidget());
      viewer_->Restore();
    }
    viewer_->show();
    viewer_->raise();
  });
  connect(source_link, &QPushButton::customContextMenuRequested, this,
          &ArticleCollectorWindow::ReadSourceToFile);

  // Each rule field gets a getter and a setter keyed by field.key. The setter rebuilds the whole
  // rule from the controls, changes only that field and shows the rule again, so the other fields
  // stay as they were. field is captured by reference, so the entries that CollectRuleFields
  // returns must live as long as the binding.
  for (const CollectRuleField& field : CollectRuleFields()) {
    binding().Value(
        std::string(field.key), [this, &field] { return RuleFieldText(RuleFromControls(), field); },
        [this, &field](const std::string& text) {
          CollectRule rule = RuleFromControls();
          SetRuleField(rule, field, text);
          ShowRule(rule);
        });
  }
  resize(720, 560);
}

// Any running job is stopped in the destructor, before the widgets its callbacks use are
// destroyed.
ArticleCollectorWindow::~ArticleCollectorWindow() { StopJobs(); }

// Reads every control into a fresh rule: text goes through S, check states become bools, and
// charset is the combo box index.
CollectRule ArticleCollectorWindow::RuleFromControls() const {
  CollectRule rule;
  rule.counter = counter_->isChecked();
  rule.prefix = S(prefix_->text());
  rule.first = S(first_->text());
  rule.last = S(last_->text());
  rule.suffix = S(suffix_->text());
  rule.fixed = BoxText(fixed_list_);
  rule.list_start = S(list_start_->text());
  rule.list_end = S(list_end_->text());
  rule.article_start = S(article_start_->text());
  rule.article_end = S(article_end_->text());
  rule.url_prefix = S(url_prefix_->text());
  rule.url_suffix = S(url_suffix_->text());
  rule.title_start = S(title_start_->text());
  rule.title_end = S(title_end_->text());
  rule.body_start = S(body_start_->text());
  rule.body_end = S(body_end_->text());
  rule.remove_tags = remove_tags_->isChecked();
  rule.remove_texts = remove_texts_->isChecked();
  rule.removed_texts = S(removed_texts_->text());
  rule.save_path = S(save_path_->text());
  rule.limit = S(limit_->text());
  rule.random_pause = random_pause_->isChecked();
  rule.pause_from = S(pause_from_->text());
  rule.pause_to = S(pause_to_->text());
  rule.charset = charset_->currentIndex();
  return rule;
}

// Both radio buttons are set explicitly from rule.counter. A charset outside the combo box range,
// such as -1 or 3 with three items, leaves the current selection unchanged.
void ArticleCollectorWindow::ShowRule(const CollectRule& rule) {
  counter_->setChecked(rule.counter);
  fixed_->setChecked(!rule.counter);
  prefix_->setText(Q(rule.prefix));
  first_->setText(Q(rule.first));
  last_->setText(Q(rule.last));
  suffix_->setText(Q(rule.suffix));
  SetBoxText(fixed_list_, rule.fixed);
  list_start_->setText(Q(rule.list_start));
  list_end_->setText(Q(rule.list_end));
  article_start_->setText(Q(rule.article_start));
  article_end_->setText(Q(rule.article_end));
  url_prefix_->setText(Q(rule.url_prefix));
  url_suffix_->setText(Q(rule.url_suffix));
  title_start_->setText(Q(rule.title_start));
  title_end_->setText(Q(rule.title_end));
  body_start_->setText(Q(rule.body_start));
  body_end_->setText(Q(rule.body_end));
  remove_tags_->setChecked(rule.remove_tags);
  remove_texts_->setChecked(rule.remove_texts);
  removed_texts_->setText(Q(rule.removed_texts));
  save_path_->setText(Q(rule.save_path));
  limit_->setText(Q(rule.limit));
  random_pause_->setChecked(rule.random_pause);
  pause_from_->setText(Q(rule.pause_from));
  pause_to_->setText(Q(rule.pause_to));
  if (rule.charset >= 0 && rule.charset < charset_->count()) {
    charset_->setCurrentIndex(static_cast<int>(rule.charset));
  }
}

// The extension decides the output; the Access box follows it: checked when the path turns
// to a database, unavailable for any other output.
void ArticleCollectorWindow::SavePathChanged() {
  const bool database =
      OutputPlaceOf(S(save_path_->text()), UserHomeText()).kind == ArticleOutputKind::kAccess;
  // The check state changes only when availability flips. Moving from a text path to a kAccess
  // path checks the box, and moving away unchecks it. While the path stays a kAccess path,
  // whatever the user chose is kept.
  if (database != access_->isEnabled()) access_->setChecked(database);
  access_->setEnabled(database);
}

void ArticleCollectorWindow::closeEvent(QCloseEvent* event) {
  // During a run the close becomes a save and hide, and the log window stays open. When idle, the
  // log window is closed along with this one.
  if (job().IsRunning()) {
    Save();
    hide();
    event->ignore();
    return;
  }
  log_window_->close();
  ToolWindow::closeEvent(event);
}

void ArticleCollectorWindow::Export() {
  const QString path =
      ui::Dialogs::SaveFile(this, QStringLiteral("将采集配置导出.."), {}, kRuleFilter);
  if (path.isEmpty()) return;
  // The ".ini" extension is added both for writing and for the error message. A failure to open or
  // to write shows the same message.
  SettingsStore store;
  if (!store.Open(PathFromUtf8(S(WithIniExtension(path)))) ||
      !WriteCollectRule(store, RuleFromControls())) {
    ui::Dialogs::Show(this, QStringLiteral("配置文件无法写入：") + WithIniExtension(path));
  }
}

void ArticleCollectorWindow::Import() {
  const QString path =
      ui::Dialogs::OpenFile(this, QStringLiteral("将采集配置导入.."), {}, kRuleFilter);
  if (path.isEmpty()) return;
  // Existence is checked first because the result of Open below is not checked.
  if (!IsExistingFile(PathFromUtf8(S(path)))) {
    ui::Dialogs::Show(this, QStringLiteral("找不到配置文件：") + path);
    return;
  }
  SettingsStore store;
  store.Open(PathFromUtf8(S(path)));
  // The rule currently shown is passed to ReadCollectRule together with the store, and the result
  // is shown in the controls.
  ShowRule(ReadCollectRule(store, RuleFromControls()));
}

void ArticleCollectorWindow::ReadSourceToFile() {
  bool ok = false;
  const QString address =
      QInputDialog::getText(this, QStringLiteral("读取网页源码在记事本中打开！"),
                            QStringLiteral("网址："), QLineEdit::Normal, {}, &ok);
  // Cancel, or an address that is only whitespace, does nothing.
  if (!ok || address.trimmed().isEmpty()) return;
  SessionRequest request;
  request.url = S(address);
  // Uses the same session lookup as Start and the viewer. The response bytes are written exactly
  // as received, with no text conversion.
  const std::string bytes = collect_ui::SessionOf(context(), own_session_).RequestBytes(request);
  const std::filesystem::path file =
      context().home / PathFromUtf8("程序数据/定向文章采集器_网页源码.txt");
  std::error_code ec;
  // Any error from creating the folder is ignored here; a folder that is still missing makes the
  // write below fail, and that failure is reported.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (WriteWholeFile(file, bytes, false) != FileWriteResult::kWritten) {
    ui::Dialogs::Show(this, QStringLiteral("无法写入文件：") + Q(PathToUtf8(file)));
    return;
  }
  // Opens the written file with whatever the desktop associates with local .txt files.
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(PathToUtf8(file))));
}

void ArticleCollectorWindow::Start() {
  // A second click while the job is running only requests a stop and shows the stopping caption.
  // The caption goes back to idle in the finish callback, once the run has returned.
  if (job().IsRunning()) {
    start_->setText(kStoppingCaption);
    job().RequestStop();
    return;
  }
  ArticleRunOptions options;
  options.rule = RuleFromControls();
  options.new_database = access_->isEnabled() && access_->isChecked();
  options.user_home = UserHomeText();
  start_->setText(kRunningCaption);
  log_window_->SetRunning(true);
  // The log window is moved next to this window's top-right corner only when it is not already
  // visible, so a position the user chose is kept for later runs.
  if (!log_window_->isVisible()) {
    log_window_->move(frameGeometry().topRight());
    log_window_->show();
  }
  WebSession* session = &collect_ui::SessionOf(context(), own_session_);
  // The events object is shared into the worker lambda so it stays alive for the whole run. The
  // session is passed as a raw pointer, so it must outlive the job; the destructor's StopJobs
  // handles that.
  auto events = std::make_shared<WindowArticleEvents>(this, log_window_);
  job().Start<ArticleRunSummary>(
      [options, session, events](StopFlag& stop, ui::Progress&) {
        return RunArticleCollector(options, *session, stop, *events);
      },
      [this](ArticleRunSummary summary) {
        // Resets the button caption and the window title that Stored changed, and releases the log
        // window so it can be closed. A non-empty open_error is shown instead of the run message.
        start_->setText(kStartCaption);
        setWindowTitle(QStringLiteral("文章采集器"));
        log_window_->SetRunning(false);
        if (!summary.open_error.empty()) {
          ui::Dialogs::Show(this, Q(summary.open_error));
          return;
        }
        ui::Dialogs::Show(this, Q(ArticleRunMessage(summary)));
      });
}

// --- Page source viewer ---

PageSourceWindow::PageSourceWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "网页代码查看器", owner) {
  setWindowTitle(kTitle);
  address_ = ui::NamedEdit("编辑框网址", "http://");
  charset_ = CharsetBox();
  read_ = ui::NamedButton("按钮读取", "读取");
  read_->setContextMenuPolicy(Qt::CustomContextMenu);
  browser_view_ = ui::NamedCheck("浏览器查看", "浏览器查看");
  target_ = ui::NamedEdit("编辑框目标");
  ignore_case_ = ui::NamedCheck("忽视大小写", "忽视大小写");
  ignore_case_->setChecked(true);
  QPushButton* find = ui::NamedButton("按钮查找", "查找");
  find->setContextMenuPolicy(Qt::CustomContextMenu);
  code_ = ui::NamedTextBox("编辑框代码");
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(Label("网址："));
  top->addWidget(address_, 1);
  top->addWidget(charset_);
  top->addWidget(read_);
  top->addWidget(browser_view_);
  root->addLayout(top);
  auto* search = new QHBoxLayout;
  search->addWidget(Label("查找："));
  search->addWidget(target_, 1);
  search->addWidget(ignore_case_);
  search->addWidget(find);
  root->addLayout(search);
  root->addWidget(code_, 1);
  connect(read_, &QPushButton::clicked, this, &PageSourceWindow::Read);
  // A right click pastes the clipboard into the address box and reads at once. The find button's
  // right click below does the same for the search box.
  connect(read_, &QPushButton::customContextMenuRequested, this, [this] {
    address_->setText(QGuiApplication::clipboard()->text());
    Read();
  });
  connect(find, &QPushButton::clicked, this, &PageSourceWindow::Find);
  connect(find, &QPushButton::customContextMenuRequested, this, [this] {
    target_->setText(QGuiApplication::clipboard()->text());
    Find();
  });
  connect(browser_view_, &QCheckBox::toggled, this, &PageSourceWindow::ApplyView);
  // Persists the charset index and both check boxes.
  binding().Index("编码", charset_).Check(browser_view_).Check(ignore_case_);
  resize(760, 560);
}

PageSourceWindow::~PageSourceWindow() { StopJobs(); }

void PageSourceWindow::Read() {
  // Only one read at a time: the button stays disabled until the finish callback runs, and clicks
  // during a job are ignored.
  if (job().IsRunning()) return;
  SessionRequest request;
  request.url = S(address_->text());
  const int code = charset_->currentIndex();
  WebSession* session = &collect_ui::SessionOf(context(), own_session_);
  read_->setEnabled(false);
  job().Start<std::pair<std::string, std::string>>(
      [session, request, code](StopFlag& stop, ui::Progress&) {
        FetchOutcome outcome;
        std::string text = session->RequestText(request, code, &stop, &outcome);
        // The worker returns the page text together with outcome.Reason(). An empty reason means
        // the read succeeded.
        return std::make_pair(std::move(text), outcome.Reason());
      },
      [this](std::pair<std::string, std::string> page) {
        read_->setEnabled(true);
        // The text is shown even when the read failed, then ApplyView refreshes the browser page
        // if browser mode is on.
        SetBoxText(code_, page.first);
        if (!page.second.empty()) ShowStatus(QStringLiteral("读取失败：") + Q(page.second));
        ApplyView();
      });
}

void PageSourceWindow::ApplyView() {
  const bool browse = browser_view_->isChecked();
  // Browser mode writes the box text as ANSI bytes to a fixed file under the home folder and loads
  // that file; the write result is not checked. The web view is created on first use and appended
  // to the root layout below the code box. Afterwards exactly one of the two is visible.
  if (browse) {
    const std::filesystem::path file =
        context().home / PathFromUtf8("网页代码查看器_浏览器模式.htm");
    WriteWholeFile(file, ToAnsiBytes(BoxText(code_)), false);
    if (browser_ == nullptr) {
      browser_ = ui::Named(new QWebEngineView(this), "浏览器");
      layout()->addWidget(browser_);
    }
    browser_->setUrl(QUrl::fromLocalFile(Q(PathToUtf8(file))));
  }
  if (browser_ != nullptr) browser_->setVisible(browse);
  code_->setVisible(!browse);
}

void PageSourceWindow::Find() {
  const QString wanted = target_->text();
  if (wanted.isEmpty()) return;
  const auto sensitivity = ignore_case_->isChecked() ? Qt::CaseInsensitive : Qt::CaseSensitive;
  const QString text = code_->toPlainText();
  QTextCursor cursor = code_->textCursor();
  // Searching starts at the end of the current selection, so repeated clicks step through the
  // matches and then wrap to the start. For example, with matches at 5 and 40 and the selection at
  // 40 to 43, nothing is found after 43, so the search restarts at 0 and selects 5 to 8.
  qsizetype at = text.indexOf(wanted, cursor.selectionEnd(), sensitivity);
  if (at < 0) at = text.indexOf(wanted, 0, sensitivity);
  if (at < 0) {
    ui::Dialogs::Show(this, QStringLiteral("完全找不到啦！"));
    return;
  }
  // Anchor at the match start, then extend the selection to its end, so the found text is
  // selected.
  cursor.setPosition(static_cast<int>(at));
  cursor.setPosition(static_cast<int>(at + wanted.size()), QTextCursor::KeepAnchor);
  code_->setTextCursor(cursor);
}

}  // namespace brenvo

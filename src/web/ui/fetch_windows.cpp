/*
 * Builds two tool windows on ToolWindow. The first is a POST sender whose first tab holds a web
 * view created on demand and whose second tab sends one request built from its boxes. The second
 * is a title reader that reads the page titles of a list of addresses. Each window reads its
 * options from its widgets on the window thread and starts a background job with copies of them
 * and a pointer to its WebSession. The job's result is shown in the finishing callback, and
 * binding() registers the option widgets under names.
 */
#include "web/ui/fetch_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/ui/web_context.h"
#include "web/url_tools.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

using ui::BoxText;
using ui::Q;
using ui::S;
using ui::SetBoxText;

// A caption the user clicks to paste the clipboard into the box beside it.
QPushButton* PasteCaption(std::string_view caption, QWidget* box, QWidget* window) {
  // The click handler uses the window as its context, so the connection goes with the window. A
  // box that is neither edit type is left unchanged.
  QPushButton* button = ui::NamedButton(caption, caption);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(QStringLiteral("单击粘贴"));
  QObject::connect(button, &QPushButton::clicked, window, [box] {
    const QString text = QGuiApplication::clipboard()->text();
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->setText(text);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) edit->setPlainText(text);
  });
  return button;
}

QComboBox* NamedCombo(std::string_view name, const QStringList& items) {
  auto* box = ui::Named(new QComboBox, name);
  box->addItems(items);
  return box;
}

// What a send job hands back to the window thread: the annotated reply text and the failure text,
// which is empty when the exchange succeeded.
struct PostReply {
  std::string text;
  std::string reason;
};

}  // namespace

// --- POST sender ---

PostSenderWindow::PostSenderWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "POST调试发送器", owner) {
  // kTitle is set here because each finished page load later sets the title to kTitle plus the
  // page title.
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  tabs_ = ui::Named(new QTabWidget, "选项卡");
  root->addWidget(tabs_);

  browser_tab_ = new QWidget;
  auto* browser_layout = new QVBoxLayout(browser_tab_);
  browser_address_ = ui::NamedEdit("编辑框网址");
  QPushButton* visit = ui::NamedButton("访问 >>", "访问 >>");
  visit->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* browser_row = new QHBoxLayout;
  browser_row->addWidget(browser_address_, 1);
  browser_row->addWidget(visit);
  browser_layout->addLayout(browser_row);
  connect(visit, &QPushButton::clicked, this, [this] { Visit(browser_address_->text()); });
  // A right click on the visit button visits the address in the clipboard instead of the one in
  // the box.
  connect(visit, &QPushButton::customContextMenuRequested, this,
          [this] { Visit(QGuiApplication::clipboard()->text()); });
  tabs_->addTab(browser_tab_, QStringLiteral("------ 浏览器 ------"));

  auto* console = new QWidget;
  auto* grid = new QGridLayout(console);
  address_ = ui::NamedEdit("编辑框地址");
  data_ = ui::NamedTextBox("编辑框数据");
  protocol_ = ui::NamedTextBox("编辑框协议");
  protocol_->setPlaceholderText(QStringLiteral("附加的协议头，每行一个，如 Cookie: a=1"));
  // The item order must follow PostDataEncoding, because Send casts the selected index to that
  // type directly.
  encoding_ = NamedCombo("封包编码", {QStringLiteral("不编码"), QStringLiteral("UTF-8"),
                                      QStringLiteral("UTF-8(保持&=)"), QStringLiteral("GBK")});
  // Index 0 is POST; Send relies on that index to decide whether the data goes as post_text.
  mode_ = NamedCombo("发送模式", {QStringLiteral("POST"), QStringLiteral("GET")});
  check_ = ui::NamedCheck("检查文本", "检查文本");
  check_text_ = ui::NamedEdit("编辑框字符");
  // The selected index is passed on as the code for reading the reply.
  reply_encoding_ = NamedCombo(
      "返回编码", {QStringLiteral("自动"), QStringLiteral("GBK"), QStringLiteral("UTF-8")});
  button_ = ui::NamedButton("开始POST", "开始POST");
  reply_ = ui::NamedTextBox("编辑框返回");
  reply_->setReadOnly(true);
  grid->addWidget(PasteCaption("发送地址", address_, this), 0, 0);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(PasteCaption("发送数据", data_, this), 1, 0, Qt::AlignTop);
  grid->addWidget(data_, 1, 1);
  grid->addWidget(PasteCaption("附加协议", protocol_, this), 2, 0, Qt::AlignTop);
  grid->addWidget(protocol_, 2, 1);
  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("封包编码：")));
  options->addWidget(encoding_);
  options->addWidget(new QLabel(QStringLiteral("发送模式：")));
  options->addWidget(mode_);
  options->addWidget(new QLabel(QStringLiteral("返回编码：")));
  options->addWidget(reply_encoding_);
  options->addWidget(check_);
  options->addWidget(check_text_, 1);
  options->addWidget(button_);
  grid->addLayout(options, 3, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("返回：")), 4, 0, Qt::AlignTop);
  grid->addWidget(reply_, 4, 1);
  grid->setRowStretch(1, 1);
  grid->setRowStretch(2, 1);
  grid->setRowStretch(4, 3);
  tabs_->addTab(console, QStringLiteral("------ POST控制台 ------"));
  connect(button_, &QPushButton::clicked, this, &PostSenderWindow::Send);

  binding()
      .Text("发送地址", address_)
      .Text("发送数据", data_)
      .Text("附加协议", protocol_)
      .Index("封包编码", encoding_)
      .Index("发送模式", mode_)
      .Check(check_)
      .Text("检查字符", check_text_)
      .Index("返回编码", reply_encoding_);
  resize(820, 620);
}

// Stops the jobs first, since their finishing callbacks touch this window's widgets.
PostSenderWindow::~PostSenderWindow() { StopJobs(); }

WebSession& PostSenderWindow::Session() { return ui::SessionOf(context(), own_session_); }

// The web view is created on the first show or the first visit rather than in the constructor.
void PostSenderWindow::showEvent(QShowEvent* event) {
  ToolWindow::showEvent(event);
  EnsureBrowser();
}

void PostSenderWindow::EnsureBrowser() {
  if (browser_ != nullptr) return;
  browser_ = ui::Named(new QWebEngineView(browser_tab_), "浏览器");
  browser_tab_->layout()->addWidget(browser_);
  connect(browser_, &QWebEngineView::loadFinished, this, [this] {
    const QString current = browser_->url().toString();
    // The box is updated only when the loaded address differs from it and is not about:blank, so
    // the first blank load leaves the user's text in place.
    if (current != browser_address_->text() && current != QStringLiteral("about:blank")) {
      browser_address_->setText(current);
    }
    setWindowTitle(kTitle + QStringLiteral(" - ") + browser_->title());
  });
  browser_->setUrl(QUrl(QStringLiteral("about:blank")));
}

void PostSenderWindow::Visit(const QString& address) {
  EnsureBrowser();
  const std::string url = NormalizeAddress(S(address));
  // An address that is blank after trimming loads nothing.
  if (url.empty()) return;
  browser_->setUrl(QUrl(Q(url)));
}

void PostSenderWindow::Send() {
  // A click while a send is running is ignored; this button does not stop a send.
  if (job().IsRunning()) return;
  SessionRequest request;
  request.url = S(address_->text());
  const auto encoding = static_cast<PostDataEncoding>(encoding_->currentIndex());
  const std::string data = EncodePostData(BoxText(data_), encoding);
  // In GET mode post_text stays empty and the encoded data goes nowhere.
  if (mode_->currentIndex() == 0) request.post_text = data;
  std::vector<std::string> invalid;
  // Lines that are not headers are collected into invalid; the first one is reported below, and
  // the request still goes out without them.
  request.extra_headers = ExtraHeaderLines(BoxText(protocol_), &invalid);
  const int code = reply_encoding_->currentIndex();
  reply_->clear();
  button_->setText(QStringLiteral("正在访问.."));
  if (!invalid.empty()) {
    ShowStatus(QStringLiteral("附加协议中有 %1 行不是协议头，未发送：%2")
                   .arg(invalid.size())
                   .arg(Q(invalid.front())));
  }
  // The job captures the session pointer and a copy of the request and reads no widget, because it
  // runs off the window thread.
  WebSession* session = &Session();
  job().Start<PostReply>(
      [session, request, code](StopFlag& stop, ui::Progress&) {
        FetchOutcome outcome;
        PostReply reply;
        // The reason is empty when the exchange succeeded, so no failure status is shown in that
        // case.
        reply.text = AnnotateUnicodeEscapes(session->RequestText(request, code, &stop, &outcome));
        reply.reason = outcome.Reason();
        return reply;
      },
      [this](PostReply reply) {
        reply_->appendPlainText(Q(reply.text));
        button_->setText(QStringLiteral("开始POST"));
        if (!reply.reason.empty()) ShowStatus(QStringLiteral("访问失败：") + Q(reply.reason));
        // The search runs over the whole reply box and ignores case. The dialog appears only when
        // the check box is ticked and the search text is not empty.
        const QString wanted = check_text_->text();
        if (check_->isChecked() && !wanted.isEmpty()) {
          const bool found = reply_->toPlainText().contains(wanted, Qt::CaseInsensitive);
          ui::Dialogs::Show(this, wanted + QStringLiteral("\n\n") +
                                      (found ? QStringLiteral("目标文本找到！")
                                             : QStringLiteral("找不到目标文本！")));
        }
      });
}

// --- Page title reader ---

TitleReaderWindow::TitleReaderWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "网页标题读取器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  addresses_ = ui::NamedListBox("编辑框网址");
  addresses_->setPlaceholderText(QStringLiteral("每行一个网址"));
  results_ = ui::NamedTextBox("编辑框结果");
  encoding_ = NamedCombo(
      "组合框编码", {QStringLiteral("自动识别"), QStringLiteral("ANSI"), QStringLiteral("UTF-8")});
  // The pause between requests defaults to 50 ms.
  pause_ = ui::NamedEdit("编辑框间隔", "50", 60);
  template_ = ui::NamedEdit("编辑框模板", "#标题#|#网址#");
  button_ = ui::NamedButton("读标题", "读标题");
  root->addWidget(new QLabel(QStringLiteral("网址列表：")));
  root->addWidget(addresses_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(ui::PasteButton("按钮粘贴", addresses_));
  row->addWidget(new QLabel(QStringLiteral("编码：")));
  row->addWidget(encoding_);
  row->addWidget(new QLabel(QStringLiteral("间隔毫秒：")));
  row->addWidget(pause_);
  row->addWidget(new QLabel(QStringLiteral("模板：")));
  row->addWidget(template_, 1);
  row->addWidget(button_);
  root->addLayout(row);
  root->addWidget(new QLabel(QStringLiteral("结果：")));
  root->addWidget(results_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ui::CopyButton("按钮复制", results_));
  root->addLayout(bottom);
  connect(button_, &QPushButton::clicked, this, &TitleReaderWindow::Read);
  // While the job runs, the results box shows the progress text; the finishing callback replaces
  // it with the final text.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this,
          [this] { SetBoxText(results_, job().progress().Text()); });
  binding().Index("编码", encoding_).Text("间隔毫秒", pause_).Text("模板", template_);
  resize(640, 520);
}

TitleReaderWindow::~TitleReaderWindow() { StopJobs(); }

WebSession& TitleReaderWindow::Session() { return ui::SessionOf(context(), own_session_); }

void TitleReaderWindow::Read() {
  // The same button stops a running job: a click requests the stop and shows "停止中", and the
  // finishing callback restores the label.
  if (job().IsRunning()) {
    button_->setText(QStringLiteral("停止中"));
    job().RequestStop();
    return;
  }
  const std::vector<std::string> addresses = AddressLines(BoxText(addresses_));
  const int code = encoding_->currentIndex();
  // A negative number in the box becomes 0, which means no pause between requests.
  const std::int64_t pause = std::max<std::int64_t>(0, LeadingNumber(S(pause_->text())));
  const std::string line_template = S(template_->text());
  WebSession* session = &Session();
  results_->clear();
  button_->setText(QStringLiteral("停止"));
  job().Start<TitleRun>(
      [session, addresses, code, pause, line_template](StopFlag& stop, ui::Progress& progress) {
        return ReadTitles(*session, addresses, code, pause, line_template, stop,
                          [&](const std::string& text, std::size_t done) {
                            progress.SetText(text);
                            progress.SetCount(static_cast<std::int64_t>(done),
                                              static_cast<std::int64_t>(addresses.size()));
                          });
      },
      [this](TitleRun run) {
        SetBoxText(results_, run.text);
        button_->setText(QStringLiteral("读标题"));
        // With no failures the status is cleared; otherwise it shows the count of failed addresses
        // and the reason.
        ShowStatus(run.failed > 0
                       ? QStringLiteral("%1 个网址未能读取：%2").arg(run.failed).arg(Q(run.reason))
                       : QString());
        ui::Dialogs::Inform(this, QStringLiteral("读标题完毕！"));
      });
}

}  // namespace brenvo

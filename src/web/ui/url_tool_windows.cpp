/*
 * Builds the four URL tool windows and wires their buttons to the url_text, url_tools and web
 * services functions. Each constructor lays its widgets out in rows made by Row, then connects a
 * click handler that reads the options at click time and writes the result into a text box through
 * SetBoxText. Only the short URL window fetches: Generate gathers the service, the settings and
 * the address lines on the UI side and hands copies to the window's background job. A completion
 * callback then fills the result box and the status, and the same button stops a running job.
 */
#include "web/ui/url_tool_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "encoding/text_encoding.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/url_text.h"
#include "web/ui/web_context.h"
#include "web/url_tools.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

using ui::BoxText;
using ui::Q;
using ui::S;
using ui::SetBoxText;

// A row of buttons.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch_first = false) {
  // With stretch_first the stretch goes before the widgets and pushes them right, as the copy
  // buttons are; otherwise it goes after them and keeps them left.
  auto* row = new QHBoxLayout;
  if (stretch_first) row->addStretch(1);
  for (QWidget* widget : widgets) row->addWidget(widget);
  if (!stretch_first) row->addStretch(1);
  return row;
}

// A right click on the button shows its help.
void HelpOnRightClick(QPushButton* button, QWidget* window, QString help) {
  // CustomContextMenu makes a right click emit customContextMenuRequested instead of showing a
  // default menu; help is captured by value, and with window as the context object the connection
  // ends when the window is destroyed.
  button->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(button, &QPushButton::customContextMenuRequested, window,
                   [window, help] { ui::Dialogs::Inform(window, help); });
}

// Result of one background run: every output line joined with CRLF, the number of failed fetches,
// and the reason of the last failure only, since each failure overwrites it.
struct ShortUrlRun {
  std::string text;
  int failed = 0;
  std::string reason;
};

}  // namespace

// --- Short URL generator ---

ShortUrlWindow::ShortUrlWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "缩短网址生成器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  addresses_ = ui::NamedListBox("编辑框网址");
  addresses_->setPlaceholderText(QStringLiteral("每行一个网址"));
  results_ = ui::NamedTextBox("编辑框结果");
  baidu_ = ui::NamedRadio("百度", "百度");
  cnzz_ = ui::NamedRadio("CNZZ", "CNZZ");
  baid_ = ui::NamedRadio("Baid", "Baid");
  // One service starts selected; when none is checked, Generate keeps kNone and passes each
  // address through WithWebScheme without fetching.
  baidu_->setChecked(true);
  button_ = ui::NamedButton("生成>>", "生成>>");
  root->addWidget(new QLabel(QStringLiteral("长网址：")));
  root->addWidget(addresses_, 1);
  root->addLayout(Row({ui::PasteButton("按钮粘贴", addresses_), baidu_, cnzz_, baid_, button_}));
  root->addWidget(new QLabel(QStringLiteral("短网址：")));
  root->addWidget(results_, 1);
  root->addLayout(Row({ui::CopyButton("按钮复制", results_)}, true));
  connect(button_, &QPushButton::clicked, this, &ShortUrlWindow::Generate);
  // Progress is set to the index of the line about to be fetched, so with 3 addresses the status
  // reads 0/3, 1/3, 2/3; nothing is shown until a total is set.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    const auto& p = job().progress();
    if (p.Total() > 0) ShowStatus(QStringLiteral("获取中.. %1/%2").arg(p.Done()).arg(p.Total()));
  });
  resize(560, 460);
}

// Stops the background job as the window goes, before the child widgets it writes to are
// destroyed.
ShortUrlWindow::~ShortUrlWindow() { StopJobs(); }

void ShortUrlWindow::Generate() {
  // While a job runs the same button stops it: the request is seen by the loop's stop check and by
  // InetFetch, which receives the flag.
  if (job().IsRunning()) {
    job().RequestStop();
    return;
  }
  ShortUrlService service = ShortUrlService::kNone;
  if (baidu_->isChecked()) service = ShortUrlService::kBaidu;
  if (cnzz_->isChecked()) service = ShortUrlService::kCnzz;
  if (baid_->isChecked()) service = ShortUrlService::kBaid;
  // The settings and the address lines are read here on the UI side and copied into the worker
  // lambda, which touches no widget.
  const WebServices services = ui::ServicesOf(context());
  std::vector<std::string> lines;
  for (const std::string& line : AddressLines(BoxText(addresses_))) lines.push_back(line);
  results_->clear();
  button_->setText(QStringLiteral("获取中.."));
  job().Start<ShortUrlRun>(
      [service, services, lines](StopFlag& stop, ui::Progress& progress) {
        ShortUrlRun run;
        for (std::size_t i = 0; i < lines.size() && !stop.IsSet(); ++i) {
          progress.SetCount(static_cast<std::int64_t>(i), static_cast<std::int64_t>(lines.size()));
          const std::string address = WithWebScheme(lines[i]);
          std::string result = address;
          if (service != ShortUrlService::kNone) {
            // A stop during a fetch breaks out at once and keeps the text built so far; any other
            // failure is counted but still yields a line, so each address handled gives one output
            // line.
            const FetchOutcome outcome =
                InetFetch(ShortUrlRequest(service, address, services), &stop);
            if (outcome.failure == FetchFailure::kStopped) break;
            if (!outcome.ok()) {
              ++run.failed;
              run.reason = outcome.Reason();
            }
            // The body is decoded with charset detection before ShortUrlFromReply takes the short
            // address out of it for the chosen service.
            result =
                ShortUrlFromReply(service, DecodeBytes(outcome.body, CharsetCode::kDetect).text);
          }
          run.text += result + "\r\n";
        }
        return run;
      },
      [this](ShortUrlRun run) {
        // Receives the run's result: its text replaces the box, and the status shows the failure
        // count with the last reason, or is cleared when every fetch succeeded.
        SetBoxText(results_, run.text);
        button_->setText(QStringLiteral("获取"));
        if (run.failed > 0) {
          ShowStatus(QStringLiteral("%1 个网址未能获取：%2").arg(run.failed).arg(Q(run.reason)));
        } else {
          ShowStatus(QString());
        }
      });
}

// --- URL encoding converter ---

UrlCodecWindow::UrlCodecWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "URL编码转换器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  source_ = ui::NamedTextBox("编辑框源");
  result_ = ui::NamedTextBox("编辑框结果");
  utf8_ = ui::NamedCheck("UTF-8", "UTF-8");
  // Both checkboxes are read when a button is clicked, so changing them needs no reconnect.
  utf8_->setChecked(true);
  keep_ = ui::NamedCheck("保留关键符不编码", "保留关键符不编码");
  root->addWidget(new QLabel(QStringLiteral("原文：")));
  root->addWidget(source_, 1);
  root->addLayout(Row({ui::PasteButton("按钮粘贴", source_), utf8_, keep_}));

  auto* buttons = new QGridLayout;
  // Makes a named button at a grid cell whose click writes convert(source text) into the result
  // box; convert is copied into the connection, and the button is returned so callers can attach
  // help.
  auto add = [&](std::string_view caption, int row, int column, auto convert) {
    QPushButton* button = ui::NamedButton(caption, caption);
    buttons->addWidget(button, row, column);
    connect(button, &QPushButton::clicked, this,
            [this, convert] { SetBoxText(result_, convert(BoxText(source_))); });
    return button;
  };
  add("编码", 0, 0, [this](const std::string& s) {
    return UrlEncode(s, utf8_->isChecked(), keep_->isChecked());
  });
  add("解码", 0, 1, [this](const std::string& s) { return UrlDecode(s, utf8_->isChecked()); });
  add("汉字到USC2", 0, 2, [](const std::string& s) { return EscapeLines(s); });
  add("USC2到汉字", 0, 3, [](const std::string& s) { return UnescapeUnicodeText(s); });
  add("base64编码", 1, 0, [](const std::string& s) { return Base64EncodeAnsi(s); });
  add("base64解码", 1, 1, [](const std::string& s) { return Base64DecodeAnsi(s); });
  // The three POST-string buttons keep their pointers so HelpOnRightClick can be attached below.
  QPushButton* firefox = add("火狐POST串转换", 2, 0, [](const std::string& s) {
    return ConvertPostString(s, PostStringForm::kFirefox);
  });
  QPushButton* chrome = add("谷歌POST串转换", 2, 1, [](const std::string& s) {
    return ConvertPostString(s, PostStringForm::kChrome);
  });
  QPushButton* multipart = add("特殊POST串转换", 2, 2, [](const std::string& s) {
    return ConvertPostString(s, PostStringForm::kMultipart);
  });
  HelpOnRightClick(firefox, this,
                   QStringLiteral("使用火狐POST抓包时，会返回下面的参数串，本功能就是将他们转成："
                                  "enews=AddNews&classid=13&bclassid=12\n\n例如：\n"
                                  "enews\tAddNews\nclassid\t13\nbclassid\t12"));
  HelpOnRightClick(
      chrome, this,
      QStringLiteral("使用谷歌浏览器POST抓包时，会返回下面的参数串，本功能就是将他们转成："
                     "enews=AddNews&classid=13&bclassid=12\n\n例如：\n"
                     "enews:AddNews\nclassid:13\nbclassid:12"));
  HelpOnRightClick(
      multipart, this,
      QStringLiteral("抓包得到的是分段表单数据（multipart/form-data）时，本功能将它转成："
                     "title=标题&id=7\n\n例如：\n------WebKitFormBoundary\n"
                     "Content-Disposition: form-data; name=\"title\"\n\n标题\n"
                     "------WebKitFormBoundary\n"
                     "Content-Disposition: form-data; name=\"id\"\n\n7"));
  root->addLayout(buttons);
  root->addWidget(new QLabel(QStringLiteral("结果：")));
  root->addWidget(result_, 1);
  root->addLayout(Row({ui::CopyButton("按钮复制", result_)}, true));
  resize(560, 520);
}

// --- URL obfuscator ---

UrlObfuscatorWindow::UrlObfuscatorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "URL网址加密器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  addresses_ = ui::NamedListBox("编辑框网址");
  results_ = ui::NamedTextBox("编辑框结果");
  utf8_ = ui::NamedCheck("UTF-8编码", "UTF-8编码");
  keep_dot_ = ui::NamedCheck("不加密“.”", "不加密“.”");
  keep_slash_ = ui::NamedCheck("不加密“/”", "不加密“/”");
  marker_ = ui::Named(new QComboBox, "组合框标志符");
  marker_->addItems({QStringLiteral("%"), QStringLiteral("&#X00")});
  QPushButton* button = ui::NamedButton("加密", "加密");
  root->addWidget(new QLabel(QStringLiteral("网址（每行一个）：")));
  root->addWidget(addresses_, 1);
  root->addLayout(Row({ui::PasteButton("按钮粘贴", addresses_), utf8_, keep_dot_, keep_slash_,
                       new QLabel(QStringLiteral("标志符：")), marker_, button}));
  root->addWidget(new QLabel(QStringLiteral("加密后：")));
  root->addWidget(results_, 1);
  root->addLayout(Row({ui::CopyButton("按钮复制", results_)}, true));
  connect(button, &QPushButton::clicked, this, [this] {
    // Options are read afresh at each click; the marker is the combo's current text, one of the
    // two items added above, converted with S.
    ObfuscateOptions options;
    options.utf8 = utf8_->isChecked();
    options.keep_dot = keep_dot_->isChecked();
    options.keep_slash = keep_slash_->isChecked();
    options.marker = S(marker_->currentText());
    SetBoxText(results_, ObfuscateUrlList(BoxText(addresses_), options));
  });
  resize(620, 460);
}

// --- URL parameter comparer ---

UrlCompareWindow::UrlCompareWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "URL参数比较器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QGridLayout(this);
  url1_ = ui::NamedListBox("编辑框URL1");
  url2_ = ui::NamedListBox("编辑框URL2");
  decode_ = ui::Named(new QComboBox, "组合框解码");
  decode_->addItems(
      {QStringLiteral("不需解码"), QStringLiteral("UTF8解码"), QStringLiteral("GBK解码")});
  names_ = ui::NamedCheck("比较参数名", "比较参数名");
  values_ = ui::NamedCheck("比较参数值", "比较参数值");
  names_->setChecked(true);
  values_->setChecked(true);
  QPushButton* button = ui::NamedButton("比较", "比较");
  same1_ = ui::NamedTextBox("相同URL1");
  different1_ = ui::NamedTextBox("URL1不同点");
  same2_ = ui::NamedTextBox("相同URL2");
  different2_ = ui::NamedTextBox("URL2不同点");
  root->addWidget(new QLabel(QStringLiteral("URL1：")), 0, 0);
  root->addWidget(new QLabel(QStringLiteral("URL2：")), 0, 1);
  root->addWidget(url1_, 1, 0);
  root->addWidget(url2_, 1, 1);
  root->addLayout(Row({ui::PasteButton("按钮粘贴1", url1_)}), 2, 0);
  root->addLayout(Row({ui::PasteButton("按钮粘贴2", url2_)}), 2, 1);
  root->addLayout(Row({decode_, names_, values_, button}), 3, 0, 1, 2);
  root->addWidget(new QLabel(QStringLiteral("相同参数：")), 4, 0);
  root->addWidget(new QLabel(QStringLiteral("相同参数：")), 4, 1);
  root->addWidget(same1_, 5, 0);
  root->addWidget(same2_, 5, 1);
  root->addWidget(new QLabel(QStringLiteral("不同点：")), 6, 0);
  root->addWidget(new QLabel(QStringLiteral("不同点：")), 6, 1);
  root->addWidget(different1_, 7, 0);
  root->addWidget(different2_, 7, 1);
  connect(button, &QPushButton::clicked, this, [this] {
    // The cast relies on the combo's item order (no decoding, UTF-8, GBK) following the numbering
    // of UrlDecodeMode; adding or reordering items changes the mode chosen.
    const auto decode = static_cast<UrlDecodeMode>(decode_->currentIndex());
    const ParameterComparison result = CompareUrlParameters(
        BoxText(url1_), BoxText(url2_), decode, names_->isChecked(), values_->isChecked());
    // Each URL gets its own pair of boxes: the parameters it shares with the other URL, and where
    // it differs.
    SetBoxText(same1_, result.same1);
    SetBoxText(different1_, result.different1);
    SetBoxText(same2_, result.same2);
    SetBoxText(different2_, result.different2);
  });
  resize(720, 620);
}

}  // namespace brenvo

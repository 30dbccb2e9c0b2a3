// The six URL tools driven by their controls, against servers the test starts on 127.0.0.1.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "encoding/text_encoding.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/http_test_server.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"
#include "ui/tool_window.h"
#include "web/ui/fetch_windows.h"
#include "web/ui/url_tool_windows.h"
#include "web/web_services.h"

namespace brenvo {

using testing_support::AnsweredDialogs;
using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WaitForJobs;
using testing_support::WasShown;

namespace {

// Returns the whole text of the named plain-text box, so each check of a tool's output is a single
// comparison of strings.
QString Box(const QWidget& window, const char* name) {
  return Find<QPlainTextEdit>(window, QString::fromUtf8(name))->toPlainText();
}

}  // namespace

// Qt Test runs init before and cleanup after every private slot, so each test gets a new folder,
// settings file and server, and nothing carries over between tests.
class UrlToolWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The routes are registered before Start. The two short-URL keys are written into the
  // web-services section so that ShortUrlWindow sends its requests to this server.
  void init() {
    folder_ = std::make_unique<TempFolder>();
    settings_ = std::make_unique<SettingsStore>();
    // QVERIFY inside init stops the current test if the settings file cannot be opened.
    QVERIFY(settings_->Open(folder_->path() / "Varimond.ini"));
    server_ = std::make_unique<HttpTestServer>();
    auto& s = server_->server();
    s.Get("/utf8", [](const httplib::Request&, httplib::Response& r) {
      // Sends UTF-8 with no charset declaration, so the reader has to fall back to UTF-8 to get
      // 第一页.
      r.set_content("<html><head><title>第一页</title></head></html>", "text/html");
    });
    s.Get("/gbk", [](const httplib::Request&, httplib::Response& r) {
      // The bytes come from ToAnsiBytes and the page declares charset=gbk in an upper-case TITLE
      // tag. The expected 第二页 therefore depends on both the declared code page and tag matching
      // that ignores case.
      r.set_content(
          ToAnsiBytes("<html><head><meta charset=gbk><TITLE>第二页</TITLE></head></html>"),
          "text/html");
    });
    s.Get("/json", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"msg":"\u6210\u529f"})", "application/json");
    });
    s.Post("/create.php", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(q.body.starts_with("url=http%3A%2F%2Fa%2Eb%2Fc&")
                        ? R"({"tinyurl":"http:\/\/s.t\/1","status":0})"
                        : R"({"status":-1})",
                    "application/json");
    });
    s.Get("/v1/data/link_conv/rd_dispatcher.php",
          [](const httplib::Request& q, httplib::Response& r) {
            r.set_content("http://c.n/" + q.get_param_value("orig_link"), "text/plain");
          });
    // The echo lists the method and target, each header as "name: value", a blank line and the
    // exact body. This lets the POST test check the method, the extra headers and the encoded
    // bytes in a single reply.
    auto echo = [](const httplib::Request& q, httplib::Response& r) {
      std::string text = q.method + " " + q.target + "\n";
      for (const auto& [name, value] : q.headers) text += name + ": " + value + "\n";
      r.set_content(text + "\n" + q.body, "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    server_->Start();
    settings_->SelectSection(kWebServicesSection);
    // The Baidu key gets the server address built with "/" and the CNZZ key gets it built with an
    // empty path, so joining is tested both ways.
    settings_->WriteText("短网址_百度", server_->Url("/"));
    settings_->WriteText("短网址_CNZZ", server_->Url(""));
    // The context holds a raw pointer to settings_. The windows are locals of each test, so they
    // are destroyed before cleanup releases the store.
    context_.settings = settings_.get();
    context_.home = folder_->path();
  }
  void cleanup() {
    // Released in reverse order of creation: the settings store is released before the folder that
    // holds its file.
    server_.reset();
    settings_.reset();
    folder_.reset();
  }

  // The address box holds three addresses, with a blank line and leading spaces between the first
  // two. The blank line is skipped. The missing page still produces a line with an empty title, so
  // results stay in input order. An interval of 1 keeps the test fast.
  void titleReaderReadsEveryAddressInOrder() {
    AnsweredDialogs dialogs;
    TitleReaderWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框网址",
            QString::fromStdString(server_->Url("/utf8") + "\n\n  " + server_->Url("/gbk") + "\n" +
                                   server_->Url("/missing")));
    SetText(window, "编辑框模板", "#网址# - #标题#");
    SetText(window, "编辑框间隔", "1");
    Click(window, "读标题");
    // While the job runs, the same button reads 停止 and acts as the stop control.
    QCOMPARE(Find<QPushButton>(window, "读标题")->text(), QString("停止"));
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "读标题")->text(), QString("读标题"));
    QCOMPARE(Box(window, "编辑框结果"),
             QString::fromStdString(server_->Url("/utf8") + " - 第一页\n" + server_->Url("/gbk") +
                                    " - 第二页\n" + server_->Url("/missing") + " - \n"));
    QVERIFY(WasShown("读标题完毕！"));

    // Its three keys are kept.
    window.Save();
    // Save writes into the 网页标题读取器 section. The interval is stored as text and the encoding choice
    // as a number; it stays 0 because the test never changed it.
    settings_->SelectSection("网页标题读取器");
    QCOMPARE(QString::fromStdString(settings_->ReadText("模板", "")), QString("#网址# - #标题#"));
    QCOMPARE(settings_->ReadText("间隔毫秒", ""), std::string("1"));
    QCOMPARE(settings_->ReadNumber("编码", -1), std::int64_t{0});
  }

  void titleReaderStopsAtOnce() {
    AnsweredDialogs dialogs;
    // The server reads the request head and then waits a minute without answering, so the first
    // fetch is still pending when stop is clicked.
    RawHttpServer silent([](RawConnection& c) {
      c.ReadRequestHead();
      c.Sleep(60'000);
    });
    TitleReaderWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框网址",
            QString::fromStdString(silent.Url("/a") + "\n" + silent.Url("/b") + "\n"));
    Click(window, "读标题");
    // Polls for up to 5000 ms, handling events, until the first request has reached the server.
    QTRY_VERIFY_WITH_TIMEOUT(silent.accepted() == 1, 5000);
    Click(window, "读标题");
    // Between the stop click and the job's end, the button shows 停止中.
    QCOMPARE(Find<QPushButton>(window, "读标题")->text(), QString("停止中"));
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "读标题")->text(), QString("读标题"));
    // Exactly one connection was accepted, so stopping abandoned the pending fetch and the list
    // did not go on to /b.
    QCOMPARE(silent.accepted(), 1);  // the second address was never asked for
  }

  void postSenderSendsEncodedDataAndExtraHeaders() {
    AnsweredDialogs dialogs;
    PostSenderWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框地址", QString::fromStdString(server_->Url("/echo")));
    SetText(window, "编辑框数据", "a=中&b=1");
    // With UTF-8 encoding that keeps "&" and "=", the body a=中&b=1 is sent as a=%E4%B8%AD&b=1.
    Find<QComboBox>(window, "封包编码")->setCurrentIndex(2);  // UTF-8, & and = kept
    SetText(window, "编辑框协议", "X-Token: 7\nnot a header");
    Find<QAbstractButton>(window, "检查文本")->setChecked(true);
    // The search text is upper case but the echo holds "X-Token: 7", so the 目标文本找到！ message shows
    // the check ignores case. The line "not a header" is dropped, not sent.
    SetText(window, "编辑框字符", "X-TOKEN: 7");
    Click(window, "开始POST");
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "开始POST")->text(), QString("开始POST"));
    const QString reply = Box(window, "编辑框返回");
    QVERIFY2(reply.startsWith("POST /echo\n"), qPrintable(reply));
    QVERIFY(reply.endsWith("\n\na=%E4%B8%AD&b=1"));
    QVERIFY(reply.contains("X-Token: 7\n"));
    QVERIFY(WasShown("目标文本找到！"));

    // A GET, and a reply with escaped characters gains their reading.
    Find<QComboBox>(window, "发送模式")->setCurrentIndex(1);
    SetText(window, "编辑框地址", QString::fromStdString(server_->Url("/json")));
    SetText(window, "编辑框字符", "nothing like it");
    Click(window, "开始POST");
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "开始POST")->text(), QString("开始POST"));
    QCOMPARE(Box(window, "编辑框返回"), QString(R"x({"msg":"\u6210\u529f(翻译：成功)"})x"));
    QVERIFY(WasShown("找不到目标文本！"));

    window.Save();
    settings_->SelectSection("POST调试发送器");
    QCOMPARE(settings_->ReadNumber("发送模式", -1), std::int64_t{1});
    QCOMPARE(settings_->ReadNumber("封包编码", -1), std::int64_t{2});
    QCOMPARE(settings_->ReadBool("检查文本", false), true);
    // The two typed lines, joined by "\n", are stored with "\r\n" between them.
    QCOMPARE(QString::fromStdString(settings_->ReadText("附加协议", "")),
             QString("X-Token: 7\r\nnot a header"));
  }

  void shortUrlsFromTheConfiguredServices() {
    ShortUrlWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框网址", "a.b/c\n\nhttp://x.y/");
    Click(window, "生成>>");
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "生成>>")->text(), QString("获取"));
    QCOMPARE(Box(window, "编辑框结果"),
             QString("http://s.t/1\n\n"));  // the second reply holds none

    Find<QRadioButton>(window, "CNZZ")->setChecked(true);
    Click(window, "生成>>");
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "生成>>")->text(), QString("获取"));
    QCOMPARE(Box(window, "编辑框结果"),
             QString("http://c.n/http://a.b/c\nhttp://c.n/http://x.y/\n"));
  }

  void converterObfuscatorAndComparer() {
    AnsweredDialogs dialogs;
    UrlCodecWindow codec(context_, nullptr);
    SetText(codec, "编辑框源", "中 a=1");
    Click(codec, "编码");
    QCOMPARE(Box(codec, "编辑框结果"), QString("%E4%B8%AD%20a%3D1"));
    // Clicking the check box makes the next encode keep "=", while the space and 中 are still
    // escaped.
    Click(codec, "保留关键符不编码");
    Click(codec, "编码");
    QCOMPARE(Box(codec, "编辑框结果"), QString("%E4%B8%AD%20a=1"));
    SetText(codec, "编辑框源", "\\u4e2d\n%u6587");
    Click(codec, "USC2到汉字");
    QCOMPARE(Box(codec, "编辑框结果"), QString("中\n文"));
    // Emits the right-click signal directly. The button answers with a message box holding a
    // sample conversion.
    emit Find<QPushButton>(codec, "火狐POST串转换")->customContextMenuRequested({});
    QVERIFY(WasShown("enews=AddNews&classid=13&bclassid=12"));

    UrlObfuscatorWindow obfuscator(context_, nullptr);
    SetText(obfuscator, "编辑框网址", "ab");
    Find<QComboBox>(obfuscator, "组合框标志符")->setCurrentIndex(1);
    Click(obfuscator, "加密");
    QCOMPARE(Box(obfuscator, "编辑框结果"), QString("http://&#X0061&#X0062\n"));

    UrlCompareWindow comparer(context_, nullptr);
    SetText(comparer, "编辑框URL1", "a=1&b=2");
    SetText(comparer, "编辑框URL2", "a=1&b=3");
    // The parameters are split at "&". Shared pairs go to the "same" boxes and the rest to each
    // URL's difference box.
    Click(comparer, "比较");
    QCOMPARE(Box(comparer, "相同URL1"), QString("a=1"));
    QCOMPARE(Box(comparer, "URL1不同点"), QString("b=2"));
    QCOMPARE(Box(comparer, "相同URL2"), QString("a=1"));
    QCOMPARE(Box(comparer, "URL2不同点"), QString("b=3"));
  }

 private:
  // Holds the settings file and is the home folder given to the windows.
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<HttpTestServer> server_;
  // Passed by reference to every window built in a test.
  ui::ProgramContext context_;
};

}  // namespace brenvo

// QTEST_MAIN creates the Qt application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(brenvo::UrlToolWindowsTest)
#include "url_tool_windows_test.moc"

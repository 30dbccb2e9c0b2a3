// The collectors' windows driven by their controls against the fixture services on 127.0.0.1.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "collector_fixtures.h"
#include "collectors/ui/article_windows.h"
#include "collectors/ui/search_windows.h"
#include "core/file_io.h"
#include "mdb/access_table.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/temp_folder.h"
#include "web/web_services.h"

namespace brenvo {

using testing_support::AnsweredDialogs;
using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WaitForJobs;
using testing_support::WasShown;

// Each test gets a fresh temporary folder, settings file and fixture services from init, so a
// window never sees settings or state left by another test.
class CollectorWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every web-service entry is pointed at the fixture base, so each collector's requests go to the
  // local fixtures; context_ then hands the settings and folder to every window.
  void init() {
    folder_ = std::make_unique<TempFolder>();
    settings_ = std::make_unique<SettingsStore>();
    // The settings file must open before anything is written to it; if QVERIFY fails, init returns
    // early and the later members stay unset.
    QVERIFY(settings_->Open(folder_->path() / "Varimond.ini"));
    services_ = std::make_unique<FixtureServices>();
    settings_->SelectSection(kWebServicesSection);
    settings_->WriteText("网页搜索", services_->Base());
    settings_->WriteText("百科", services_->Base());
    settings_->WriteText("购物搜索", services_->Base());
    context_.settings = settings_.get();
    context_.home = folder_->path();
  }
  // Resets run in reverse order of creation: services first, then the settings, then the folder
  // that holds the settings file.
  void cleanup() {
    services_.reset();
    settings_.reset();
    folder_.reset();
  }

  void titleCollectorListsTitlesAndSavesItsInputs() {
    auto* window = new TitleCollectorWindow(context_, nullptr);
    // Restore loads the window's saved inputs before the test overwrites them. The settings checks
    // after close read back what the window stored.
    window->Restore();
    SetText(*window, "编辑框关键词", "减肥");
    SetText(*window, "编辑框结束", "2");
    SetText(*window, "编辑框延时1", "0");
    SetText(*window, "编辑框延时2", "0");
    Click(*window, "按钮开始");
    // The start button's text is the running indicator: it changes as soon as the click starts
    // jobs, and changes back once WaitForJobs returns.
    QCOMPARE(Find<QPushButton>(*window, "按钮开始")->text(), QString("停止采集"));
    QVERIFY(WaitForJobs(*window));
    QCOMPARE(Find<QPushButton>(*window, "按钮开始")->text(), QString("开始采集"));
    // Results posted from the jobs reach the result box only after pending events are processed,
    // so the box is read after this call.
    QCoreApplication::processEvents();
    QCOMPARE(Find<QPlainTextEdit>(*window, "编辑框结果")->toPlainText(),
             QString("减肥食谱-健康-问答M\n运动减肥\n减肥茶&amp;饮食\n第二页一\n第二页二\n"));
    window->close();
    settings_->SelectSection("百度标题采集器");
    QCOMPARE(settings_->ReadText("关键词", ""), std::string("减肥"));
    QCOMPARE(settings_->ReadText("结束", ""), std::string("2"));
  }

  // The text "a|b" holds two keywords. The fixture answers both with the same entry, so the result
  // is that entry twice.
  void encyclopediaReadsEachKeyword() {
    auto* window = new EncyclopediaWindow(context_, nullptr);
    window->Restore();
    SetText(*window, "编辑框关键词", "a|b");
    Click(*window, "按钮读取");
    QVERIFY(WaitForJobs(*window));
    // The read button is enabled again once the jobs have ended.
    QVERIFY(Find<QPushButton>(*window, "按钮读取")->isEnabled());
    QCoreApplication::processEvents();
    const QString entry = "苹果是一种水果。\n常见于\n北方\n地区。\n";
    QCOMPARE(Find<QPlainTextEdit>(*window, "编辑框结果")->toPlainText(), entry + entry);
    window->close();
  }

  void longTailCollectsAndLogs() {
    auto* window = new LongTailWindow(context_, nullptr);
    window->Restore();
    // The keyword box of this window is a QPlainTextEdit, so it is filled directly rather than
    // through SetText.
    Find<QPlainTextEdit>(*window, "编辑框关键词")->setPlainText("女装");
    SetText(*window, "编辑框层次", "1");
    // Pause is disabled before collecting starts and enabled right after the click.
    QVERIFY(!Find<QPushButton>(*window, "按钮暂停")->isEnabled());
    Click(*window, "按钮采集");
    QVERIFY(Find<QPushButton>(*window, "按钮暂停")->isEnabled());
    QVERIFY(WaitForJobs(*window));
    QCOMPARE(Find<QPushButton>(*window, "按钮采集")->text(), QString("采集"));
    QCoreApplication::processEvents();
    QCOMPARE(Find<QPlainTextEdit>(*window, "编辑框结果")->toPlainText(),
             QString("女装品牌\n女装搭配\n男装"));
    QVERIFY(Find<QPlainTextEdit>(*window, "编辑框日志")->toPlainText().endsWith("采集完成！\n"));
    window->close();
    settings_->SelectSection("长尾词语采集器");
    QCOMPARE(settings_->ReadText("关键词", ""), std::string("女装"));
  }

  void articleCollectorStoresIntoAccessAndLogs() {
    // The dialog helper is held for the whole test, because WasShown checks the message shown when
    // collecting ends.
    AnsweredDialogs answers;
    auto* window = new ArticleCollectorWindow(context_, nullptr);
    window->Restore();
    // The test starts from the rule the controls already hold and replaces only the markers the
    // fixture pages need. ShowRule then writes it back into the controls that the start button
    // reads.
    CollectRule rule = window->RuleFromControls();
    rule.prefix = services_->Base() + "/news/list_";
    rule.first = "1";
    // With first and last both "1", a single list page is requested.
    rule.last = "1";
    rule.list_start = "<ul class=\"list\">";
    rule.list_end = "</ul>";
    rule.article_start = "<a href=\"";
    rule.article_end = "\"";
    rule.title_start = "<h1>";
    rule.title_end = "</h1>";
    rule.body_start = "<div id=\"content\">";
    rule.body_end = "</div>";
    window->ShowRule(rule);
    auto* access = Find<QCheckBox>(*window, "选择框采集Access");
    SetText(*window, "编辑框保存路径",
            QString::fromStdString(PathToUtf8(folder_->path())) + "/a.txt");
    // The Access box is disabled while the save path ends in .txt. A .mdb path enables it and
    // checks it.
    QVERIFY(!access->isEnabled());
    const QString database = QString::fromStdString(PathToUtf8(folder_->path())) + "/采集.mdb";
    SetText(*window, "编辑框保存路径", database);
    QVERIFY(access->isEnabled());
    QVERIFY(access->isChecked());  // the box follows the extension
    Click(*window, "按钮开始");
    QCOMPARE(Find<QPushButton>(*window, "按钮开始")->text(), QString("停止采集"));
    // The log window is already visible right after the click, before the jobs finish.
    QVERIFY(window->log_window()->isVisible());
    QVERIFY(WaitForJobs(*window));
    QCOMPARE(Find<QPushButton>(*window, "按钮开始")->text(), QString("开始采集"));
    QCOMPARE(window->windowTitle(), QString("文章采集器"));
    QVERIFY(WasShown("采集完毕！"));
    QCoreApplication::processEvents();
    const QString log = Find<QPlainTextEdit>(*window->log_window(), "编辑框日志")->toPlainText();
    QVERIFY(log.contains(" 开始任务"));
    QVERIFY(log.contains(" 结束任务"));
    std::string error;
    // The database the run wrote is opened for reading, using the table name "Brenvo".
    auto table =
        AccessTable::OpenForReading(PathFromUtf8(database.toStdString()), "Brenvo", &error);
    QVERIFY(table);
    QCOMPARE(table->RecordCount(), std::uint64_t{2});  // the link without a page stores nothing
    window->log_window()->close();
    window->close();
  }

  // Export, change the controls, import from the same file, then export again to a second file.
  // Equal bytes show that import restores every exported value and that export writes the same
  // values the same way.
  void ruleFilesExportAndImportByteForByte() {
    AnsweredDialogs answers;
    auto* window = new ArticleCollectorWindow(context_, nullptr);
    window->Restore();
    Click(*window, "单选框固定");
    Find<QPlainTextEdit>(*window, "编辑框固定")->setPlainText("http://a/1.htm\nhttp://a/2.htm");
    // The value "02" must keep its leading zero through export and import, so it is carried as
    // text.
    SetText(*window, "编辑框数1", "02");
    Find<QComboBox>(*window, "组合框编码")->setCurrentIndex(2);
    const QString first = QString::fromStdString(PathToUtf8(folder_->path() / "规则一.ini"));
    const QString second = QString::fromStdString(PathToUtf8(folder_->path() / "规则二.ini"));
    // SetNextPaths gives the path the next file dialog returns, so no dialog waits for input.
    ui::Dialogs::SetNextPaths({first});
    Click(*window, "按钮导出配置");
    // Each of these three changes differs from the exported rule, so the checks after import show
    // that it put them back.
    SetText(*window, "编辑框数1", "7");
    Click(*window, "单选框递进");
    Find<QComboBox>(*window, "组合框编码")->setCurrentIndex(0);
    ui::Dialogs::SetNextPaths({first});
    Click(*window, "按钮导入配置");
    QCOMPARE(Find<QLineEdit>(*window, "编辑框数1")->text(), QString("02"));
    QVERIFY(Find<QRadioButton>(*window, "单选框固定")->isChecked());
    QCOMPARE(Find<QComboBox>(*window, "组合框编码")->currentIndex(), 2);
    ui::Dialogs::SetNextPaths({second});
    Click(*window, "按钮导出配置");
    QCOMPARE(ReadFileBytes(PathFromUtf8(second.toStdString())),
             ReadFileBytes(PathFromUtf8(first.toStdString())));
    // The window's own section is the same rule.
    window->close();
    // Closing stores the rule in the window's own section, with the radio choice written as "假"
    // under "递进".
    settings_->SelectSection("文章采集器");
    QCOMPARE(settings_->ReadText("递进数1", ""), std::string("02"));
    QCOMPARE(settings_->ReadText("递进", ""), std::string("假"));
  }

  void pageSourceViewerReadsAndFinds() {
    AnsweredDialogs answers;
    auto* window = new PageSourceWindow(context_, nullptr);
    window->Restore();
    // The viewer fetches a fixture page through the configured base address.
    SetText(*window, "编辑框网址", QString::fromStdString(services_->Base()) + "/news/a2.htm");
    Click(*window, "按钮读取");
    QVERIFY(WaitForJobs(*window));
    QVERIFY(Find<QPushButton>(*window, "按钮读取")->isEnabled());
    QVERIFY(Find<QPlainTextEdit>(*window, "编辑框代码")->toPlainText().contains("统一码的正文"));
    // Find ignores case: the target "CONTENT" selects the lowercase "content" in the code box.
    SetText(*window, "编辑框目标", "CONTENT");
    Click(*window, "按钮查找");
    QCOMPARE(Find<QPlainTextEdit>(*window, "编辑框代码")->textCursor().selectedText(),
             QString("content"));
    SetText(*window, "编辑框目标", "没有的字");
    Click(*window, "按钮查找");
    // A target that is not in the code shows this message.
    QVERIFY(WasShown("完全找不到啦！"));
    window->close();
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<FixtureServices> services_;
  // context_ holds a raw pointer to settings_ and the folder path, so each window built from it
  // relies on the members above staying alive until cleanup.
  ui::ProgramContext context_;
};

}  // namespace brenvo

QTEST_MAIN(brenvo::CollectorWindowsTest)
#include "collector_windows_test.moc"

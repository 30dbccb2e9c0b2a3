#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_io.h"
#include "regex_assistant/ui/input_dialog.h"
#include "regex_assistant/ui/regex_assistant_window.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/settings_keys.h"
#include "support/temp_folder.h"
#include "support/text_file_cases.h"
#include "ui/dialogs.h"

namespace brenvo::ui {

using testing_support::AnsweredDialogs;
using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::Type;
using testing_support::WaitForJobs;
using testing_support::WasShown;

class RegexAssistantWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<AnsweredDialogs> answers_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<RegexAssistantWindow> window_;

  const std::filesystem::path& Home() const { return folder_->path(); }

  RegexAssistantWindow& Open() {
    window_ = std::make_unique<RegexAssistantWindow>(store_.get(), Home());
    window_->show();
    return *window_;
  }
  RegexAssistantWindow& W() { return *window_; }
  QTableView* Results() { return Find<QTableView>(W(), "提取结果"); }
  QString Header(int column) {
    return Results()->model()->headerData(column, Qt::Horizontal).toString();
  }
  // The folder as the choosers give it.
  QString Dir() const { return QString::fromStdString(PathToUtf8(folder_->path())); }
  std::string Read(std::string_view name) const {
    return folder_->Read(folder_->path() / PathFromUtf8(name));
  }

 private slots:
  void init() {
    folder_ = std::make_unique<TempFolder>();
    store_ = std::make_unique<SettingsStore>();
    store_->Open(Home() / "Brenvo配置.ini");
    answers_ = std::make_unique<AnsweredDialogs>();
  }
  void cleanup() {
    window_.reset();
    answers_.reset();
    store_.reset();
    folder_.reset();
  }

  void TypingAnExpressionFillsRowsAndGroupColumns() {
    Open();
    QCOMPARE(window_->windowTitle(), QStringLiteral("Rexolo(Vemquist) v1.54"));
    SetText(W(), "提取文本", "a=1 b=2 c=3");
    Type(W(), "表达式", "(\\w)=(\\d)");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 3);
    QCOMPARE(Results()->model()->columnCount(), 4);
    QCOMPARE(Header(2), QStringLiteral("子文本 (1)"));
    QCOMPARE(Header(3), QStringLiteral("子文本 (2)"));
    QCOMPARE(Results()->model()->index(1, 3).data().toString(), QStringLiteral("2"));
    QCOMPARE(Find<QLabel>(W(), "标签3")->text(),
             QStringLiteral("提取结果 - 提取数量:3,子文本数量:2"));

    // Selecting a row selects its match in the text.
    Results()->setCurrentIndex(Results()->model()->index(1, 0));
    QCOMPARE(Find<QPlainTextEdit>(W(), "提取文本")->textCursor().selectedText(),
             QStringLiteral("b=2"));

    // A following pattern without groups drops the group columns.
    SetText(W(), "表达式", "\\d");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->columnCount(), 2);
    QCOMPARE(Results()->model()->rowCount(), 3);

    // Without "全局匹配" at most one row.
    Click(W(), "全局匹配");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 1);
  }

  void WithoutAutoPreviewNothingRunsUntilExtract() {
    Open();
    Click(W(), "自动预览");
    QVERIFY(!Find<QCheckBox>(W(), "自动预览")->isChecked());
    SetText(W(), "提取文本", "x1y2");
    Type(W(), "表达式", "\\d");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 0);
    Click(W(), "提取");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 2);
  }

  void AnEditDuringASlowPreviewShowsOnlyTheNewestResult() {
    Open();
    SetText(W(), "提取文本", QString(30, 'a') + "c");
    // Backtracking without end: still running when the next edit comes.
    SetText(W(), "表达式", "(a+)+b");
    SetText(W(), "表达式", "c");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 1);
    QCOMPARE(Results()->model()->index(0, 1).data().toString(), QStringLiteral("c"));
    // The superseded run, stopped, never replaces it.
    QCOMPARE(Results()->model()->rowCount(), 1);
    QCOMPARE(Find<QLabel>(W(), "标签3")->text(),
             QStringLiteral("提取结果 - 提取数量:1,子文本数量:0"));
  }

  void WindowOpensWhollyOnTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Never placed: centred. Saved running off the bottom: moved up, whole.
    Open();
    QVERIFY(screen.contains(window_->frameGeometry()));
    QCOMPARE(window_->frameGeometry().center(), screen.center());
    window_.reset();
    store_->SelectSection("Rexolo");
    store_->WriteNumber("窗口左边", 30);
    store_->WriteNumber("窗口顶边", screen.bottom() - 100);
    store_->WriteNumber("窗口宽度", 500);  // below the window's minimum size
    store_->WriteNumber("窗口高度", 400);
    Open();
    QVERIFY(screen.contains(window_->frameGeometry()));
    QCOMPARE(window_->frameGeometry().bottom(), screen.bottom());
    QCOMPARE(window_->frameGeometry().left(), 30);
  }

  // Closed and opened again and again, the window stays exactly where it was.
  void PlaceIsKeptExactlyOverRestarts() {
    Open();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const QRect screen = window_->screen()->availableGeometry();
    const QPoint place(
        screen.left() + std::max(0, (screen.width() - window_->frameGeometry().width()) / 3),
        screen.top() + 50);
    window_->move(place);
    const QRect first = window_->frameGeometry();
    QCOMPARE(first.topLeft(), place);
    for (int start = 0; start < 3; ++start) {
      window_->close();
      window_.reset();
      Open();
      QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
      QCOMPARE(window_->frameGeometry(), first);
    }
  }

  void InvalidPatternShowsNoMatchAndWhere() {
    Open();
    SetText(W(), "提取文本", "abc");
    SetText(W(), "表达式", "a(b");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Find<QLabel>(W(), "标签3")->text(), QStringLiteral("提取结果 - 完全没有匹配项目"));
    QVERIFY(Find<QLabel>(W(), "标签3")->styleSheet().contains("255, 0, 0"));
    // Why, in Chinese, and where.
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("表达式有误：缺少右括号 )（位置 3）"));
    // Fixing it clears the notice.
    SetText(W(), "表达式", "a(b)");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 1);
    QVERIFY(window_->statusBar()->currentMessage().isEmpty());
  }

  void ClassicExpressionGoesToTheLastFocusedExpression() {
    Open();
    auto* classic = Find<QComboBox>(W(), "经典正则组");
    const int chinese = classic->findText(QStringLiteral("匹配中文字符"));
    QVERIFY(chinese >= 0);
    // Before any expression box had the focus nothing happens.
    emit classic->activated(chinese);
    QVERIFY(Find<QPlainTextEdit>(W(), "表达式")->toPlainText().isEmpty());

    Find<QTabWidget>(W(), "选择夹")->setCurrentIndex(1);
    auto* match = Find<QPlainTextEdit>(W(), "匹配表达式");
    match->setPlainText("ab");
    match->setFocus();
    QFocusEvent focus_in(QEvent::FocusIn);
    QApplication::sendEvent(match, &focus_in);
    QTextCursor cursor = match->textCursor();
    cursor.setPosition(1);
    match->setTextCursor(cursor);
    emit classic->activated(chinese);
    QCOMPARE(match->toPlainText(), QStringLiteral("a[\\u4e00-\\u9fa5]b"));
  }

  void TabsShowOptionsOnlyOnWorkingTabsAndFlagsRerunTheReplacement() {
    Open();
    auto* tabs = Find<QTabWidget>(W(), "选择夹");
    tabs->setCurrentIndex(2);
    QVERIFY(!Find<QWidget>(W(), "框4")->isVisible());
    QCOMPARE(Find<QTreeWidget>(W(), "语法")->topLevelItemCount(), 31);
    tabs->setCurrentIndex(1);
    QVERIFY(Find<QWidget>(W(), "框4")->isVisible());

    SetText(W(), "替换文本", "a1b2");
    SetText(W(), "替换表达式", "【$1】");
    SetText(W(), "匹配表达式", "(\\d)");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Find<QPlainTextEdit>(W(), "替换结果")->toPlainText(), QStringLiteral("a【1】b【2】"));
    Click(W(), "全局匹配");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Find<QPlainTextEdit>(W(), "替换结果")->toPlainText(), QStringLiteral("a【1】b2"));
  }

  void CopyByTemplateCopiesOneLinePerRowAndKeepsTheTemplate() {
    Open();
    SetText(W(), "提取文本", "a=1 b=2");
    SetText(W(), "表达式", "(\\w)=(\\d)");
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 2);
    InputDialog::SetNextResult({true, QStringLiteral("##\t#2")});
    Click(W(), "标签13");
    QVERIFY(InputDialog::LastPrompt().startsWith(QStringLiteral("请输入要复制的列，## 序号列")));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t1\n2\t2"));
    QCOMPARE(Find<QLabel>(W(), "标签13")->text(), QStringLiteral("已复制"));
    window_->SaveSettings();
    store_->SelectSection("Rexolo");
    QCOMPARE(store_->ReadText("复制表达式", ""), std::string("##\t#2"));
  }

  void SettingsComeBackAndResetEmptiesThem() {
    Open();
    SetText(W(), "表达式", "(\\d+)元");
    SetText(W(), "提取文本", "一\n二 12元");
    SetText(W(), "编辑框过滤", "*.htm");
    Find<QComboBox>(W(), "组合框编码")->setCurrentIndex(2);
    Click(W(), "匹配多行");
    Find<QTabWidget>(W(), "选择夹")->setCurrentIndex(1);
    window_->close();
    window_.reset();

    Open();
    QCOMPARE(Find<QPlainTextEdit>(W(), "表达式")->toPlainText(), QStringLiteral("(\\d+)元"));
    QCOMPARE(Find<QPlainTextEdit>(W(), "提取文本")->toPlainText(), QStringLiteral("一\n二 12元"));
    QCOMPARE(Find<QLineEdit>(W(), "编辑框过滤")->text(), QStringLiteral("*.htm"));
    QCOMPARE(Find<QComboBox>(W(), "组合框编码")->currentIndex(), 2);
    QVERIFY(Find<QCheckBox>(W(), "匹配多行")->isChecked());
    QCOMPARE(Find<QTabWidget>(W(), "选择夹")->currentIndex(), 1);
    // The restored expression is previewed at once.
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Results()->model()->rowCount(), 1);

    bool restarted = false;
    window_->SetRestartHandler([&] { restarted = true; });
    Click(W(), "文字保存配置", Qt::RightButton);
    QVERIFY(restarted);
    QVERIFY(!window_->isVisible());
    QCOMPARE(store_->Bytes(), std::string());
    QCOMPARE(std::filesystem::file_size(Home() / "Brenvo配置.ini"), std::uintmax_t{0});
  }

  void ASettingsFileInItsLayoutComesBackWholeAndIsWrittenInTheSameLayout() {
    // Every key of the section, in the order the window writes them.
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"提取_表达式", "(\\d+)元"}, {"提取_文本", "一┊*┊二 12元"},
        {"替换_匹配表达式", "(a)"},  {"替换_替换表达式", "<$1>┊*┊"},
        {"替换_文本", "abc"},        {"分隔条_提取1", "120"},
        {"分隔条_提取2", "260"},     {"分隔条_替换1", "130"},
        {"分隔条_替换2", "240"},     {"分隔条_替换3", "350"},
        {"窗口位置", "1"},           {"窗口左边", "10"},
        {"窗口顶边", "30"},          {"窗口宽度", "760"},
        {"窗口高度", "700"},         {"复制表达式", "##\t#1"},
        {"当前栏目", "0"},           {"提取路径", "/srv/文章"},
        {"替换路径", "/srv/替换"},   {"文件编码", "3"},
        {"文件过滤", "*.htm"},       {"忽略大小写", "假"},
        {"匹配多行", "真"},          {"全局匹配", "假"},
        {"自动预览", "假"},
    };
    std::string text = "[Rexolo]\r\n";
    for (const auto& [key, value] : stored) text += key + "=" + value + "\r\n";
    store_->ReplaceContent(text, false);
    const std::string before = store_->Bytes();

    Open();
    QCoreApplication::processEvents();
    QCOMPARE(Find<QPlainTextEdit>(W(), "表达式")->toPlainText(), QStringLiteral("(\\d+)元"));
    QCOMPARE(Find<QPlainTextEdit>(W(), "提取文本")->toPlainText(), QStringLiteral("一\n二 12元"));
    QCOMPARE(Find<QPlainTextEdit>(W(), "替换表达式")->toPlainText(), QStringLiteral("<$1>\n"));
    QCOMPARE(Find<QTabWidget>(W(), "选择夹")->currentIndex(), 0);
    QCOMPARE(Find<QComboBox>(W(), "组合框编码")->currentIndex(), 3);
    QCOMPARE(Find<QLineEdit>(W(), "编辑框过滤")->text(), QStringLiteral("*.htm"));
    QVERIFY(!Find<QCheckBox>(W(), "忽略大小写")->isChecked());
    QVERIFY(Find<QCheckBox>(W(), "匹配多行")->isChecked());
    // The stored rectangle is the window's outer one, its frame included.
    QCOMPARE(window_->frameGeometry(), QRect(10, 30, 760, 700));
    QCOMPARE(Find<QWidget>(W(), "分隔条_提取2")->geometry().top(), 260);

    // Saved unchanged, the file stays byte for byte what it was, the places of the splitter
    // on the tab not shown included.
    window_->SaveSettings();
    QCOMPARE(store_->Bytes(), before);
    // The replacement tab's splitter takes its places when the tab is first shown.
    Find<QTabWidget>(W(), "选择夹")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QCOMPARE(Find<QWidget>(W(), "分隔条_替换1")->geometry().top(), 130);
    QCOMPARE(Find<QWidget>(W(), "分隔条_替换3")->geometry().top(), 350);

    // Written into a new file, the keys come in the same order of first writes (the store
    // puts each new key first in its section, so the file lists them last written first).
    window_.reset();
    store_->ReplaceContent("", false);
    Open();
    window_->SaveSettings();
    std::vector<std::string> keys;
    for (auto entry = stored.rbegin(); entry != stored.rend(); ++entry) {
      keys.push_back(entry->first);
    }
    QCOMPARE(testing_support::KeysInSettingsFile(store_->Bytes()), keys);
  }

  void SaveReportsDoneAndAMaximisedWindowReopensMaximised() {
    Open();
    Click(W(), "文字保存配置");
    QVERIFY(Dialogs::ShownMessages().contains(QStringLiteral("Brenvo：|保存完毕！")));
    window_.reset();
    store_->SelectSection("Rexolo");
    store_->WriteNumber("窗口位置", 3);
    Open();
    QVERIFY(window_->windowState().testFlag(Qt::WindowMaximized));
  }

  void BatchExtractionOverAFolderAsksToOpenTheOutput() {
    QDir(Dir()).mkpath("in");
    folder_->Write("in/a.txt", "\xBC\xD7\xD2\xD2 x");  // 甲乙 in GBK
    folder_->Write("in/b.txt", "\xEF\xBB\xBF丙丁 y");
    folder_->Write("in/c.ini", "戊己");
    Open();
    SetText(W(), "表达式", "[\\u4e00-\\u9fa5]{2,}");
    Dialogs::SetNextPaths({Dir() + "/in"});
    Dialogs::SetNextAnswer(QMessageBox::No);
    auto* label = Find<QLabel>(W(), "标签提取");
    Click(W(), "标签提取");
    QVERIFY(WaitForJobs(W()));
    QVERIFY(!window_->BatchRunning());
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(label->text(), QStringLiteral("批处理.."));
    QCOMPARE(Read("in/批量提取结果/a.txt"), std::string("\xBC\xD7\xD2\xD2\r\n"));
    QCOMPARE(Read("in/批量提取结果/b.txt"), std::string("\xB1\xFB\xB6\xA1\r\n"));
    QCOMPARE(Read("in/批量提取结果/c.ini"), std::string("<missing>"));
    const QString question = QStringLiteral("信息：|批量提取完毕！文件输出在这个文件夹 >> \r\n") +
                             Dir() + QStringLiteral("/in/批量提取结果\r\n\r\n是否立即打开？");
    QVERIFY2(Dialogs::ShownMessages().contains(question),
             qPrintable(Dialogs::ShownMessages().join("\n")));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Rexolo(Vemquist) v1.54"));
  }

  void BatchReplacementOverChosenFilesReportsAnUnreadableOne() {
    QDir(Dir()).mkpath("in");
    folder_->Write("in/a.txt", "a1b2");
    Open();
    Find<QTabWidget>(W(), "选择夹")->setCurrentIndex(1);
    SetText(W(), "匹配表达式", "(\\d)");
    SetText(W(), "替换表达式", "<$1>");
    Dialogs::SetNextPaths({Dir() + "/in/a.txt", Dir() + "/in/gone.txt"});
    Dialogs::SetNextAnswer(QMessageBox::No);
    Click(W(), "标签替换", Qt::RightButton);
    QVERIFY(WaitForJobs(W()));
    QVERIFY(!window_->BatchRunning());
    QVERIFY(WaitForJobs(W()));
    QCOMPARE(Find<QLabel>(W(), "标签替换")->text(), QStringLiteral("批处理.."));
    QCOMPARE(Read("in/批量替换结果/a.txt"), std::string("a<1>b<2>"));
    QCOMPARE(Read("in/a.txt"), std::string("a1b2"));
    QVERIFY(WasShown("gone.txt"));
    // The folder of the chosen files is remembered for the next run.
    window_->SaveSettings();
    store_->SelectSection("Rexolo");
    QCOMPARE(QString::fromStdString(store_->ReadText("替换路径", "")), Dir() + "/in");
  }
  // "文件.." appends each chosen file's text in whatever encoding it is; a file that is not
  // text is left out and listed once, never appended as garbage or cut at a zero byte.
  void InputDialogAppendsTextFilesAndListsTheOthers() {
    QStringList chosen;
    QString expected;
    QStringList refused;
    for (const auto& c : testing_support::TextFileCases()) {
      const QString path = QString::fromStdString(PathToUtf8(folder_->Write(c.name, c.bytes)));
      chosen << path;
      if (c.text) {
        expected += QString::fromStdString(c.content) + QLatin1Char('\n');
      } else {
        refused << path;
      }
    }
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // the editor's line ends
    InputDialog dialog(InputDialogOptions{});
    dialog.show();
    Dialogs::ClearShownMessages();
    Dialogs::SetNextPaths(chosen);
    Click(dialog, "文件..");
    QCOMPARE(Find<QPlainTextEdit>(dialog, "编辑框正文")->toPlainText(), expected);
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    const QString message = Dialogs::ShownMessages().value(0);
    QVERIFY2(message.contains(QStringLiteral("未导入")), qPrintable(message));
    for (const QString& path : refused) QVERIFY2(message.contains(path), qPrintable(path));
    dialog.done(QDialog::Accepted);
  }
  void InputDialogAsksBeforeDroppingAnEditAndHasAReadOnlyForm() {
    InputDialogOptions options;
    options.initial = QStringLiteral("#0");
    InputDialog dialog(options);
    dialog.show();
    auto* editor = Find<QPlainTextEdit>(dialog, "编辑框正文");
    QVERIFY(editor != nullptr);
    QCOMPARE(Find<QPlainTextEdit>(dialog, "编辑框提示")->toPlainText(),
             QStringLiteral("请输入数据："));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Brenvo："));
    editor->setPlainText(QStringLiteral("## #0"));
    Dialogs::SetNextAnswer(QMessageBox::No);
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QVERIFY(
        Dialogs::ShownMessages().contains(QStringLiteral("Brenvo：|内容已被改动，是否要放弃？")));
    Click(dialog, "恢复");
    QCOMPARE(editor->toPlainText(), QStringLiteral("#0"));
    dialog.reject();  // unchanged: closes without asking
    QVERIFY(!dialog.isVisible());

    InputDialogOptions empty;
    InputDialog no_initial(empty);
    Click(no_initial, "恢复");
    QVERIFY(Dialogs::ShownMessages().contains(QStringLiteral("信息：|启动值为空！")));

    InputDialogOptions details;
    details.read_only = true;
    InputDialog read_only(details);
    read_only.show();
    QVERIFY(Find<QPlainTextEdit>(read_only, "编辑框正文")->isReadOnly());
    QVERIFY(!Find<QPushButton>(read_only, "确定")->isVisible());
    QVERIFY(!Find<QPushButton>(read_only, "文件..")->isVisible());
    QCOMPARE(Find<QPushButton>(read_only, "取消")->text(), QStringLiteral("关闭(&G)"));
    QCOMPARE(Find<QPlainTextEdit>(read_only, "编辑框提示")->toPlainText(),
             QStringLiteral("以下为信息详情："));
  }
  void ARunningBatchStopsOnAClickAndStillAsks() {
    QDir(Dir()).mkpath("slow");
    // Every file sends the pattern into backtracking without end, so each takes a while.
    const std::string slow = std::string(40, 'a') + "c";
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) folder_->Write("slow/" + std::to_string(i) + ".txt", slow);
    Open();
    SetText(W(), "表达式", "(a+)+b");
    Dialogs::SetNextPaths({Dir() + "/slow"});
    Dialogs::SetNextAnswer(QMessageBox::No);
    auto* label = Find<QLabel>(W(), "标签提取");
    Click(W(), "标签提取");
    QVERIFY(window_->BatchRunning());
    QCOMPARE(label->text(), QStringLiteral("立即停止.."));
    Click(W(), "标签提取");
    QCOMPARE(label->text(), QStringLiteral("停止中.."));
    QVERIFY(WaitForJobs(W()));
    QVERIFY(!window_->BatchRunning());
    QCOMPARE(label->text(), QStringLiteral("批处理.."));
    QVERIFY(QDir(Dir() + "/slow/批量提取结果").entryList(QDir::Files).size() < kFiles);
    QVERIFY(WasShown(QStringLiteral("批量提取完毕！")));
    QVERIFY(window_->statusBar()->currentMessage().contains(QStringLiteral("已停止")));
  }
};

}  // namespace brenvo::ui

QTEST_MAIN(brenvo::ui::RegexAssistantWindowTest)
#include "regex_assistant_window_test.moc"

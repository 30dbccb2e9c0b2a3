// The three language tool windows driven by their controls against a stand-in for the
// language service on 127.0.0.1.

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "language_tools/language_service_fixture.h"
#include "language_tools/ui/language_tool_windows.h"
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

namespace {

// Returns the box's text as Qt holds it, where CRLF from the service reads back as "\n". That is
// why the expected strings in these tests use "\n".
QString Box(const QWidget& window, const char* name) {
  return Find<QPlainTextEdit>(window, QString::fromUtf8(name))->toPlainText();
}

QStringList Items(const QWidget& window, const char* name) {
  QStringList items;
  auto* list = Find<QListWidget>(window, QString::fromUtf8(name));
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Waits for the window's work to finish (on its jobs' own signals), then tells whether the
// button shows its caption again.
bool WaitForCaption(const QWidget& window, const char* button, const char* caption) {
  auto* push = Find<QPushButton>(window, QString::fromUtf8(button));
  return WaitForJobs(window) && push->text() == QString::fromUtf8(caption);
}

}  // namespace

// QtTest runs init before and cleanup after each private slot. Each test therefore starts with a
// new temporary folder, settings file and service.
class LanguageToolWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<TempFolder>();
    settings_ = std::make_unique<SettingsStore>();
    QVERIFY(settings_->Open(folder_->path() / "Varimond.ini"));
    service_ = std::make_unique<testing_support::LanguageServiceFixture>();
    settings_->SelectSection(kWebServicesSection);
    // The windows look up the service base under this key in the web services section, which
    // points them at the test service.
    settings_->WriteText("语言工具", service_->Base());
    context_.settings = settings_.get();
    context_.home = folder_->path();
  }
  void cleanup() {
    // Teardown runs in reverse order of creation, so the settings are closed before their folder
    // is removed.
    service_.reset();
    settings_.reset();
    folder_.reset();
  }

  void essayCollectorSearchesSortsShowsAndExports() {
    AnsweredDialogs dialogs;
    EssayCollectorWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框关键词", "春天");
    Click(window, "搜索");
    // While a search is running, the search button reads 停止. This is checked right after the
    // click, before the jobs finish.
    QCOMPARE(Find<QPushButton>(window, "搜索")->text(), QString("停止"));
    QVERIFY(WaitForCaption(window, "搜索", "搜索"));
    auto* list = Find<QTreeWidget>(window, "列表框项目");
    QCOMPARE(list->topLevelItemCount(), 5);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("春天1"));
    QCOMPARE(list->topLevelItem(0)->text(4), QString("春天 来了—\r\n花开了"));

    // Word counts sort by their value (250 < 400 < 1000 as text would not).
    list->sortByColumn(2, Qt::AscendingOrder);
    // After an ascending sort on the word count column, 春天4 (250) comes first and 春/天?5 (900)
    // comes last.
    QCOMPARE(list->topLevelItem(0)->text(2), QString("250"));
    QCOMPARE(list->topLevelItem(4)->text(2), QString("900"));
    // The list goes back to number order, so row 1 is essay 2 again for the steps below.
    list->sortByColumn(0, Qt::AscendingOrder);

    // A right click on a row shows its essay.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    // The context-menu signal is emitted directly at the row's centre in place of a real right
    // click, and this loads essay 2.
    emit list->customContextMenuRequested(row.center());
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Box(window, "编辑框作文"), QString("第2篇正文 \n第二行"));

    // The limit, then the selection buttons and the export of the selected rows.
    SetText(window, "篇数上限", "2");
    // With the limit set to 2, the new search replaces the five rows with two.
    Click(window, "搜索");
    QVERIFY(WaitForCaption(window, "搜索", "搜索"));
    QCOMPARE(list->topLevelItemCount(), 2);
    // 选定 selects every row; 反选 then inverts the selection, leaving none selected.
    Click(window, "选定");
    QCOMPARE(list->selectedItems().size(), 2);
    Click(window, "反选");
    QCOMPARE(list->selectedItems().size(), 0);
    list->topLevelItem(1)->setSelected(true);
    // The queued path answers the next file dialog. Its folder and ".txt" extension decide where
    // the export is written and how it is named.
    ui::Dialogs::SetNextPaths({QString::fromStdString(PathToUtf8(folder_->path() / "任意.txt"))});
    Click(window, "导出选定");
    QVERIFY(WaitForCaption(window, "导出选定", "导出选定"));
    QVERIFY(WasShown("完成导出"));
    QCOMPARE(ReadFileBytes(folder_->path() / PathFromUtf8("春天2.txt")),
             std::optional<std::string>(ToAnsiBytes("第2篇正文 \r\n第二行")));
    // Only the selected row was exported, so essay 1 has no file.
    QVERIFY(!IsExistingFile(folder_->path() / PathFromUtf8("春天1.txt")));
  }

  void wordLibraryQueriesEveryWordAndKeepsItsOptions() {
    WordLibraryWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框词", "好看|快乐");
    // This turns the custom format on; the saved setting is checked as true below.
    Click(window, "自定义返回格式 >>>");
    Click(window, "获取");
    QVERIFY(WaitForCaption(window, "获取", "获取"));
    QCOMPARE(Box(window, "编辑框近义词"), QString("好看{美丽|漂亮}\n快乐{高兴|愉快|欢乐}\n"));
    QCOMPARE(Box(window, "编辑框反义词"), QString("好看{难看}\n快乐{悲伤|痛苦}\n"));
    QCOMPARE(Box(window, "编辑框相关词"), QString("好看{好看的|中看}\n快乐{快乐人生}\n"));

    // Save writes the window's options to the section read below. Each ReadBool default is set
    // against the expected value, so a missing key would fail the check.
    window.Save();
    settings_->SelectSection("网络工具_中文词库查询器");
    QCOMPARE(settings_->ReadBool("自定义返回格式 >>>", false), true);
    QCOMPARE(settings_->ReadBool("查相关词：", false), true);
    QCOMPARE(QString::fromStdString(settings_->ReadText("组合模板", "")),
             QString("#查询词#{#结果词#}"));
    QCOMPARE(QString::fromStdString(settings_->ReadText("分隔符", "")), QString("|"));
    QCOMPARE(QString::fromStdString(settings_->ReadText("词", "")), QString("好看|快乐"));
  }

  void dictionaryLooksUpOnEnterAndListsPickCharacters() {
    AnsweredDialogs dialogs;
    CharacterDictionaryWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "编辑框字", "好");
    // Pressing Enter in the character box starts the same lookup as the button.
    QTest::keyClick(Find<QWidget>(window, "编辑框字"), Qt::Key_Return);
    QVERIFY(WaitForCaption(window, "<<< 查字", "<<< 查字"));
    QCOMPARE(Box(window, "编辑框基本"), QString("hǎo\n优点多的"));
    QCOMPARE(Box(window, "编辑框详细"), QString("详细：\n好，美也"));
    QCOMPARE(Items(window, "列表框相关字"), QStringList({"她", "妙"}));
    QCOMPARE(Items(window, "列表框同音字"), QStringList({"号", "豪", "浩"}));
    // Picking a homophone in the list puts it in the character box.
    Find<QListWidget>(window, "列表框同音字")->setCurrentRow(1);
    QCOMPARE(Find<QLineEdit>(window, "编辑框字")->text(), QString("豪"));

    SetText(window, "编辑框字", "乙");
    Click(window, "<<< 查字");
    QVERIFY(WaitForCaption(window, "<<< 查字", "<<< 查字"));
    QVERIFY(WasShown("这是个神马字，竟然没有它的踪迹！"));

    // The homophone option is switched off, so it reads false even though the read defaults to
    // true. The related-character option stays on.
    Click(window, "查同音字");
    window.Save();
    settings_->SelectSection("网络工具_汉语字典查询器");
    QCOMPARE(settings_->ReadBool("查同音字", true), false);
    QCOMPARE(settings_->ReadBool("查相关字", false), true);
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<testing_support::LanguageServiceFixture> service_;
  ui::ProgramContext context_;
};

}  // namespace brenvo

// The Q_OBJECT class is defined in this .cpp file, so its moc output is included here.
QTEST_MAIN(brenvo::LanguageToolWindowsTest)
#include "language_tool_windows_test.moc"

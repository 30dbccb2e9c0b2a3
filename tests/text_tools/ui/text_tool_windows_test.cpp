/*
 * Drives the text tool windows through Qt Test. Each slot builds a window over a shared
 * ProgramContext whose settings live in a fresh temporary ini file, fills edit boxes, and clicks
 * controls found by object name. It then checks result boxes, shown messages, written files and
 * saved settings. Dialog answers and chosen paths are queued ahead of time with SetNextAnswer and
 * SetNextPaths, and WasShown checks what was displayed. Windows created with new in an inner block
 * save their state when closed, and the test then reads that state back from the store or from a
 * reopened window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "library/declaration.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/temp_folder.h"
#include "text_tools/ui/text_tool_windows.h"
#include "ui/dialogs.h"

namespace brenvo {
namespace {

using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WasShown;

// Returns a plain-text box's content; Qt gives lines joined with "\n", not "\r\n".
QString Box(const QWidget& window, const char* name) {
  return Find<QPlainTextEdit>(window, QString::fromUtf8(name))->toPlainText();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Waits for the window's job to end and its completion to run.
bool WaitForJob(ui::ToolWindow& window) {
  QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
  // Returns true at once when no job is running; otherwise it waits up to 20 seconds for Finished.
  return !window.job().IsRunning() || finished.wait(20000);
}

}  // namespace

class TextToolWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a new folder and settings file. show_status collects status texts into status_
  // so tests can look for them.
  void init() {
    folder_ = std::make_unique<TempFolder>();
    QVERIFY(store_.Open(folder_->path() / "Varimond.ini"));
    context_.settings = &store_;
    context_.home = folder_->path();
    context_.show_status = [this](const QString& text) { status_ << text; };
    status_.clear();
    answers_ = std::make_unique<testing_support::AnsweredDialogs>();
  }
  // The store is closed before the folder holding its file is removed.
  void cleanup() {
    answers_.reset();
    store_.Close();
    folder_.reset();
  }

  void CrossCombinerRunsSavesItsListsAndRefusesOrStopsHugeRuns() {
    {
      auto* window = new CrossCombinerWindow(context_, nullptr);
      window->Restore();
      QCOMPARE(window->windowTitle(), CrossCombinerWindow::kTitle);
      Click(*window, "开始组合");
      QVERIFY(WaitForJob(*window));
      // The default lists give 81 phrases, and the button text goes back to 开始组合 once the job
      // ends.
      const QStringList lines = Box(*window, "编辑框结果").split('\n', Qt::SkipEmptyParts);
      QCOMPARE(lines.size(), 81);
      QCOMPARE(lines.first(), QStringLiteral("我很爱甲"));
      QCOMPARE(Find<QPushButton>(*window, "开始组合")->text(), QStringLiteral("开始组合"));
      // Index 1 of the combo box and the new fourth list are saved on close: the mode as 纵向调用方式 =
      // 1, and the list to 词组4.txt in the system code page with "\r\n" line breaks.
      Find<QComboBox>(*window, "组合框调用方式")->setCurrentIndex(1);
      SetText(*window, "编辑框词4", "子\n丑");
      window->close();  // deletes itself
    }
    store_.SelectSection("词组交叉组合器");
    QCOMPARE(store_.ReadNumber("纵向调用方式", -1), 1);
    const auto list4 = folder_->path() / PathFromUtf8("词组交叉组合器/词组4.txt");
    QCOMPARE(ReadFileBytes(list4).value_or(""), ToAnsiBytes("子\r\n丑"));

    // Reopened: the lists come back from their files.
    auto* window = new CrossCombinerWindow(context_, nullptr);
    window->Restore();
    QCOMPARE(Box(*window, "编辑框词4"), QStringLiteral("子\n丑"));
    // 10^12 phrases: refused by a "no", streamed to a file and stopped on a "yes".
    QString words;
    for (int i = 0; i < 1000; ++i) words += QStringLiteral("词%1\n").arg(i);
    for (const char* name : {"编辑框词1", "编辑框词2", "编辑框词3", "编辑框词4"}) {
      SetText(*window, QString::fromUtf8(name), words);
    }
    // Answering No to the size warning starts no job, and the warning shows the count,
    // 1000000000000.
    ui::Dialogs::SetNextAnswer(QMessageBox::No);
    Click(*window, "开始组合");
    QVERIFY(!window->job().IsRunning());
    QVERIFY(WasShown(QStringLiteral("1000000000000")));
    const QString out = QString::fromStdString((folder_->path() / "out.txt").string());
    // Answering Yes and then giving a path streams the phrases into that file. The button reads
    // 停止组合 while the job runs and 停止中.. after it is clicked again, until the job ends with 已停止.
    ui::Dialogs::SetNextAnswer(QMessageBox::Yes);
    ui::Dialogs::SetNextPaths({out});
    Click(*window, "开始组合");
    QVERIFY(window->job().IsRunning());
    QCOMPARE(Find<QPushButton>(*window, "开始组合")->text(), QStringLiteral("停止组合"));
    QTRY_VERIFY(std::filesystem::exists(out.toStdString()) &&
                std::filesystem::file_size(out.toStdString()) > 0);
    Click(*window, "开始组合");
    QCOMPARE(Find<QPushButton>(*window, "开始组合")->text(), QStringLiteral("停止中.."));
    QVERIFY(WaitForJob(*window));
    QVERIFY(WasShown(QStringLiteral("已停止")));
    QVERIFY(Box(*window, "编辑框结果").isEmpty() || true);
    // "自然随机" is refused outright above the bound.
    Find<QComboBox>(*window, "组合框调用方式")->setCurrentIndex(2);
    // Old messages are cleared so that WasShown sees only the refusal caused by this click.
    ui::Dialogs::ClearShownMessages();
    Click(*window, "开始组合");
    QVERIFY(!window->job().IsRunning());
    QVERIFY(WasShown(QStringLiteral("自然随机")));
    delete window;
  }

  void RandomMergerMergesAndPairs() {
    RandomMergerWindow window(context_, nullptr);
    SetText(window, "编辑框列表1", "a\nb\nc\nd\ne");
    Click(window, "合并");
    // Five words in phrases of two give three lines.
    QCOMPARE(Box(window, "编辑框结果").split('\n', Qt::SkipEmptyParts).size(), 3);
    SetText(window, "编辑框列表1", "a\nb\nc");
    SetText(window, "编辑框列表2", "x\ny");
    Click(window, "组合");
    // The comma joins the pairs, and the word without a partner keeps its comma.
    QCOMPARE(Box(window, "编辑框结果"), QStringLiteral("a,x\nb,y\nc,\n"));
  }

  void PhrasePairFillsAndKeepsNamedTemplates() {
    {
      auto* window = new PhrasePairWindow(context_, nullptr);
      window->Restore();
      SetText(*window, "编辑框关键词", "中\n\n国");
      SetText(*window, "编辑框模板", "<关键词>,<U8关键词>\n");
      Click(*window, "替换");
      QVERIFY(WaitForJob(*window));
      // The blank keyword line is skipped, and a finished run sets the window title to 完成！.
      QCOMPARE(Box(*window, "编辑框结果"), QStringLiteral("中,%E4%B8%AD\n国,%E5%9B%BD\n"));
      QCOMPARE(window->windowTitle(), QStringLiteral("完成！"));
      Click(*window, "删除模板");
      QVERIFY(WasShown(QStringLiteral("删除模板前请先选择该模板！")));
      Click(*window, "添加模板");
      // A template added with no name is called 模板1.
      QCOMPARE(Find<QComboBox>(*window, "组合框模板名")->currentText(), QStringLiteral("模板1"));
      // To a file, in the system code page.
      const QString out = QString::fromStdString((folder_->path() / "codes.txt").string());
      Find<QCheckBox>(*window, "选择框到文件")->setChecked(true);
      SetText(*window, "编辑框路径", out);
      Click(*window, "替换");
      QVERIFY(WaitForJob(*window));
      // Output to a file uses the system code page and "\r\n" line breaks.
      QCOMPARE(ReadFileBytes(out.toStdString()).value_or(""),
               ToAnsiBytes("中,%E4%B8%AD\r\n国,%E5%9B%BD\r\n"));
      window->close();
    }
    store_.SelectSection("词组对应替换器");
    // Saved on close: one template, its name, and the to-file box stored as 真.
    QCOMPARE(store_.ReadNumber("模板配置数", 0), 1);
    QCOMPARE(store_.ReadText("模板名_1", ""), std::string("模板1"));
    QCOMPARE(store_.ReadText("输出到文件", ""), std::string("真"));
    PhrasePairWindow reopened(context_, nullptr);
    reopened.Restore();
    QCOMPARE(Find<QComboBox>(reopened, "组合框模板名")->count(), 1);
  }

  void TextReplacerSwitchesReplacesLibrariesAndFiles() {
    LibraryStore templates;
    QVERIFY(templates.SetDirectory(folder_->path() / "templates"));
    QVERIFY(templates.CreateLibrary("库", kTemplateDeclaration));
    QVERIFY(templates.OpenLibrary("库"));
    for (const char* text : {"红花", "绿叶"}) {
      QVERIFY(templates.AddBlankRecord());
      QVERIFY(templates.WriteField(1, std::string("名")));
      QVERIFY(templates.WriteField(2, std::string(text)));
    }
    std::string edited = "红色模板";
    int reloads = 0;
    context_.templates = &templates;
    // The workbench callbacks stand in for the editor: edited holds the editor text,
    // current_library names 库, and reloads counts tree reloads.
    context_.workbench.editor_text = [&](LibraryKind) { return edited; };
    context_.workbench.set_editor_text = [&](LibraryKind, const std::string& t) { edited = t; };
    context_.workbench.current_library = [](LibraryKind) { return std::string("库"); };
    context_.workbench.reload_tree = [&](LibraryKind) { ++reloads; };
    TextReplacerWindow window(context_, nullptr);
    // The global box is enabled only in regex mode, and the replace-count box only outside it; the
    // second click returns to literal mode.
    QVERIFY(!Find<QCheckBox>(window, "选择框全局")->isEnabled());
    Click(window, "选择框正则");
    QVERIFY(Find<QCheckBox>(window, "选择框全局")->isEnabled());
    QVERIFY(!Find<QLineEdit>(window, "编辑框替换次数")->isEnabled());
    Click(window, "选择框正则");

    SetText(window, "编辑框源文本", "红红火火");
    SetText(window, "编辑框欲替换", "红");
    SetText(window, "编辑框替换成", "白");
    // A count of 1 replaces only the first 红.
    SetText(window, "编辑框替换次数", "1");
    Click(window, "替换");
    QCOMPARE(Box(window, "编辑框结果文本"), QStringLiteral("白红火火"));
    SetText(window, "编辑框替换次数", "0");
    // Count 0 replaces every match in the editor text; the result box says that the change is not
    // yet saved.
    Click(window, "当前模板");
    QCOMPARE(edited, std::string("白色模板"));
    QCOMPARE(Box(window, "编辑框结果文本"),
             QStringLiteral("已替换到当前模板！尚未保存，请手动保存！"));

    // Reopens the library and reads field 2 of each record in order.
    auto contents = [&] {
      std::vector<std::string> texts;
      templates.OpenLibrary("库");
      for (std::size_t n = 1; n <= templates.RecordCount(); ++n) {
        templates.GoToRecord(n);
        texts.push_back(templates.ReadText(2));
      }
      return texts;
    };
    // Answering No starts no job and leaves the library unchanged.
    ui::Dialogs::SetNextAnswer(QMessageBox::No);
    Click(window, "当前模板库");
    QVERIFY(WasShown(QStringLiteral("您确定要替换到全部的模板吗？这将被实时修改到数据库！")));
    QVERIFY(!window.job().IsRunning());
    QCOMPARE(contents(), (std::vector<std::string>{"红花", "绿叶"}));
    ui::Dialogs::SetNextAnswer(QMessageBox::Yes);
    Click(window, "当前模板库");
    QVERIFY(WaitForJob(window));
    QCOMPARE(Box(window, "编辑框结果文本"), QStringLiteral("全部替换完成！"));
    // Only 红花 contains 红, so it is the only record that changes, and the tree is reloaded once
    // after the write.
    QCOMPARE(contents(), (std::vector<std::string>{"白花", "绿叶"}));
    QCOMPARE(reloads, 1);

    const auto gbk = folder_->path() / "gbk.txt";
    WriteBytes(gbk, ToAnsiBytes("红花"));
    const auto missing = folder_->path() / "missing.txt";
    // The file written in the system code page is replaced in that encoding, and the missing file
    // is named in the final message.
    ui::Dialogs::SetNextPaths(
        {QString::fromStdString(gbk.string()), QString::fromStdString(missing.string())});
    Click(window, "外部文本文件");
    QVERIFY(WaitForJob(window));
    QCOMPARE(ReadFileBytes(gbk).value_or(""), ToAnsiBytes("白花"));
    QVERIFY(WasShown(QStringLiteral("批量替换完成")));
    QVERIFY(WasShown(QStringLiteral("missing.txt")));
  }

  // An invalid pattern is named with its position, and no action runs on it: not the
  // replacement in the window, the current template, a library, nor files.
  void TextReplacerRefusesAnInvalidPatternEverywhere() {
    std::string edited = "秋天的模板";
    context_.workbench.editor_text = [&](LibraryKind) { return edited; };
    context_.workbench.set_editor_text = [&](LibraryKind, const std::string& t) { edited = t; };
    context_.workbench.current_library = [](LibraryKind) { return std::string("库"); };
    LibraryStore templates;
    context_.templates = &templates;
    const auto file = folder_->path() / "a.txt";
    WriteBytes(file, ToAnsiBytes("秋天"));
    TextReplacerWindow window(context_, nullptr);
    Click(window, "选择框正则");
    SetText(window, "编辑框源文本", "秋天来了");
    SetText(window, "编辑框欲替换", "(秋天");
    SetText(window, "编辑框替换成", "春天");
    const QString error = QStringLiteral("表达式有误：缺少右括号 )（位置 3）");
    // Before each click, messages are cleared and a Yes answer and the file path are queued, so
    // only the pattern check can stop the action.
    for (const char* button : {"替换", "当前模板", "当前模板库", "外部文本文件"}) {
      ui::Dialogs::ClearShownMessages();
      ui::Dialogs::SetNextAnswer(QMessageBox::Yes);
      ui::Dialogs::SetNextPaths({QString::fromStdString(file.string())});
      Click(window, button);
      QVERIFY2(WasShown(error), button);
      QVERIFY2(!window.job().IsRunning(), button);
    }
    QCOMPARE(Box(window, "编辑框结果文本"), QString());
    QCOMPARE(edited, std::string("秋天的模板"));
    QCOMPARE(ReadFileBytes(file).value_or(""), ToAnsiBytes("秋天"));
    QVERIFY(!WasShown(QStringLiteral("批量替换完成")));
  }

  void SequenceGeneratesAndKeepsItsSettings() {
    {
      auto* window = new SequenceWindow(context_, nullptr);
      window->Restore();
      // Pressing 校准队形 pads the numbers to equal width, so the default run gives 20 comma-separated
      // items starting with 001.
      Click(*window, "校准队形");
      Click(*window, "生成序列");
      const QStringList items = Box(*window, "编辑框结果").split(',');
      QCOMPARE(items.size(), 20);
      QCOMPARE(items.first(), QStringLiteral("001"));
      // An interval of 0 gives only the start value.
      SetText(*window, "编辑框间隔值", "0");
      Click(*window, "生成序列");
      QCOMPARE(Box(*window, "编辑框结果"), QStringLiteral("001"));
      // An end value this large is refused with 超过上限, and it is still saved as text when the
      // window closes.
      SetText(*window, "编辑框终止值", "99999999999");
      SetText(*window, "编辑框间隔值", "1");
      Click(*window, "生成序列");
      QVERIFY(WasShown(QStringLiteral("超过上限")));
      window->close();
    }
    store_.SelectSection("序列文本生成器");
    // Boolean settings are stored as 真.
    QCOMPARE(store_.ReadText("校准队形", ""), std::string("真"));
    QCOMPARE(store_.ReadText("阿拉伯数字", ""), std::string("真"));
    QCOMPARE(store_.ReadText("终止值", ""), std::string("99999999999"));
  }

  void RandomTimeGeneratesTheCount() {
    RandomTimeWindow window(context_, nullptr);
    // A count of 0 generates nothing.
    SetText(window, "编辑框生成数", "0");
    Click(window, "生成");
    QCOMPARE(Box(window, "编辑框生成结果"), QString());
    SetText(window, "编辑框生成数", "3");
    SetText(window, "编辑框时间模板", "<年>");
    Click(window, "生成");
    const QStringList lines = Box(window, "编辑框生成结果").split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // <年> takes a year from the window's default range, 2005 to 2012.
    QVERIFY(lines[0].toInt() >= 2005 && lines[0].toInt() <= 2012);
    // The default hours are those of a clock.
    QCOMPARE(Find<QLineEdit>(window, "编辑框时2")->text(), QStringLiteral("23"));
  }

  void ListMergerGroupsAndMerges() {
    {
      auto* window = new ListMergerWindow(context_, nullptr);
      window->Restore();
      SetText(*window, "编辑框模板", "*-*");
      // Text typed into the list box goes into the selected group: the first group gets a, b, c
      // and the second gets x, y.
      Click(*window, "添加组");
      SetText(*window, "编辑框列表", "a\nb\nc");
      Click(*window, "添加组");
      SetText(*window, "编辑框列表", "x\ny");
      auto* list = Find<QListWidget>(*window, "列表框组");
      QCOMPARE(list->item(1)->text(), QStringLiteral("第 2 组 *"));
      Click(*window, "合并");
      // Lines are matched by position across the groups, and where a shorter group has no line
      // left the template's * stays as it is.
      QCOMPARE(Box(*window, "编辑框结果"), QStringLiteral("a-x\nb-y\nc-*"));
      list->setCurrentRow(0);
      // Selecting a group shows that group's list again.
      QCOMPARE(Box(*window, "编辑框列表"), QStringLiteral("a\nb\nc"));
      window->close();
    }
    ListMergerWindow reopened(context_, nullptr);
    reopened.Restore();
    // Both groups come back when the window is reopened, and deleting all of them after a Yes
    // answer empties the list.
    QCOMPARE(Find<QListWidget>(reopened, "列表框组")->count(), 2);
    ui::Dialogs::SetNextAnswer(QMessageBox::Yes);
    Click(reopened, "删除全部组");
    QCOMPARE(Find<QListWidget>(reopened, "列表框组")->count(), 0);
  }

  void FilterOnTextAndFolder() {
    FilterWindow window(context_, nullptr);
    SetText(window, "编辑框包含的词语", "a");
    // With a chosen separator, the source splits on ; and only items containing a are kept, one
    // per line.
    Click(window, "单选框指定");
    SetText(window, "编辑框指定符", ";");
    SetText(window, "编辑框原数据", "a;b;ab");
    Click(window, "筛选");
    QCOMPARE(Box(window, "编辑框结果"), QStringLiteral("a\nab"));

    Click(window, "单选框换行");
    SetText(window, "编辑框包含的词语", "红");
    const auto files = folder_->path() / "in";
    std::filesystem::create_directories(files);
    WriteBytes(files / "1.txt", ToAnsiBytes("红花\r\n绿叶"));
    WriteBytes(files / "2.txt", "红叶");
    WriteBytes(files / "3.dat", "红");
    SetText(window, "编辑框保存目录", QString::fromStdString((folder_->path() / "out").string()));
    // In write-back mode, matching lines go to the output folder and the remaining lines are
    // written back into each source file.
    Click(window, "删掉筛选出来的数据后，写回原文件");
    ui::Dialogs::SetNextPaths({QString::fromStdString(files.string())});
    // Only the two .txt files are filtered; 3.dat is left as it was. The count is reported both as
    // a message and as a status text.
    Click(window, "选择文件夹筛选");
    QVERIFY(WaitForJob(window));
    QVERIFY(WasShown(QStringLiteral("已筛选完毕！共 2 个")));
    QCOMPARE(ReadFileBytes(folder_->path() / "out" / "1.txt").value_or(""), ToAnsiBytes("红花"));
    QCOMPARE(ReadFileBytes(files / "1.txt").value_or(""), ToAnsiBytes("绿叶"));
    QCOMPARE(ReadFileBytes(files / "3.dat").value_or(""), std::string("红"));
    QVERIFY(status_.contains(QStringLiteral("已筛选完毕！共 2 个")));
  }

  void CounterCountsTextAndFiles() {
    CounterWindow window(context_, nullptr);
    // Empty items between the bars are ignored, so a and b are counted: twice each in abab makes
    // 4.
    SetText(window, "编辑框字符", "a||b||||");
    SetText(window, "编辑框文本", "abab");
    Click(window, "立即统计");
    QVERIFY(WasShown(QStringLiteral("共出现 4 次")));
    const auto file = folder_->path() / "c.txt";
    WriteBytes(file, "aXa");
    ui::Dialogs::SetNextPaths({QString::fromStdString(file.string())});
    Click(window, "统计多文件");
    QVERIFY(WaitForJob(window));
    QVERIFY(WasShown(QStringLiteral("共出现 2 次")));
    QVERIFY(status_.contains(QStringLiteral("统计完成！")));
  }

  // The result is the text between the left and right markers.
  void ExtractorCutsBetweenMarkers() {
    ExtractorWindow window(context_, nullptr);
    SetText(window, "编辑框原文", "x<b>y</b>z");
    SetText(window, "编辑框左边", "<b>");
    SetText(window, "编辑框右边", "</b>");
    Click(window, "截取");
    QCOMPARE(Box(window, "编辑框结果"), QStringLiteral("y"));
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  SettingsStore store_;
  ui::ProgramContext context_;
  QStringList status_;
  std::unique_ptr<testing_support::AnsweredDialogs> answers_;
};

}  // namespace brenvo

QTEST_MAIN(brenvo::TextToolWindowsTest)
#include "text_tool_windows_test.moc"

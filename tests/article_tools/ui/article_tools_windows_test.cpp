/*
 * Drives each article tools window through its named child widgets as a user would, under Qt Test.
 * Every test slot gets from init a fresh temporary folder with its own settings file and template
 * library, and a ProgramContext whose workbench callbacks stand in for the main window: the editor
 * text lives in editor_, tree reloads are counted in reloads_, and the output folder is dir_/out.
 * Dialogs are answered ahead of time through ui::Dialogs::SetNext… and checked afterwards with
 * WasShown, while background jobs are awaited through a QSignalSpy on their Finished signal.
 * BareDesktop replaces the desktop where a test needs every open request to fail.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "article_tools/library_texts.h"
#include "article_tools/ui/article_processor_window.h"
#include "article_tools/ui/file_viewer_window.h"
#include "article_tools/ui/pinyin_window.h"
#include "article_tools/ui/regex_debug_window.h"
#include "article_tools/ui/script_window.h"
#include "article_tools/ui/string_inserter_window.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/temp_folder.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WasShown;

// A desktop without a file manager or a browser: nothing opens.
class BareDesktop : public Desktop {
 public:
  // Records what it was asked to open and reports failure, as if no program could open it.
  bool Open(const QUrl& url) override {
    asked << url;
    return false;
  }
  // Records the files and answers false before returning, so the window takes its fallback path
  // within the same click.
  void ShowItems(const QList<QUrl>& files, std::function<void(bool)> answered) override {
    asked << files;
    answered(false);
  }
  QList<QUrl> asked;
};

}  // namespace

class ArticleToolsWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<TempFolder>();
    dir_ = folder_->path();
    QVERIFY(settings_.Open(dir_ / "Varimond.ini"));
    QVERIFY(templates_.SetDirectory(dir_ / "templates"));
    context_ = {};
    context_.settings = &settings_;
    context_.home = dir_;
    context_.templates = &templates_;
    // Library actions always target "模板库1", the library the tests create.
    context_.workbench.current_library = [](LibraryKind) { return std::string("模板库1"); };
    context_.workbench.reload_tree = [this](LibraryKind) { ++reloads_; };
    // Reading and writing the current template go to editor_, so a test can set the text before a
    // click and check it after.
    context_.workbench.editor_text = [this](LibraryKind) { return editor_; };
    context_.workbench.set_editor_text = [this](LibraryKind, const std::string& text) {
      editor_ = text;
    };
    // The output folder is dir_/out, which the viewer tests fill.
    context_.workbench.output_folder = [this] { return PathToUtf8(dir_ / "out"); };
    answers_ = std::make_unique<testing_support::AnsweredDialogs>();
  }
  void cleanup() {
    // Dialog answers go first, and the settings file is closed before the folder holding it is
    // deleted.
    answers_.reset();
    settings_.Close();
    folder_.reset();
  }

  // A folder batch replaces the articles under their new names; the settings come back.
  void ProcessorFolderBatchAndSettings() {
    std::filesystem::create_directories(dir_ / "in");
    std::ofstream(dir_ / "in" / PathFromUtf8("旧标题.txt")) << ToAnsiBytes("正文");
    {
      ArticleProcessorWindow window(context_, nullptr);
      window.Restore();
      QCOMPARE(window.windowTitle(), ArticleProcessorWindow::kTitle);
      // Ticking title insertion enables its placement combo box.
      Click(window, "选择框标题插入词");
      QVERIFY(Find<QComboBox>(window, "组合框标题插入选项")->isEnabled());
      // A batch with no keywords is refused with a message before any dialog.
      Click(window, "按钮批量处理");
      QVERIFY(WasShown(QStringLiteral("请先添加关键词组！")));
      // The keyword list is kept in the button's "tag" property.
      Find<QPushButton>(window, "按钮关键词组")->setProperty("tag", QStringLiteral("新"));
      // Index 1 puts the keyword before the title, as the output name "新，旧标题.txt" shows.
      Find<QComboBox>(window, "组合框标题插入选项")->setCurrentIndex(1);
      SetText(window, "编辑框间隔符", QStringLiteral("，"));
      // The folder dialog is answered in advance with dir_/in.
      ui::Dialogs::SetNextPaths({ui::Q(PathToUtf8(dir_ / "in"))});
      // The spy is attached before the click so a quick Finished is not missed.
      QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
      Click(window, "按钮批量处理文件夹");
      QVERIFY(finished.wait(5000));
      QVERIFY(std::filesystem::exists(dir_ / "in" / PathFromUtf8("新，旧标题.txt")));
      QVERIFY(!std::filesystem::exists(dir_ / "in" / PathFromUtf8("旧标题.txt")));
      // Once the job has finished the button carries its idle caption.
      QCOMPARE(Find<QPushButton>(window, "按钮批量处理文件夹")->text(),
               QStringLiteral("  批量处理(文件夹)"));
      // Save runs while the window still exists; the new window below must restore the same state
      // from settings_.
      window.Save();
    }
    ArticleProcessorWindow again(context_, nullptr);
    again.Restore();
    QVERIFY(Find<QCheckBox>(again, "选择框标题插入词")->isChecked());
    QCOMPARE(Find<QComboBox>(again, "组合框标题插入选项")->currentIndex(), 1);
    // Settings() gives back the keyword list restored from the saved settings.
    QCOMPARE(again.Settings().keywords, std::string("新"));
  }

  void ProcessorQuickPreview() {
    ArticleProcessorWindow window(context_, nullptr);
    window.Restore();
    Click(window, "选择框正文替换");
    SetText(window, "编辑框匹配式", QStringLiteral("文本行"));
    SetText(window, "编辑框替换式", QStringLiteral("行"));
    // Only replacement is on, and the preview window holds the processed body.
    Click(window, "按钮预览效果");
    QVERIFY(window.Preview() != nullptr);
    const QString body = Find<QPlainTextEdit>(*window.Preview(), "编辑框新内容")->toPlainText();
    QVERIFY(body.contains(QStringLiteral("这是行1。")));
    // The check passes only if every 文本行 in the previewed body was replaced.
    QVERIFY(!body.contains(QStringLiteral("文本行")));
  }

  // The library-wide insertion: cancel changes nothing, OK changes every template at once.
  void InserterLibraryCancelAndCommit() {
    QVERIFY(templates_.CreateLibrary("模板库1", TemplateStoreDefinition().declaration));
    QVERIFY(AddTemplateRecord(templates_, "模板库1", "一", "甲"));
    QVERIFY(AddTemplateRecord(templates_, "模板库1", "二", "乙"));
    StringInserterWindow window(context_, nullptr);
    window.Restore();
    Find<QComboBox>(window, "组合框插选项")->setCurrentIndex(2);  // 行后插
    SetText(window, "编辑框字串", QStringLiteral("S"));
    // Cancel on the confirmation must start no job and leave the records as they were.
    ui::Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Click(window, "按钮当前模板库");
    QVERIFY(WasShown(
        QStringLiteral("确定要将字串随机插入到当前库下的全部模板中吗？这将实时修改到库！")));
    QVERIFY(!window.job().IsRunning());
    auto texts = ReadLibraryTexts(templates_, LibraryKind::kTemplate, "模板库1");
    QCOMPARE(texts->records[0].second, std::string("甲"));

    ui::Dialogs::SetNextAnswer(QMessageBox::Ok);
    // Attached before the click, as above.
    QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
    Click(window, "按钮当前模板库");
    QVERIFY(finished.wait(5000));
    texts = ReadLibraryTexts(templates_, LibraryKind::kTemplate, "模板库1");
    QCOMPARE(texts->records[0].second, std::string("甲S"));
    QCOMPARE(texts->records[1].second, std::string("乙S"));
    // The tree is reloaded once, after the whole library is written.
    QCOMPARE(reloads_, 1);
    QCOMPARE(Find<QPlainTextEdit>(window, "编辑框结果")->toPlainText(),
             QStringLiteral("已插入到全部模板库"));

    editor_ = "a";
    // The current-template action runs at once on editor_, with no job: "a" becomes "aS".
    Click(window, "按钮当前模板");
    QCOMPARE(editor_, std::string("aS"));
    // Index 4 shows the first count box and hides the second.
    Find<QComboBox>(window, "组合框插选项")->setCurrentIndex(4);
    QVERIFY(Find<QLineEdit>(window, "编辑框次数1")->isVisibleTo(&window));
    QVERIFY(!Find<QLineEdit>(window, "编辑框次数2")->isVisibleTo(&window));
  }

  void ViewerListsRenamesAndRefuses() {
    std::filesystem::create_directories(dir_ / "out");
    std::ofstream(dir_ / "out" / "a.b.txt") << "A";
    std::ofstream(dir_ / "out" / "c.txt") << "C";
    FileViewerWindow window(context_, nullptr);
    window.Restore();
    // ListFolder reads the output folder, dir_/out.
    window.ListFolder();
    auto* list = Find<QListWidget>(window, "列表框文件列表");
    QCOMPARE(list->count(), 2);
    // Selecting a row shows that file's text.
    list->setCurrentRow(0);
    QCOMPARE(Find<QPlainTextEdit>(window, "编辑框内容")->toPlainText(), QStringLiteral("A"));
    // The rename dialog is answered with "c.txt", a name already taken, so the rename fails and
    // c.txt keeps "C".
    ui::Dialogs::SetNextText(QStringLiteral("c.txt"));
    Click(window, "重命名");
    QVERIFY(WasShown(QStringLiteral("更改文件名失败！")));
    QCOMPARE(ReadFileBytes(dir_ / "out" / "c.txt"), std::optional<std::string>("C"));
    ui::Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Click(window, "删除文件");
    QVERIFY(std::filesystem::exists(dir_ / "out" / "a.b.txt"));
    ui::Dialogs::SetNextAnswer(QMessageBox::Ok);
    // After OK the file is deleted and its row leaves the list.
    Click(window, "删除文件");
    QVERIFY(!std::filesystem::exists(dir_ / "out" / "a.b.txt"));
    QCOMPARE(list->count(), 1);
  }

  // Subfolders are listed beside the files; a double click opens one, ".." goes back up.
  void ViewerListsAndEntersSubfolders() {
    std::filesystem::create_directories(dir_ / "out" / "子目录");
    std::ofstream(dir_ / "out" / "a.txt") << "A";
    std::ofstream(dir_ / "out" / "子目录" / "b.txt") << "B";
    FileViewerWindow window(context_, nullptr);
    window.Restore();
    window.ListFolder();
    auto* folders = Find<QListWidget>(window, "列表框目录");
    auto* files = Find<QListWidget>(window, "列表框文件列表");
    // ".." comes first, then the subfolder, which is not among the files.
    QCOMPARE(folders->count(), 2);
    QCOMPARE(folders->item(0)->text(), QStringLiteral(".."));
    QCOMPARE(folders->item(1)->text(), QStringLiteral("子目录"));
    QCOMPARE(files->count(), 1);
    // Emitting itemActivated stands in for a double click.
    emit folders->itemActivated(folders->item(1));
    QCOMPARE(Find<QLineEdit>(window, "目录框")->text(),
             QString::fromStdString(PathToUtf8(dir_ / "out" / "子目录")));
    QCOMPARE(files->count(), 1);
    QCOMPARE(files->item(0)->text(), QStringLiteral("b.txt"));
    // Inside the subfolder only ".." is listed as a folder.
    QCOMPARE(folders->count(), 1);
    emit folders->itemActivated(folders->item(0));
    QCOMPARE(Find<QLineEdit>(window, "目录框")->text(),
             QString::fromStdString(PathToUtf8(dir_ / "out")));
    QCOMPARE(files->item(0)->text(), QStringLiteral("a.txt"));
  }

  // Without a file manager, "定位文件" says so and where the file is.
  void ViewerSaysWhenNoFileManagerCanShowTheFile() {
    std::filesystem::create_directories(dir_ / "out");
    std::ofstream(dir_ / "out" / "a.txt") << "A";
    BareDesktop desktop;
    // The fake desktop is installed for this test only.
    Desktop::Install(&desktop);
    FileViewerWindow window(context_, nullptr);
    window.Restore();
    window.ListFolder();
    Find<QListWidget>(window, "列表框文件列表")->setCurrentRow(0);
    Click(window, "定位文件");
    // Uninstalled before the checks: a failing QCOMPARE returns from the slot, and the global must
    // not keep pointing at the local desktop.
    Desktop::Install(nullptr);
    QCOMPARE(desktop.asked.size(), 2);  // the file manager, then the folder
    QVERIFY(WasShown(QStringLiteral("没有找到文件管理器，文件位于：") +
                     QString::fromStdString(PathToUtf8(dir_ / "out" / "a.txt"))));
  }

  // An invalid pattern says why and where instead of showing "no match"; the replacement
  // shows nothing. The replace tab's boxes carry their headers.
  void DebugExecutorNamesAnInvalidPattern() {
    RegexDebugWindow window(context_, nullptr);
    window.Restore();
    SetText(window, "搜索文本", "010-12345678");
    SetText(window, "表达式", "(\\d{3,4}-(\\d{7,8})");
    // Position 18 is the pattern's length in characters: the missing parenthesis is reported at
    // the end.
    const QString error = QStringLiteral("表达式有误：缺少右括号 )（位置 18）");
    QCOMPARE(Find<QLabel>(window, "搜索")->text(), error);
    // An invalid pattern leaves the results table empty instead of reporting no match.
    QCOMPARE(Find<QTableWidget>(window, "搜索结果")->rowCount(), 0);
    SetText(window, "表达式", "(\\d{3,4})-(\\d{7,8})");
    QCOMPARE(Find<QLabel>(window, "搜索")->text(),
             QStringLiteral("搜索结果 - 匹配数量:1,子匹配数量:2"));

    // Tab 1 is the replace tab.
    Find<QTabWidget>(window, "选择夹")->setCurrentIndex(1);
    SetText(window, "替换文本", "秋天来了");
    SetText(window, "替换表达式", "春天");
    SetText(window, "匹配表达式", "(秋天");
    QCOMPARE(Find<QPlainTextEdit>(window, "替换结果")->toPlainText(), QString());
    QCOMPARE(Find<QLabel>(window, "标签替换结果")->text(),
             QStringLiteral("表达式有误：缺少右括号 )（位置 3）"));
    SetText(window, "匹配表达式", "秋天");
    QCOMPARE(Find<QPlainTextEdit>(window, "替换结果")->toPlainText(), QStringLiteral("春天来了"));
    // A valid pattern puts the plain header back.
    QCOMPARE(Find<QLabel>(window, "标签替换结果")->text(), QStringLiteral("替换结果"));
    QStringList headers;
    auto* splitter = Find<QSplitter>(window, "分隔条_替换1");
    // Each pane of the splitter carries a QLabel header; the first one found is read.
    for (int i = 0; i < splitter->count(); ++i)
      headers << splitter->widget(i)->findChild<QLabel*>()->text();
    QCOMPARE(headers, (QStringList{"要替换的文本", "匹配表达式", "替换表达式", "替换结果"}));
  }

  // The executor keeps its place and its splitters: the keys are written and read back.
  void DebugExecutorKeepsItsPlace() {
    QPoint place;
    int width = 0;
    {
      RegexDebugWindow window(context_, nullptr);
      window.Restore();
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      // Somewhere else than where it opened, wholly on the screen.
      const QRect screen = window.screen()->availableGeometry();
      // (Its strip of construct buttons may make it wider than a small screen.)
      place =
          QPoint(screen.left() + std::max(0, (screen.width() - window.frameGeometry().width()) / 3),
                 screen.top() + 15);
      window.move(place);
      // The frame width is taken after the move, to check the restored width against.
      width = window.frameGeometry().width();
      // Save runs inside the block, before the window is destroyed.
      window.Save();
    }
    // The keys are read straight from the settings store, under the window's section.
    settings_.SelectSection("正则调试执行器");
    // -1 as the default makes a missing key fail the check.
    QCOMPARE(settings_.ReadNumber("窗口位置", -1), std::int64_t{0});
    QCOMPARE(settings_.ReadNumber("窗口左边", -1), std::int64_t{place.x()});
    QCOMPARE(settings_.ReadNumber("窗口顶边", -1), std::int64_t{place.y()});
    QCOMPARE(settings_.ReadNumber("窗口宽度", -1), std::int64_t{width});
    QVERIFY(settings_.ReadNumber("分隔条_搜索1", -1) > 0);
    // The second search splitter position must lie beyond the first.
    QVERIFY(settings_.ReadNumber("分隔条_搜索2", -1) > settings_.ReadNumber("分隔条_搜索1", -1));
    RegexDebugWindow again(context_, nullptr);
    again.Restore();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // The restored window must open exactly where the first one was left.
    QCOMPARE(again.frameGeometry().topLeft(), place);
    QCOMPARE(again.frameGeometry().width(), width);
  }

  // The keyword list is edited in the list editor, with its 恢复, 清空 and 粘贴.
  void ProcessorKeywordsUseTheListEditor() {
    ArticleProcessorWindow window(context_, nullptr);
    window.Restore();
    auto* keywords = Find<QPushButton>(window, "按钮关键词组");
    keywords->setProperty("tag", QStringLiteral("甲\r\n乙"));
    bool seen = false;
    // Clicking the button opens a modal editor and blocks, so the zero-delay timer runs inside the
    // modal's event loop to check and answer it.
    QTimer::singleShot(0, this, [&seen] {
      auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(editor);
      for (const char* name : {"按钮恢复", "按钮清空", "按钮粘贴"})
        QVERIFY(editor->findChild<QPushButton*>(QString::fromUtf8(name)) != nullptr);
      editor->findChild<QPlainTextEdit*>(QStringLiteral("编辑框正文"))
          ->setPlainText(QStringLiteral("丙"));
      editor->findChild<QPushButton*>(QStringLiteral("按钮确定"))->click();
      seen = true;
    });
    keywords->click();
    // seen confirms the timer ran, so the checks inside it really happened.
    QVERIFY(seen);
    // OK writes the edited list back into the button's tag.
    QCOMPARE(keywords->property("tag").toString(), QStringLiteral("丙"));
  }

  void PinyinAndScript() {
    PinyinWindow pinyin(context_, nullptr);
    pinyin.Restore();
    SetText(pinyin, "编辑框汉字", QStringLiteral("中国abc"));
    Click(pinyin, "全部小写");
    Click(pinyin, "转换拼音");
    // The result box shows "\n" line ends.
    QCOMPARE(Find<QPlainTextEdit>(pinyin, "编辑框结果")->toPlainText(),
             QStringLiteral("zhong guo abc\n"));
    // Keep-spaces is available only once clear-non-letters is ticked.
    QVERIFY(!Find<QCheckBox>(pinyin, "保留空格")->isEnabled());
    Click(pinyin, "清除非字母");
    QVERIFY(Find<QCheckBox>(pinyin, "保留空格")->isEnabled());

    ScriptWindow script(context_, nullptr);
    script.Restore();
    SetText(script, "编辑框原文", QStringLiteral("汉字"));
    Click(script, "转换>>");
    QCOMPARE(Find<QPlainTextEdit>(script, "编辑框转换后")->toPlainText(), QStringLiteral("漢字"));
    editor_ = "汉";
    Click(script, "转换到 >>");  // 当前模板
    // The converted text goes to the current template, here editor_.
    QCOMPARE(editor_, std::string("漢"));
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::filesystem::path dir_;
  SettingsStore settings_;
  LibraryStore templates_;
  // Rebuilt in init for each test; its callbacks capture this.
  ui::ProgramContext context_;
  // Stands in for the current template editor's text.
  std::string editor_;
  int reloads_ = 0;
  // Reset in cleanup before the settings and the folder go.
  std::unique_ptr<testing_support::AnsweredDialogs> answers_;
};

}  // namespace brenvo

// QTEST_MAIN makes the application object and runs each private slot between init and cleanup; the
// moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(brenvo::ArticleToolsWindowsTest)
#include "article_tools_windows_test.moc"

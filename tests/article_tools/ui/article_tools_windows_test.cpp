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

#include "article_tools/library_texts.h"
#include "article_tools/ui/article_processor_window.h"
#include "article_tools/ui/file_viewer_window.h"
#include "article_tools/ui/pinyin_window.h"
#include "article_tools/ui/script_window.h"
#include "article_tools/ui/string_inserter_window.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/temp_folder.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WasShown;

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
    context_.workbench.current_library = [](LibraryKind) { return std::string("模板库1"); };
    context_.workbench.reload_tree = [this](LibraryKind) { ++reloads_; };
    context_.workbench.editor_text = [this](LibraryKind) { return editor_; };
    context_.workbench.set_editor_text = [this](LibraryKind, const std::string& text) {
      editor_ = text;
    };
    context_.workbench.output_folder = [this] { return PathToUtf8(dir_ / "out"); };
    answers_ = std::make_unique<testing_support::AnsweredDialogs>();
  }
  void cleanup() {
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
      Click(window, "选择框标题插入词");
      QVERIFY(Find<QComboBox>(window, "组合框标题插入选项")->isEnabled());
      Click(window, "按钮批量处理");
      QVERIFY(WasShown(QStringLiteral("请先添加关键词组！")));
      Find<QPushButton>(window, "按钮关键词组")->setProperty("tag", QStringLiteral("新"));
      Find<QComboBox>(window, "组合框标题插入选项")->setCurrentIndex(1);
      SetText(window, "编辑框间隔符", QStringLiteral("，"));
      ui::Dialogs::SetNextPaths({ui::Q(PathToUtf8(dir_ / "in"))});
      QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
      Click(window, "按钮批量处理文件夹");
      QVERIFY(finished.wait(5000));
      QVERIFY(std::filesystem::exists(dir_ / "in" / PathFromUtf8("新，旧标题.txt")));
      QVERIFY(!std::filesystem::exists(dir_ / "in" / PathFromUtf8("旧标题.txt")));
      QCOMPARE(Find<QPushButton>(window, "按钮批量处理文件夹")->text(),
               QStringLiteral("  批量处理(文件夹)"));
      window.Save();
    }
    ArticleProcessorWindow again(context_, nullptr);
    again.Restore();
    QVERIFY(Find<QCheckBox>(again, "选择框标题插入词")->isChecked());
    QCOMPARE(Find<QComboBox>(again, "组合框标题插入选项")->currentIndex(), 1);
    QCOMPARE(again.Settings().keywords, std::string("新"));
  }

  void ProcessorQuickPreview() {
    ArticleProcessorWindow window(context_, nullptr);
    window.Restore();
    Click(window, "选择框正文替换");
    SetText(window, "编辑框匹配式", QStringLiteral("文本行"));
    SetText(window, "编辑框替换式", QStringLiteral("行"));
    Click(window, "按钮预览效果");
    QVERIFY(window.Preview() != nullptr);
    const QString body = Find<QPlainTextEdit>(*window.Preview(), "编辑框新内容")->toPlainText();
    QVERIFY(body.contains(QStringLiteral("这是行1。")));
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
    ui::Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Click(window, "按钮当前模板库");
    QVERIFY(WasShown(QStringLiteral("确定要将字串随机插入到当前库下的全部模板中吗？这将实时修改到库！")));
    QVERIFY(!window.job().IsRunning());
    auto texts = ReadLibraryTexts(templates_, LibraryKind::kTemplate, "模板库1");
    QCOMPARE(texts->records[0].second, std::string("甲"));

    ui::Dialogs::SetNextAnswer(QMessageBox::Ok);
    QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
    Click(window, "按钮当前模板库");
    QVERIFY(finished.wait(5000));
    texts = ReadLibraryTexts(templates_, LibraryKind::kTemplate, "模板库1");
    QCOMPARE(texts->records[0].second, std::string("甲S"));
    QCOMPARE(texts->records[1].second, std::string("乙S"));
    QCOMPARE(reloads_, 1);
    QCOMPARE(Find<QPlainTextEdit>(window, "编辑框结果")->toPlainText(),
             QStringLiteral("已插入到全部模板库"));

    editor_ = "a";
    Click(window, "按钮当前模板");
    QCOMPARE(editor_, std::string("aS"));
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
    window.ListFolder();
    auto* list = Find<QListWidget>(window, "列表框文件列表");
    QCOMPARE(list->count(), 2);
    list->setCurrentRow(0);
    QCOMPARE(Find<QPlainTextEdit>(window, "编辑框内容")->toPlainText(), QStringLiteral("A"));
    ui::Dialogs::SetNextText(QStringLiteral("c.txt"));
    Click(window, "重命名");
    QVERIFY(WasShown(QStringLiteral("更改文件名失败！")));
    QCOMPARE(ReadFileBytes(dir_ / "out" / "c.txt"), std::optional<std::string>("C"));
    ui::Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Click(window, "删除文件");
    QVERIFY(std::filesystem::exists(dir_ / "out" / "a.b.txt"));
    ui::Dialogs::SetNextAnswer(QMessageBox::Ok);
    Click(window, "删除文件");
    QVERIFY(!std::filesystem::exists(dir_ / "out" / "a.b.txt"));
    QCOMPARE(list->count(), 1);
  }

  void PinyinAndScript() {
    PinyinWindow pinyin(context_, nullptr);
    pinyin.Restore();
    SetText(pinyin, "编辑框汉字", QStringLiteral("中国abc"));
    Click(pinyin, "全部小写");
    Click(pinyin, "转换拼音");
    QCOMPARE(Find<QPlainTextEdit>(pinyin, "编辑框结果")->toPlainText(),
             QStringLiteral("zhong guo abc\n"));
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
    QCOMPARE(editor_, std::string("漢"));
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::filesystem::path dir_;
  SettingsStore settings_;
  LibraryStore templates_;
  ui::ProgramContext context_;
  std::string editor_;
  int reloads_ = 0;
  std::unique_ptr<testing_support::AnsweredDialogs> answers_;
};

}  // namespace brenvo

QTEST_MAIN(brenvo::ArticleToolsWindowsTest)
#include "article_tools_windows_test.moc"

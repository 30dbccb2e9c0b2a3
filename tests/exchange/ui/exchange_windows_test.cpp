// The import and export manager and the word list importer driven by their controls, with
// the main window's trees played by the test.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <memory>

#include "exchange/ui/import_export_window.h"
#include "exchange/ui/word_list_window.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/temp_folder.h"

namespace brenvo {

using testing_support::AnsweredDialogs;
using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;
using testing_support::WaitForJobs;
using testing_support::WasShown;

namespace {

// Opens in binary mode so the CR LF and other bytes land on disk unchanged; the stream is a
// temporary, so the file is closed before the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Paths hold Chinese names, so they go through UTF-8 into the QString form that the dialog stubs
// are given.
QString U(const std::filesystem::path& path) { return QString::fromStdString(PathToUtf8(path)); }

// Leaves `library` open as the store's current library. Records are numbered from 1 to
// RecordCount, and field 1 of each is collected in record order. A library with no records gives
// an empty vector.
std::vector<std::string> Names(LibraryStore& store, const std::string& library) {
  std::vector<std::string> names;
  store.OpenLibrary(library);
  for (std::size_t i = 1; i <= store.RecordCount(); ++i) {
    store.GoToRecord(i);
    names.push_back(store.ReadText(1));
  }
  return names;
}

}  // namespace

// QtTest runs init before each private slot and cleanup after it, so every test gets a fresh
// folder, fresh stores and a fresh context. The context's workbench callbacks play the main
// window: selection returns selected_, reload_tree counts into reloads_, and show_status keeps the
// last text in status_.
class ExchangeWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<TempFolder>();
    settings_ = std::make_unique<SettingsStore>();
    // The settings file must be open before any window's Restore or Save reads or writes it.
    QVERIFY(settings_->Open(folder_->path() / "Varimond.ini"));
    elements_ = std::make_unique<LibraryStore>();
    templates_ = std::make_unique<LibraryStore>();
    QVERIFY(elements_->SetDirectory(folder_->path() / "元素库"));
    QVERIFY(templates_->SetDirectory(folder_->path() / "模板库"));
    // Two element libraries, so a test can show that records reach only the library that was
    // picked.
    QVERIFY(elements_->CreateLibrary("元素库1", kElementDeclaration));
    QVERIFY(elements_->CreateLibrary("元素库2", kElementDeclaration));
    QVERIFY(templates_->CreateLibrary("模板库1", kTemplateDeclaration));
    selected_ = ui::TreePick{"元素库1", 0};
    reloads_ = 0;
    // Reset to defaults first, so that only the fields set below are filled.
    context_ = {};
    context_.settings = settings_.get();
    context_.home = folder_->path();
    context_.elements = elements_.get();
    context_.templates = templates_.get();
    context_.show_status = [this](const QString& text) { status_ = text; };
    // The callback reads selected_ on each call, so a test that changes selected_ changes what the
    // window sees the next time it asks.
    context_.workbench.selection = [this](LibraryKind) { return selected_; };
    context_.workbench.checked_element_libraries = [] { return std::vector<std::string>(); };
    // Answers true for every library kind.
    context_.workbench.check_unsaved = [](LibraryKind) { return true; };
    context_.workbench.reload_tree = [this](LibraryKind) { ++reloads_; };
  }
  // The stores and settings are released before the folder that holds their files.
  void cleanup() {
    elements_.reset();
    templates_.reset();
    settings_.reset();
    folder_.reset();
  }

  // New-mode text import: every file a record of the library selected when it started, even
  // when the selection moves while it runs; the tree is filled again at the end.
  void textImportGoesToTheLibraryOfItsStart() {
    AnsweredDialogs dialogs;
    ImportExportWindow window(context_, nullptr);
    window.Restore();
    // Tab 0 is the text tab. The folder-import check in refusalsAsTheWindowShowsThem enables that
    // button only on this tab.
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(0);
    QStringList files;
    // Each file i holds "<p>标题i</p>" and CR LF and then "正文". With the first-line HTML option
    // checked, file 0 is expected to become "标题0\r\n正文", keeping the text and the line break.
    for (int i = 0; i < 200; ++i) {
      const auto path = folder_->path() / ("文章" + std::to_string(i) + ".txt");
      WriteFile(path, "<p>标题" + std::to_string(i) + "</p>\r\n正文");
      files << U(path);
    }
    Find<QCheckBox>(window, "选择框去除首行HTML")->setChecked(true);
    // Queues the paths that the next file dialog returns.
    ui::Dialogs::SetNextPaths(files);
    Click(window, "按钮导入");
    // The selection moves after Click returns and before the jobs are waited for, so the counts
    // below show the target library was fixed when the import started.
    selected_ = ui::TreePick{"元素库2", 0};
    QVERIFY(WaitForJobs(window));
    QCOMPARE(Find<QPushButton>(window, "按钮导入")->text(), QString("导入"));
    QCOMPARE(status_, QString("200 个导入完成！"));
    // One reload for the whole batch of 200 files, not one per file.
    QCOMPARE(reloads_, 1);
    QCOMPARE(Names(*elements_, "元素库1").size(), std::size_t{200});
    QVERIFY(Names(*elements_, "元素库2").empty());
    // Names above switched the open library to 元素库2, so 元素库1 is opened again before reading its
    // record.
    elements_->OpenLibrary("元素库1");
    elements_->GoToRecord(1);
    QCOMPARE(QString::fromStdString(elements_->ReadText(2)), QString("标题0\r\n正文"));
  }

  void refusalsAsTheWindowShowsThem() {
    AnsweredDialogs dialogs;
    ImportExportWindow window(context_, nullptr);
    window.Restore();
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(0);
    // Merge mode with a library node selected.
    Find<QRadioButton>(window, "单选框合并导入")->setChecked(true);
    // The default selection names the library 元素库1 itself rather than an element under it, so a
    // merge import is refused.
    Click(window, "按钮导入");
    QVERIFY(WasShown("请先选定某一个元素节点，然后再合并导入！"));
    // No selection at all.
    selected_.reset();
    // click() emits clicked as a user's click would; setChecked does not emit that signal.
    Find<QRadioButton>(window, "单选框模板库")->click();
    Click(window, "按钮导出");
    QVERIFY(WasShown("请先选定某一个模板库节点或库下的子节点，这样才能导出当前模板库！"));
    // No marker, and no processing option for the batch.
    Find<QCheckBox>(window, "选择框定位插入")->setChecked(true);
    // An empty marker with positioned insert checked is refused first. Unchecking the option then
    // leaves no processing option checked, which gives the second message.
    SetText(window, "编辑框定位符号", "");
    Click(window, "按钮处理全部模板库");
    QVERIFY(WasShown("定位符号至少有一个，多个以|隔开"));
    Find<QCheckBox>(window, "选择框定位插入")->setChecked(false);
    Click(window, "按钮处理全部模板库");
    QVERIFY(WasShown("请至少打勾一个同步处理的选项！"));
    // The folder import only on the text tab.
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(1);
    QVERIFY(!Find<QPushButton>(window, "按钮导入文件夹")->isEnabled());
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(0);
    QVERIFY(Find<QPushButton>(window, "按钮导入文件夹")->isEnabled());
  }

  // The two-line captions are keys with CR LF inside, stored and found again.
  void settingsSurviveARestart() {
    {
      // The inner scope ends the first window before the settings are read and a second window is
      // built.
      ImportExportWindow window(context_, nullptr);
      window.Restore();
      Find<QCheckBox>(window, "选择框导入多库")->setChecked(true);
      Find<QRadioButton>(window, "单选框模板库")->setChecked(true);
      Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(2);
      window.Save();
    }
    // The key is the check box's two-line caption with CR LF inside, and a checked box is stored
    // as 真.
    settings_->SelectSection("导入导出管理器");
    QCOMPARE(QString::fromStdString(
                 settings_->ReadText("多库独立导入。\r\n否则仅将单个库的记录导入到当前库", "")),
             QString("真"));
    ImportExportWindow again(context_, nullptr);
    again.Restore();
    QVERIFY(Find<QCheckBox>(again, "选择框导入多库")->isChecked());
    QVERIFY(Find<QRadioButton>(again, "单选框模板库")->isChecked());
    // The radio buttons are exclusive, so the restored template choice leaves the element choice
    // unchecked.
    QVERIFY(!Find<QRadioButton>(again, "单选框元素库")->isChecked());
    QCOMPARE(Find<QTabWidget>(again, "选择夹导入导出")->currentIndex(), 2);
  }

  // Library files: exported and imported back as a new library.
  void libraryFilesOutAndBack() {
    AnsweredDialogs dialogs;
    elements_->OpenLibrary("元素库1");
    elements_->AddBlankRecord();
    // Field 1 is the record's name, which Names reads back after the round trip.
    elements_->WriteField(1, std::string("记录"));
    ImportExportWindow window(context_, nullptr);
    window.Restore();
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(1);
    const auto out = folder_->path() / "导出";
    std::filesystem::create_directories(out);
    ui::Dialogs::SetNextPaths({U(out)});
    Click(window, "按钮导出");
    QVERIFY(WaitForJobs(window));
    // The export writes 元素库1.EDB and 元素库1.EDT into the chosen folder; std::filesystem::rename
    // throws if either one is missing.
    QVERIFY(WasShown("导出成功：元素库1"));
    // Renaming both files gives the import a library name that does not clash with 元素库1.
    std::filesystem::rename(out / "元素库1.EDB", out / "回来.EDB");
    std::filesystem::rename(out / "元素库1.EDT", out / "回来.EDT");
    // With multi-library import checked, the .EDB file becomes a library of its own, named after
    // the file.
    Find<QCheckBox>(window, "选择框导入多库")->setChecked(true);
    ui::Dialogs::SetNextPaths({U(out / "回来.EDB")});
    Click(window, "按钮导入");
    QVERIFY(WaitForJobs(window));
    QVERIFY(WasShown("批量导入完成！"));
    QVERIFY(elements_->LibraryExists("回来"));
    QCOMPARE(Names(*elements_, "回来"), std::vector<std::string>{"记录"});
    // Checks that the store's list of libraries includes the new one, beyond the existence check
    // above.
    const auto& listed = elements_->ListLibraries();
    QVERIFY(std::find(listed.begin(), listed.end(), "回来") != listed.end());
  }

  // Access: a new database of the built-in layout; a table the database lacks, for which
  // the built-in table is offered; a column the table lacks, refused.
  void accessExportAndRefusal() {
    AnsweredDialogs dialogs;
    // A template library is selected, so the template export has a library to work on.
    selected_ = ui::TreePick{"模板库1", 0};
    templates_->OpenLibrary("模板库1");
    templates_->AddBlankRecord();
    templates_->WriteField(1, std::string("标题"));
    templates_->WriteField(2, std::string("内容"));
    ImportExportWindow window(context_, nullptr);
    window.Restore();
    Find<QRadioButton>(window, "单选框模板库")->setChecked(true);
    Find<QTabWidget>(window, "选择夹导入导出")->setCurrentIndex(2);
    // The file does not exist yet, so the first export creates a new database and reports its one
    // record.
    const auto mdb = folder_->path() / "导出.mdb";
    ui::Dialogs::SetNextPaths({U(mdb)});
    Click(window, "按钮导出");
    QVERIFY(WaitForJobs(window));
    QCOMPARE(status_, QString("完成导出 1 条！"));
    Find<QCheckBox>(window, "选择框导出到已有")->setChecked(true);
    SetText(window, "编辑框数据表名", "没有的表");
    // Round one answers No to the offer of the built-in table, and nothing is exported, so the
    // status stays empty. Round two answers Yes, and the record is exported.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
      // Each round clears the status and the shown messages, so its checks see only that round.
      status_.clear();
      ui::Dialogs::ClearShownMessages();
      ui::Dialogs::SetNextPaths({U(mdb)});
      ui::Dialogs::SetNextAnswer(answer);
      Click(window, "按钮导出");
      QVERIFY(WasShown("数据库中没有表“没有的表”"));
      if (answer == QMessageBox::Yes) {
        QVERIFY(WaitForJobs(window));
        QCOMPARE(status_, QString("完成导出 1 条！"));
      } else {
        QCOMPARE(status_, QString());
      }
    }
    SetText(window, "编辑框数据表名", "Brenvo");
    // The title field names a column the Brenvo table lacks, and the export is refused with the
    // open-table message.
    SetText(window, "编辑框标题字段", "#9");
    ui::Dialogs::SetNextPaths({U(mdb)});
    Click(window, "按钮导出");
    QVERIFY(WaitForJobs(window));
    QVERIFY(WasShown("打开表失败：Brenvo"));
  }

  void wordListImporter() {
    AnsweredDialogs dialogs;
    const auto list = folder_->path() / "词.txt";
    // Two lines: three words separated by the full-width comma, then one word, then a trailing CR
    // LF that adds no element.
    WriteFile(list, "苹果，香蕉，梨\r\n桃\r\n");
    WordListWindow window(context_, nullptr);
    window.Restore();
    // Cleared after Restore, so the first click is refused for having no selected library.
    selected_.reset();
    ui::Dialogs::SetNextPaths({U(list)});
    Click(window, "按钮导入");
    QVERIFY(WasShown("请先在元素库树中选定一个元素库"));
    selected_ = ui::TreePick{"元素库2", 0};
    ui::Dialogs::SetNextPaths({U(list)});
    Click(window, "按钮导入");
    QVERIFY(WaitForJobs(window));
    // Each element is named by the first word of its line, and nothing reaches 元素库1.
    QVERIFY(WasShown("导入完毕，已导入数量 2"));
    QCOMPARE(Names(*elements_, "元素库2"), (std::vector<std::string>{"苹果", "桃"}));
    QVERIFY(Names(*elements_, "元素库1").empty());
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<LibraryStore> elements_;
  std::unique_ptr<LibraryStore> templates_;
  ui::ProgramContext context_;
  // Empty means nothing is selected in the tree.
  std::optional<ui::TreePick> selected_;
  int reloads_ = 0;
  QString status_;
};

}  // namespace brenvo

// The class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(brenvo::ExchangeWindowsTest)
#include "exchange_windows_test.moc"

/*
 * Qt Test cases drive two converter windows through their widgets, which they look up by object
 * name, and check the options, settings file, converted files and messages that result. Before
 * each case, init() makes a fresh temporary folder and opens a settings store on a file in it, and
 * cleanup() takes them down in reverse order. While an AnsweredDialogs object is alive,
 * ui::Dialogs records each message shown and hands back answers and paths queued with
 * SetNextAnswer and SetNextPaths. Conversions run on the window's background job, so tests wait on
 * its Finished signal before reading files or messages.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_io.h"
#include "encoding_converter/ui/builtin_converter_window.h"
#include "encoding_converter/ui/converter_window.h"
#include "settings/settings_store.h"
#include "support/gui_helpers.h"
#include "support/settings_keys.h"
#include "support/temp_folder.h"
#include "ui/dialogs.h"

namespace brenvo {
namespace {

const std::string kGbk = "\xBA\xBA\xD7\xD6";  // 汉字
// The expected bytes after kGbk is converted to the UTF82 output, compared byte for byte.
const std::string kUtf8Bom = "\xEF\xBB\xBF\xE6\xB1\x89\xE5\xAD\x97";

using testing_support::Click;
using testing_support::Find;
using testing_support::SetText;

}  // namespace

class ConverterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test: a new temp folder with a files subfolder, and a settings file whose
  // non-ASCII name goes through PathFromUtf8.
  void init() {
    folder_ = std::make_unique<TempFolder>();
    dir_ = folder_->path();
    std::filesystem::create_directories(dir_ / "files");
    QVERIFY(store_.Open(dir_ / PathFromUtf8("程序配置.ini")));
    answers_ = std::make_unique<testing_support::AnsweredDialogs>();
  }
  // Reverse of init: the dialog answers go first, and the store is closed before the folder that
  // holds its file is dropped.
  void cleanup() {
    answers_.reset();
    store_.Close();
    folder_.reset();
  }

  void ControlsAndScriptSwitch() {
    ConverterWindow window(store_);
    // Centred, wholly on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().center(), screen.center());
    QCOMPARE(window.windowTitle(),
             QStringLiteral("Mutacod v1.1 - 批量转换文件编码和繁简体的免费工具"));
    QCOMPARE(window.size(), QSize(669, 490));
    QVERIFY(Find<QRadioButton>(window, "自动识别")->isChecked());
    QVERIFY(Find<QRadioButton>(window, "保留原来")->isChecked());
    QCOMPARE(Find<QComboBox>(window, "组合框ANSI")->count(), 7);
    QCOMPARE(Find<QLineEdit>(window, "编辑框过滤")->text(), QStringLiteral("*.txt"));
    QVERIFY(Find<QCheckBox>(window, "保存到“转换结果”子目录")->isChecked());
    QCOMPARE(Find<QPushButton>(window, "选择文件夹转换")->text(),
             QStringLiteral(" 选择文件夹转换"));
    auto* script = Find<QCheckBox>(window, "选择框繁简转换");
    auto* big5 = Find<QRadioButton>(window, "Big5到简体");
    QVERIFY(!script->isChecked());
    // The script radios stay disabled until the 繁简 box is ticked, and Options().script is empty
    // while it is unticked.
    QVERIFY(!big5->isEnabled());
    QVERIFY(!window.Options().script.has_value());
    script->click();
    QVERIFY(big5->isEnabled());
    big5->click();
    QCOMPARE(window.Options().script, std::optional<ScriptMode>(ScriptMode::kBig5ToSimplified));
  }

  // One window saves, the raw 真/假 text is read from the 基本配置 section, and a second window on the
  // same store must restore every choice.
  void SettingsRoundTrip() {
    {
      ConverterWindow window(store_);
      Click(window, "UTF-8");  // the input row's
      Click(window, "Ube2");
      Click(window, "选择框繁简转换");
      Click(window, "繁体到Big5");
      Find<QComboBox>(window, "组合框ANSI")->setCurrentIndex(3);
      SetText(window, "编辑框过滤", "*.htm");
      Click(window, "保存配置");
      // Saving shows exactly one confirmation, recorded as title and text joined by a bar.
      QCOMPARE(ui::Dialogs::ShownMessages(), QStringList{"Brenvo：|保存完毕！"});
    }
    // The store reads from the selected section, so it has to be selected before ReadText.
    store_.SelectSection("基本配置");
    QCOMPARE(store_.ReadText("Ube2", ""), std::string("真"));
    QCOMPARE(store_.ReadText("UTF-8", ""), std::string("真"));
    // Choosing the UTF-16 BE output unticks 保留原来, and it is stored as 假.
    QCOMPARE(store_.ReadText("保留原来", ""), std::string("假"));
    QCOMPARE(store_.ReadText("繁简转换", ""), std::string("真"));
    QCOMPARE(store_.ReadText("ANSI地区编码", ""), std::string("3"));

    ConverterWindow restored(store_);
    const ConversionOptions options = restored.Options();
    QCOMPARE(options.input, InputChoice::kUtf8);
    QCOMPARE(options.output, OutputChoice::kUtf16Be);
    QCOMPARE(options.script, std::optional<ScriptMode>(ScriptMode::kTraditionalToBig5));
    QCOMPARE(options.ansi_region, 3);
    QCOMPARE(Find<QLineEdit>(restored, "编辑框过滤")->text(), QStringLiteral("*.htm"));
    // Restoring 繁简转换 as 真 enables all the script radios again, not only the one that was saved.
    QVERIFY(Find<QRadioButton>(restored, "简体到繁体")->isEnabled());
    QVERIFY(!Find<QRadioButton>(restored, "保留原来")->isChecked());
  }

  // The window opens where it was closed, exactly, start after start.
  void PlaceIsKeptExactlyOverRestarts() {
    QRect first;
    // Three starts: the first moves the window, and each start after it must come back with
    // exactly that frame, so nothing drifts over save and restore.
    for (int start = 0; start < 3; ++start) {
      ConverterWindow window(store_);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      if (start == 0) {
        window.move(70, 80);
        first = window.frameGeometry();
      }
      QCOMPARE(window.frameGeometry(), first);
      // Closing stores the place, and the next window reads it when it is built.
      window.close();
    }
    QCOMPARE(first.topLeft(), QPoint(70, 80));
    store_.SelectSection("主界面.尺寸");
    QCOMPARE(store_.ReadNumber("左边", -1), std::int64_t{70});
  }

  void ASettingsFileInItsLayoutComesBackWholeAndIsWrittenInTheSameLayout() {
    // Every key of the section, in the order the window writes them; the output radios
    // share their captions with the input radios and have keys of their own.
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"自动识别", "假"},
        {"ANSI", "假"},
        {"UTF-8", "假"},
        {"Unicode", "真"},
        {"Unicode big endian", "假"},
        {"保留原来", "假"},
        {"ANSI2", "假"},
        {"UTF82", "假"},
        {"Ule2", "假"},
        {"Ube2", "真"},
        {"简体到繁体", "假"},
        {"繁体到简体", "假"},
        {"简体到Big5", "假"},
        {"繁体到Big5", "真"},
        {"Big5到简体", "假"},
        {"Big5到繁体", "假"},
        {"保存到“转换结果”子目录", "假"},
        {"繁简转换", "真"},
        {"过滤", "*.htm"},
        {"选择文件上次目录", "/srv/文件"},
        {"选择文件夹上次目录", "/srv/文件夹"},
        {"ANSI地区编码", "4"},
    };
    // The section is built by hand with CRLF line ends, in the order the window writes its keys.
    std::string text = "[基本配置]\r\n";
    for (const auto& [key, value] : stored) text += key + "=" + value + "\r\n";
    store_.ReplaceContent(text, false);
    const std::string before = store_.Bytes();
    {
      ConverterWindow window(store_);
      const ConversionOptions options = window.Options();
      QCOMPARE(options.input, InputChoice::kUtf16Le);
      QCOMPARE(options.output, OutputChoice::kUtf16Be);
      QCOMPARE(options.script, std::optional<ScriptMode>(ScriptMode::kTraditionalToBig5));
      QCOMPARE(options.ansi_region, 4);
      QVERIFY(!Find<QCheckBox>(window, "保存到“转换结果”子目录")->isChecked());
      // Saved unchanged, the section stays byte for byte what it was; the window's place
      // follows in a section of its own.
      window.SaveSettings();
      const std::string after = store_.Bytes();
      // The whole old content has to come back as the prefix of the new bytes.
      QCOMPARE(after.substr(0, before.size()), before);
      // 15 bytes: a CRLF, then the bracketed header of the section that holds the window's place.
      QCOMPARE(after.substr(before.size(), 15),
               std::string("\r\n[\xD6\xF7\xBD\xE7\xC3\xE6.\xB3\xDF\xB4\xE7]"));
    }
    // Written into a new file, the keys come in the same order of first writes (the store
    // puts each new key first in its section, so the file lists them last written first).
    store_.ReplaceContent("", false);
    ConverterWindow window(store_);
    window.SaveSettings();
    std::vector<std::string> keys;
    // The store puts each new key first in its section, so the expected order is the reverse of
    // the write order.
    for (auto entry = stored.rbegin(); entry != stored.rend(); ++entry) {
      keys.push_back(entry->first);
    }
    // The place keys come after them, in the second section, also last written first.
    for (const char* key : {"高度", "宽度", "顶边", "左边", "位置"}) keys.push_back(key);
    QCOMPARE(testing_support::KeysInSettingsFile(store_.Bytes()), keys);
  }

  // Unticking the result-folder box means writing back over the sources, so it asks first, and
  // Cancel leaves the box ticked.
  void WritingBackAsksFirst() {
    ConverterWindow window(store_);
    auto* box = Find<QCheckBox>(window, "保存到“转换结果”子目录");
    box->click();  // no answer queued: Cancel
    QVERIFY(box->isChecked());
    QCOMPARE(ui::Dialogs::ShownMessages().size(), 1);
    QVERIFY(
        ui::Dialogs::ShownMessages()[0].startsWith("信息：|您确定要将转换的结果写回原文件吗？"));
    // With Ok queued, the same click now unticks the box.
    ui::Dialogs::SetNextAnswer(QMessageBox::Ok);
    box->click();
    QVERIFY(!box->isChecked());
  }

  void FileButtonConvertsIntoTheResultFolder() {
    const auto file = folder_->Write("files/a.txt", kGbk);
    // Eight bytes with an embedded NUL; the length is given so the literal is not cut at the zero.
    folder_->Write("files/b.txt", std::string("not\0text", 8));
    ConverterWindow window(store_);
    Click(window, "UTF82");
    // The spy is made before the click, so a Finished emitted early is still caught.
    QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
    ui::Dialogs::SetNextPaths({QString::fromStdString(PathToUtf8(file)),
                               QString::fromStdString(PathToUtf8(dir_ / "files/b.txt"))});
    Click(window, "选择文件转换");
    // While a job runs, the other start button is disabled.
    QVERIFY(!Find<QPushButton>(window, "选择文件夹转换")->isEnabled());
    QVERIFY(finished.wait(10000));

    // Output goes into a 转换结果 subfolder next to the sources, and the source file keeps its bytes.
    QCOMPARE(folder_->Read(dir_ / "files" / PathFromUtf8("转换结果") / "a.txt"), kUtf8Bom);
    QVERIFY(!std::filesystem::exists(dir_ / "files" / PathFromUtf8("转换结果") / "b.txt"));
    QCOMPARE(folder_->Read(file), kGbk);
    const QStringList shown = ui::Dialogs::ShownMessages();
    QCOMPARE(shown.size(), 1);
    // b.txt is listed as not converted, so it is not counted as converted.
    QVERIFY(shown[0].startsWith("Brenvo处理完成啦|转换完成，总 2 个文件,已转换 1 个,总耗时 "));
    QVERIFY(shown[0].contains("b.txt：不是文本文件（含有零字节）"));
    QCOMPARE(Find<QPushButton>(window, "选择文件转换")->text(), QStringLiteral("选择文件转换"));
    QVERIFY(Find<QPushButton>(window, "选择文件夹转换")->isEnabled());
    // After the job the progress bar is back at 0 and the button captions are restored.
    QCOMPARE(Find<QProgressBar>(window, "进度条")->value(), 0);
    store_.SelectSection("基本配置");
    // The folder of the chosen files is remembered for the next file dialog.
    QCOMPARE(store_.ReadText("选择文件上次目录", ""), PathToUtf8(dir_ / "files"));
  }

  void FolderButtonTakesTheFilterAndCanBeStopped() {
    // 300 files of about 20 KB each, so the job is still running when the second click comes.
    for (int i = 0; i < 300; ++i)
      folder_->Write("files/f" + std::to_string(i) + ".txt", std::string(20000, 'a') + kGbk);
    // The default *.txt filter must leave this file out of both the total and the output.
    folder_->Write("files/skip.htm", kGbk);
    ConverterWindow window(store_);
    Click(window, "UTF82");
    QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
    ui::Dialogs::SetNextPaths({QString::fromStdString(PathToUtf8(dir_ / "files"))});
    auto* folder_button = Find<QPushButton>(window, "选择文件夹转换");
    folder_button->click();
    QVERIFY(window.IsRunning());
    QVERIFY(!Find<QPushButton>(window, "选择文件转换")->isEnabled());
    // A second click on the running button asks the job to stop and changes its caption at once.
    folder_button->click();
    QCOMPARE(folder_button->text(), QStringLiteral("   停止中.."));
    QVERIFY(finished.wait(20000));
    QCOMPARE(ui::Dialogs::ShownMessages().size(), 1);
    const QString message = ui::Dialogs::ShownMessages().value(0);
    QVERIFY2(message.startsWith("Brenvo处理完成啦|转换完成，总 300 个文件,已转换 "),
             qPrintable(message));
    // Stopped early, so fewer than all 300 are converted, and the finish message still arrives
    // once.
    QVERIFY2(!message.contains("已转换 300 个"), qPrintable(message));
    QVERIFY(!std::filesystem::exists(dir_ / "files" / PathFromUtf8("转换结果") / "skip.htm"));
    QCOMPARE(folder_button->text(), QStringLiteral(" 选择文件夹转换"));
  }

  void LinksOpenInTheBrowser() {
    ConverterWindow window(store_);
    QStringList opened;
    // The opener is replaced, so clicks only record their URLs and no browser is started.
    window.SetUrlOpener([&](const QUrl& url) { opened << url.toString(); });
    Click(window, "查看更新");
    Click(window, "更多软件");
    Click(window, "图片框官网");
    QCOMPARE(opened.size(), 3);
    for (const QString& url : opened) QVERIFY(url.startsWith("https://"));
    // Help is shown as a message rather than opened as a link.
    Click(window, "操作帮助");
    QVERIFY(ui::Dialogs::ShownMessages().value(0).startsWith("操作帮助|"));
  }

  // The built-in window converts files in place, with no result folder, and reports through the
  // context's show_status callback.
  void BuiltinWindowConvertsInPlace() {
    const auto a = folder_->Write("files/a.txt", kGbk);
    const auto b = folder_->Write("files/b.ini", kGbk);
    folder_->Write("files/c.htm", kGbk);
    QStringList status;  // the main window's status bar
    ui::ProgramContext context;
    context.show_status = [&](const QString& text) { status << text; };
    BuiltinConverterWindow window(context, nullptr);
    QCOMPARE(window.windowTitle(), QStringLiteral("文件编码批量转换器"));
    QSignalSpy finished(&window.job(), &ui::BackgroundJob::Finished);
    auto* button = Find<QPushButton>(window, "选择文件开始转换（右键选择文件夹）");

    // A left click takes files from the queued paths, and a.txt is rewritten from the ANSI bytes
    // to the UTF-8 bytes.
    ui::Dialogs::SetNextPaths({QString::fromStdString(PathToUtf8(a))});
    button->click();
    QVERIFY(finished.wait(10000));
    QCOMPARE(folder_->Read(a), kUtf8Bom);
    QCOMPARE(status.last(), QStringLiteral("批量转码完成"));
    QCOMPARE(ui::Dialogs::ShownMessages(), QStringList{"信息：|批量转码完成！"});

    // A right click takes a folder and the filter; UTF-8 back to ANSI.
    Click(window, "原UTF-8");
    Click(window, "新ANSI");
    SetText(window, "编辑框编码", "*.txt;*.ini");
    ui::Dialogs::SetNextPaths({QString::fromStdString(PathToUtf8(dir_ / "files"))});
    // The right click is simulated by emitting the context-menu signal; it takes a folder and the
    // 编辑框编码 filter, which leaves c.htm out.
    emit button->customContextMenuRequested(QPoint(1, 1));
    QVERIFY(finished.wait(10000));
    QCOMPARE(folder_->Read(a), kGbk);
    // b.ini was never UTF-8, so it keeps its bytes and is named in the final message.
    QCOMPARE(folder_->Read(b), kGbk);  // not UTF-8: left as it was and listed
    QVERIFY(ui::Dialogs::ShownMessages().last().contains("b.ini：不是有效的 UTF-8 文本"));
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<testing_support::AnsweredDialogs> answers_;
  std::filesystem::path dir_;
  // One store for the whole run; init opens it on each test's new file, and cleanup closes it.
  SettingsStore store_;
};

}  // namespace brenvo

// QTEST_MAIN builds the application object and runs each private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(brenvo::ConverterWindowTest)
#include "converter_window_test.moc"

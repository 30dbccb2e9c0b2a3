/*
 * Drives a GenerationPanel built over a settings file in a per-process temporary folder, with a
 * Host whose callbacks record every counter, status, hint and library-lock change the panel
 * reports. Controls are reached by their object names. Each test starts from init, which recreates
 * the folder, builds an element store holding the records T and B in 元素库1, and makes a fresh
 * panel; cleanup drops the panel before the store it was built on. Settings tests compare the
 * panel's Snapshot with what GenerationSettingsFromStore reads back from the saved file, so the
 * window and the command line are held to one reading. Run and preview tests wait on RunFinished
 * or PreviewFinished and then inspect the files written and the last status.
 */
#include "workbench/generation_panel.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QRegularExpression>
#include <QTabWidget>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "composition/element.h"
#include "generation/generate_command.h"
#include "generation/panel_settings.h"
#include "composition/record_list.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "settings/settings_store.h"
#include "library/library_stores.h"
#include "ui/dialogs.h"
#include "workbench/workbench_window.h"

// Lets RunResult travel inside a QVariant, so the tests can read it out of a QSignalSpy argument
// list with value<RunResult>(); initTestCase also registers it at run time.
Q_DECLARE_METATYPE(brenvo::RunResult)

namespace brenvo {

namespace fs = std::filesystem;
using ui::Dialogs;

namespace {

// A text written with LF line ends, as the settings file keeps it (CR LF).
QString CrLf(const char* text) {
  // Every LF becomes CR LF, so "a\nb" becomes "a\r\nb"; a text that already held CR LF would gain
  // a second CR, so callers pass raw strings with LF only.
  return QString::fromUtf8(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Sets slot 0 of the twelve element settings to "|", the same character that splits the contents
// init passes in, such as "甲|乙|丙"; the preview test expects exactly one of those three parts in
// each article.
LibraryRecord Blocks(std::string name, std::string content) {
  ElementSettings settings(12);
  settings[0] = "|";
  return {std::move(name), std::move(content), 0, FormatSettings(settings)};
}

}  // namespace

// Each private slot is a Qt Test case run between init and cleanup. The helpers find controls by
// object name and stop the whole run through qFatal when a name is missing, so a renamed control
// fails loudly instead of as a null dereference.
class GenerationPanelTest : public QObject {
  Q_OBJECT

 private:
  // Calling this a second time inside a test acts as a restart: a new store opens the same
  // settings.ini, so the new panel can read what the previous one saved. The old panel is reset
  // first because it was built on the old store. The sources callback counts each request and
  // returns nullopt while refuse_sources_ is set, which is how tests make a run fail to start;
  // otherwise it hands over the current templates_ and the single library 元素库1.
  void Make() {
    panel_.reset();
    store_ = std::make_unique<SettingsStore>();
    store_->Open(dir_ / "settings.ini");
    GenerationPanel::Host host;
    host.sources = [this]() -> std::optional<RunSources> {
      ++sources_asked_;
      if (refuse_sources_) return std::nullopt;
      RunSources sources;
      sources.templates = templates_;
      sources.element_directory = elements_->Directory();
      sources.element_libraries = {"元素库1"};
      return sources;
    };
    host.set_counter = [this](const QString& text) { counter_ = text; };
    // Keeps the last status for the final checks and the whole sequence as well, because a run's
    // opening status is replaced by its final one before the test gets to look.
    host.set_status = [this](const QString& text) {
      status_ = text;
      statuses_ << text;
    };
    host.set_hint = [this](const QString& text) { hint_ = text; };
    // Records each lock and unlock in order; the run tests expect true first and false last.
    host.set_libraries_locked = [this](bool locked) { lock_changes_ << locked; };
    // Reads copy_preview_ when called, not when Make runs, so a test can set it after the panel
    // exists.
    host.copy_preview = [this] { return copy_preview_; };
    host.home = dir_;
    panel_ = std::make_unique<GenerationPanel>(*store_, std::move(host));
    panel_->show();
  }
  template <typename T>
  T* Get(const char* name) {
    T* widget = panel_->findChild<T*>(QString::fromUtf8(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  // setChecked emits toggled just as a click does, so the panel's own handlers react to it.
  void Tick(const char* name, bool on = true) { Get<QAbstractButton>(name)->setChecked(on); }
  void SetText(const char* name, const QString& text) { Get<QLineEdit>(name)->setText(text); }
  QString Caption(const char* name) { return Get<QAbstractButton>(name)->text(); }
  bool Enabled(const char* name) { return Get<QWidget>(name)->isEnabled(); }
  // isHidden reflects only the widget's own hide flag, so a group counts as shown even while its
  // window is not visible.
  bool Shown(const char* name) { return !Get<QWidget>(name)->isHidden(); }
  // Counts regular files at the top level only; subdirectories are neither counted nor entered.
  std::size_t FilesIn(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

  fs::path dir_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<GenerationPanel> panel_;
  // The element library the runs read: "T" and "B".
  std::unique_ptr<LibraryStore> elements_;
  // Read by the sources callback at every request, so changing it between two runs changes the
  // template of the second.
  std::vector<std::string> templates_;
  bool refuse_sources_ = false;
  bool copy_preview_ = false;
  int sources_asked_ = 0;
  QString counter_, status_, hint_;
  QStringList statuses_;
  QList<bool> lock_changes_;

 private slots:
  // Runs once before all tests. It switches Dialogs to answering for the user, which the tests
  // rely on whenever they queue answers with SetNextAnswer and read ShownMessages.
  void initTestCase() {
    qRegisterMetaType<RunResult>();
    Dialogs::AnswerForUser(true);
  }
  void init() {
    // The process id in the name keeps concurrent test processes apart. The folder is wiped first
    // in case an earlier crashed run left files behind.
    dir_ = fs::temp_directory_path() / ("brenvo-genpanel-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A title line that references element T and a body that references B, separated by CR LF.
    templates_ = {"【T】\r\n正文【B】"};
    refuse_sources_ = false;
    copy_preview_ = false;
    sources_asked_ = 0;
    counter_.clear();
    status_.clear();
    statuses_.clear();
    lock_changes_.clear();
    Dialogs::ClearShownMessages();
    elements_ = std::make_unique<LibraryStore>();
    // PrepareStore yields an empty value on success, hence the negation.
    QVERIFY(!PrepareStore(*elements_, ElementStoreDefinition(), dir_ / "library"));
    QVERIFY(AddElementRecord(*elements_, "元素库1", Blocks("T", "甲|乙|丙")));
    QVERIFY(AddElementRecord(*elements_, "元素库1", Blocks("B", "一|二|三")));
    Make();
  }
  // The panel goes before the store it was built on, and the folder is removed last, once nothing
  // holds files open in it.
  void cleanup() {
    panel_.reset();
    store_.reset();
    elements_.reset();
    fs::remove_all(dir_);
  }

  // The groups column has three characters, '1' for shown and '0' for hidden, matched in order
  // against the source, length and duplicates groups. For example, "110" shows the first two
  // groups and hides the duplicates group.
  void TargetDecidesCaptionsEnablingAndHint_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("option");  // ticked as well, may be empty
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("enabled");   // controls enabled, "," separated
    QTest::addColumn<QString>("disabled");  // controls disabled
    QTest::addColumn<QString>("groups");    // title groups shown: source, length, duplicates
    QTest::newRow("directory")
        << "单选框不使用"
        << ""
        << "保存目录："
        << "请在【文章生成】里输入要保存到的目录！文章标题当文件名，文件扩展名自由填写！"
        << "选择框多目录"
        << "编辑框目录数,选择框自定MDB,选择框多库,选择框字母递进"
        << "111";
    QTest::newRow("subdirectories")
        << "单选框不使用"
        << "选择框多目录"
        << "保存目录："
        << "请在【文章生成】里输入要保存到的目录(在该目录下按序号生成多目录)！文章标题当文件名，"
           "文件扩展名自由填写！"
        << "选择框多目录,编辑框目录数"
        << "选择框字母递进"
        << "111";
    QTest::newRow("single file") << "单选框单文件"
                                 << ""
                                 << "文件路径："
                                 << "请在【文章生成】里输入要保存到的单个文件路径！"
                                 << ""
                                 << "选择框多目录,编辑框目录数,选择框多库,选择框字母递进"
                                 << "000";
    QTest::newRow("access") << "单选框生成ACC"
                            << ""
                            << "MDB 路径："
                            << "请在【文章生成】里输入要保存到的Access数据库文件！"
                            << "选择框自定MDB,选择框多库"
                            << "选择框多目录,选择框字母递进,编辑框表名,编辑框自定内容,按钮库列表"
                            << "110";
    QTest::newRow("existing access") << "单选框生成ACC"
                                     << "选择框自定MDB"
                                     << "MDB 路径："
                                     << "请在【文章生成】里输入要保存到的已存在Access数据库文件！"
                                     << "选择框多库,编辑框表名,编辑框标题字段,编辑框自定内容"
                                     << "选择框多目录,按钮库列表"
                                     << "110";
    QTest::newRow("several databases") << "单选框生成ACC"
                                       << "选择框多库"
                                       << "不需填了："
                                       << "请单击【库列表】按钮输入 Access 数据库列表！"
                                       << "选择框自定MDB,按钮库列表"
                                       << "选择框多目录,编辑框表名"
                                       << "110";
    QTest::newRow("site group")
        << "单选框递变站群"
        << ""
        << "递变路径："
        << "请在【文章生成】里输入要保存到递变的文件路径，可插入‘*’代表递变数值"
        << "选择框字母递进"
        << "选择框多目录,选择框多库"
        << "000";
  }
  // Each row ticks its target, and then its option if one is given. The test then checks the
  // save-path label, the hint the panel passed to the host, and whether each listed control is
  // enabled or disabled.
  void TargetDecidesCaptionsEnablingAndHint() {
    QFETCH(QString, target);
    QFETCH(QString, option);
    QFETCH(QString, label);
    QFETCH(QString, hint);
    QFETCH(QString, enabled);
    QFETCH(QString, disabled);
    QFETCH(QString, groups);
    Tick(target.toUtf8().constData());
    if (!option.isEmpty()) Tick(option.toUtf8().constData());
    QCOMPARE(Get<QLabel>("标签保存路径")->text(), label);
    QCOMPARE(hint_, hint);
    for (const QString& name : enabled.split(',', Qt::SkipEmptyParts)) {
      QVERIFY2(Enabled(name.toUtf8().constData()), qPrintable(name));
    }
    for (const QString& name : disabled.split(',', Qt::SkipEmptyParts)) {
      QVERIFY2(!Enabled(name.toUtf8().constData()), qPrintable(name));
    }
    QCOMPARE(Shown("图片框做标题"), groups[0] == '1');
    QCOMPARE(Shown("图片框标题超出"), groups[1] == '1');
    QCOMPARE(Shown("图片框标题重复"), groups[2] == '1');
  }

  // A control follows its parent only while the parent is itself enabled and ticked.
  void TitleControlsFollowTheirParents() {
    QVERIFY(Enabled("选择框去掉"));
    Tick("单选框随机一句");
    QVERIFY(!Enabled("选择框去掉"));

    // 按钮位置词组 needs both 选择框位置插入 and 选择框插入到文章 ticked.
    QVERIFY(!Enabled("按钮位置词组"));
    Tick("选择框位置插入");
    Tick("选择框插入到文章");
    QVERIFY(Enabled("按钮位置词组"));
    QVERIFY(Enabled("编辑框词组合"));
    Tick("选择框位置插入", false);  // the grandchild goes with its parent
    QVERIFY(!Enabled("选择框插入到文章"));
    QVERIFY(!Enabled("编辑框词组合"));
    QVERIFY(!Enabled("编辑框次数1"));

    Tick("选择框超出");
    QVERIFY(Enabled("单选框不生成超出"));
    QVERIFY(Enabled("编辑框保留字数"));  // "截取左边" is the initial choice
    Tick("单选框不生成超出");
    QVERIFY(!Enabled("编辑框保留字数"));
    // With 选择框超出 off, 编辑框保留字数 stays disabled whichever radio button is then ticked.
    Tick("选择框超出", false);
    Tick("单选框只保留");
    QVERIFY(!Enabled("编辑框保留字数"));
  }

  // The title group starts hidden. 按钮2 shows and hides it, changing its own caption each time.
  // Closing it also writes the settings, which the reread store proves by reporting clean_symbols
  // as set.
  void TitleButtonTogglesTheGroupAndSaves() {
    QWidget* group = panel_->TitleWindow();
    QVERIFY(!group->isVisible());
    QCOMPARE(Caption("按钮2"), QStringLiteral("设置文章标题.."));
    Get<QPushButton>("按钮2")->click();
    QVERIFY(group->isVisible());
    QCOMPARE(Caption("按钮2"), QStringLiteral("↓关闭设置面板并保存"));
    // Wholly on the screen, never partly below its edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The failure message gives the group's position and size, so an off-screen placement can be
    // read from the test log.
    QVERIFY2(screen.contains(group->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(group->x())
                                                                     .arg(group->y())
                                                                     .arg(group->width())
                                                                     .arg(group->height())));
    Tick("选择框清除符号");
    Get<QPushButton>("按钮2")->click();
    QVERIFY(!group->isVisible());
    QCOMPARE(Caption("按钮2"), QStringLiteral("↑显示标题设置面板"));
    SettingsStore reread;
    reread.Open(dir_ / "settings.ini");
    QVERIFY(GenerationSettingsFromStore(reread).title.clean_symbols);
  }

  // What the panel saves is what the next start restores, and what "varimond generate"
  // reads from the same file.
  void SettingsSurviveARestartAndMatchTheCommandLine() {
    SetText("编辑框保存路径", QStringLiteral("/tmp/文章/"));
    SetText("编辑框扩展名", QStringLiteral("txt"));
    SetText("编辑框上限", QStringLiteral("37"));
    Tick("单选框生成ACC");
    Tick("选择框自定MDB");
    SetText("编辑框表名", QStringLiteral("文章"));
    SetText("编辑框描述字段", QStringLiteral("0"));
    Tick("选择框多库");
    Get<QPushButton>("按钮库列表")->setProperty("tag", QStringLiteral("/a.mdb\r\n/b.mdb"));
    Tick("单选框覆盖旧文件");
    Tick("单选框随机一句");
    Tick("选择框左右插入");
    Get<QPushButton>("按钮左边词组")->setProperty("tag", QStringLiteral("左一\r\n左二"));
    Tick("选择框超出");
    Tick("单选框不生成超出");
    SetText("编辑框字数", QStringLiteral("30"));
    Tick("选择框标题字数随机");
    SetText("编辑框字数最多", QStringLiteral("60"));
    // Only random_length_min is taken from this snapshot, since that value is never typed in the
    // test.
    const GenerationSettings before = panel_->Snapshot();
    panel_->SaveSettings();

    // The restarted panel shows the default path until RestoreSettings reads the file.
    Make();
    QCOMPARE(Get<QLineEdit>("编辑框保存路径")->text(),
             QString::fromStdString(GenerationSettings{}.path));
    panel_->RestoreSettings();
    const GenerationSettings after = panel_->Snapshot();
    SettingsStore reread;
    reread.Open(dir_ / "settings.ini");
    const GenerationSettings command_line = GenerationSettingsFromStore(reread);
    // Both readings must agree field by field: the restored window and the file read as the
    // command line reads it.
    for (const GenerationSettings* s : {&after, &command_line}) {
      QCOMPARE(s->path, std::string("/tmp/文章/"));
      QCOMPARE(s->extension, std::string("txt"));
      QCOMPARE(s->upper_limit, 37);
      QVERIFY(s->target == OutputKind::kAccess);
      QVERIFY(s->access.existing_database);
      QCOMPARE(s->access.table, std::string("文章"));
      QCOMPARE(s->access.description_column, 0);
      // title_column is never typed, so this checks that its default of 2 passes through the save
      // unchanged.
      QCOMPARE(s->access.title_column, 2);
      QVERIFY(s->access.several_databases);
      QCOMPARE(s->access.database_list, std::string("/a.mdb\r\n/b.mdb"));
      QVERIFY(s->duplicates == DuplicateRule::kOverwrite);
      QVERIFY(s->title.source == TitleSource::kRandomSentence);
      QVERIFY(s->title.side_phrases);
      QCOMPARE(s->title.left_phrases, std::string("左一\r\n左二"));
      QVERIFY(s->title.check_too_long);
      QVERIFY(s->title.skip_too_long);
      QCOMPARE(s->title.too_long_chars, 30);
      QVERIFY(s->title.random_length);
      QCOMPARE(s->title.random_length_max, 60);
      QCOMPARE(s->title.random_length_min, before.title.random_length_min);
    }
    QVERIFY(Get<QRadioButton>("单选框随机一句")->isChecked());
    QVERIFY(!Get<QRadioButton>("单选框文章首行")->isChecked());
    QVERIFY(!Get<QRadioButton>("单选框只保留")->isChecked());
    // Restoring also restores the dependent label: 不需填了： is the caption of the several-databases
    // row of the data table.
    QCOMPARE(Get<QLabel>("标签保存路径")->text(), QStringLiteral("不需填了："));
  }

  // The settings file keeps its layout: a panel saved on a fresh file writes these keys, in
  // this order, with these values (the defaults, and a panel changed everywhere it can be).
  void SavingOnAFreshFileKeepsTheLayout_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << false << CrLf(R"([生成面板]
扩展名=htm
生成上限=100
保存目录=~/原创文章/
[文章标题_来源]
左或右随机其一=假
右边词组=
左边词组=
左右两边插入词=假
次数2=4
次数1=2
词组合=<b>?</b>
该词同时插入到文章=假
位置词组=
标题随机位置插词=假
清除标题中的非文字符号=假
去掉首行=假
文章首行=真
[文章标题_超出]
字数最多=50
字数最少=20
标题字数随机=假
最少字数=5
限定最少字数=假
截取字数=100
跳过该篇生成=假
字数=200
检测字数超出=假
[文章标题_重复]
覆盖旧文件=假
自动递进改名=真
跳过该篇生成=假
[文章标题_特殊]
库列表=
生成到多个库=假
自定内容=自定1|自定2|3|4
自定字段=5
描述字段=4
随机字段=5
内容字段=3
标题字段=2
表名=contents
追加到已有 Access 库=假
起始值=1
目录数=100
生成到多个子目录=假
字母递进（默认数字）=假
生成到递变站群=假
生成到单个文件（累加）=假
生成到 Accsee 数据库=假
生成到目录（N 篇文本文件）=真)");
    QTest::newRow("changed") << true << CrLf(R"([生成面板]
扩展名=htm
生成上限=12abc
保存目录=/tmp/文章/
[文章标题_来源]
左或右随机其一=假
右边词组=
左边词组=
左右两边插入词=假
次数2=4
次数1=2
词组合=<b>?</b>
该词同时插入到文章=假
位置词组=一┊*┊二
标题随机位置插词=真
清除标题中的非文字符号=假
去掉首行=假
文章首行=假
[文章标题_超出]
字数最多=50
字数最少=20
标题字数随机=假
最少字数=5
限定最少字数=假
截取字数=100
跳过该篇生成=真
字数=200
检测字数超出=真
[文章标题_重复]
覆盖旧文件=假
自动递进改名=假
跳过该篇生成=真
[文章标题_特殊]
库列表=
生成到多个库=假
自定内容=
自定字段=5
描述字段=4
随机字段=5
内容字段=3
标题字段=2
表名=contents
追加到已有 Access 库=假
起始值=7
目录数=100
生成到多个子目录=假
字母递进（默认数字）=真
生成到递变站群=真
生成到单个文件（累加）=假
生成到 Accsee 数据库=假
生成到目录（N 篇文本文件）=假)");
  }
  // The file is compared twice. Decoded text gives a readable diff, and the raw bytes are checked
  // against the ANSI encoding of the expected text, which also tests the encoding itself.
  void SavingOnAFreshFileKeepsTheLayout() {
    QFETCH(bool, changed);
    QFETCH(QString, expected);
    if (changed) {
      SetText("编辑框保存路径", QStringLiteral("/tmp/文章/"));
      SetText("编辑框上限", QStringLiteral("12abc"));
      Tick("单选框递变站群");
      Tick("选择框字母递进");
      SetText("编辑框起始值", QStringLiteral("7"));
      Tick("单选框不生成重复");
      Tick("单选框随机一句");
      Tick("选择框位置插入");
      Get<QPushButton>("按钮位置词组")->setProperty("tag", QStringLiteral("一\r\n二"));
      Tick("选择框超出");
      Tick("单选框不生成超出");
      // An emptied 编辑框自定内容 is written as an empty 自定内容, not as its default 自定1|自定2|3|4.
      SetText("编辑框自定内容", QString());
    }
    panel_->SaveSettings();
    const std::string bytes = ReadFileBytes(dir_ / "settings.ini").value_or("");
    const QString text = QString::fromStdString(FromAnsiBytes(bytes));
    QCOMPARE(text, expected);
    QCOMPARE(bytes, ToAnsiBytes(expected.toStdString()));
  }

  // The panel binds exactly the table's keys, in its order, so that the window and
  // "varimond generate" read every value under the same name.
  void PanelSavesTheKeysOfTheTable() {
    QStringList bound;
    for (const std::string& entry : panel_->SavedKeys()) {
      const QString text = QString::fromStdString(entry);
      const QString section = text.section('/', 0, 0);
      for (const QString& key : text.section('/', 1).split('|')) bound << section + '/' + key;
    }
    QStringList table;
    for (const PanelValue& value : GenerationPanelValues()) {
      table << QString::fromUtf8(value.where.section.data(), value.where.section.size()) + '/' +
                   QString::fromUtf8(value.where.key.data(), value.where.key.size());
    }
    QCOMPARE(bound, table);
  }

  // A number box reads as the command line reads it, a number too long for 64 bits too.
  void NumberBoxesReadAsTheCommandLineReadsThem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "37" << qint64(37);
    QTest::newRow("trailing text") << "12abc" << qint64(12);
    QTest::newRow("blank and sign") << " +8" << qint64(8);
    QTest::newRow("negative") << "-3" << qint64(-3);
    QTest::newRow("no digits") << "abc" << qint64(0);
    QTest::newRow("too long") << "99999999999999999999" << qint64(INT64_MAX);
  }
  // One box sits at the top level and one in the title group. Each is read twice, through Snapshot
  // and through the saved file, and both readings must give the same value.
  void NumberBoxesReadAsTheCommandLineReadsThem() {
    QFETCH(QString, typed);
    QFETCH(qint64, value);
    SetText("编辑框上限", typed);
    // 编辑框保留字数 is the box behind title.keep_chars.
    SetText("编辑框保留字数", typed);
    const GenerationSettings window = panel_->Snapshot();
    panel_->SaveSettings();
    SettingsStore reread;
    reread.Open(dir_ / "settings.ini");
    const GenerationSettings command_line = GenerationSettingsFromStore(reread);
    for (const GenerationSettings* s : {&window, &command_line}) {
      QCOMPARE(s->upper_limit, value);
      QCOMPARE(s->title.keep_chars, value);
    }
  }

  // "×" empties the directory of the path, but never the home folder or one above it ("C:\"
  // stands for the home folder), nor the program's home or data.
  void ClearButtonEmptiesOnlyAnOrdinaryDirectory() {
    const fs::path home = dir_ / "home";
    const fs::path articles = home / "articles";
    fs::create_directories(articles / "1");
    std::ofstream(articles / "a.htm") << "a";
    std::ofstream(articles / "1" / "b.htm") << "b";
    std::ofstream(home / "keep.txt") << "keep";
    // HOME is restored after the loop, so tests run later see the real value.
    const QByteArray saved_home = qgetenv("HOME");
    // HOME points at a folder the test owns, so the checks on ~/ and on the home folder apply to
    // it.
    qputenv("HOME", QByteArray::fromStdString(PathToUtf8(home)));
    struct Case {
      QString path;
      bool emptied;
    };
    // Only the first path may be emptied. The others are the home folder in two spellings, a
    // folder above it, a file, and the program data folder and a library inside it.
    const Case cases[] = {
        {QString::fromStdString(PathToUtf8(articles) + "/"), true},
        {QStringLiteral("C:\\"), false},
        {QStringLiteral("~/"), false},
        {QString::fromStdString(PathToUtf8(dir_)), false},
        {QString::fromStdString(PathToUtf8(home / "keep.txt")), false},
        // The program's data folder (the panel's home is dir_): the libraries stay.
        {QString::fromStdString(PathToUtf8(dir_ / "程序数据") + "/"), false},
        {QString::fromStdString(PathToUtf8(dir_ / "程序数据" / "模板库")), false},
    };
    // The library folder is created after the cases are listed but before any click, so the
    // data-folder cases meet a folder that exists.
    fs::create_directories(dir_ / "程序数据" / "模板库");
    std::ofstream(dir_ / "程序数据" / "模板库" / "kept.EDB") << "library";
    for (const Case& c : cases) {
      SetText("编辑框保存路径", c.path);
      // Every click is answered with OK, so each refusal comes from the panel's own checks and
      // shows as 删除目录失败！.
      Dialogs::SetNextAnswer(QMessageBox::Ok);
      Get<QPushButton>("按钮选择1")->click();
      // The question names the folder it will empty.
      if (c.emptied) {
        QVERIFY2(Dialogs::ShownMessages().last().endsWith(
                     QString::fromStdString("\n\n" + PathToUtf8(articles) + "/")),
                 qPrintable(Dialogs::ShownMessages().last()));
      }
      QCOMPARE(status_,
               c.emptied ? QStringLiteral("已删除完毕！") : QStringLiteral("删除目录失败！"));
    }
    qputenv("HOME", saved_home);
    // The emptied folder itself remains; only its file and its subfolder are gone.
    QVERIFY(fs::is_directory(articles));
    QVERIFY(fs::is_empty(articles));
    QVERIFY(fs::exists(home / "keep.txt"));
    QVERIFY(fs::exists(dir_ / "程序数据" / "模板库" / "kept.EDB"));

    Dialogs::SetNextAnswer(QMessageBox::Cancel);  // nothing happens without the OK
    std::ofstream(articles / "c.htm") << "c";
    // This path has no trailing slash, unlike the first case.
    SetText("编辑框保存路径", QString::fromStdString(PathToUtf8(articles)));
    Get<QPushButton>("按钮选择1")->click();
    QVERIFY(fs::exists(articles / "c.htm"));
  }

  void RunWritesTheArticlesAndShowsTheFinalStatus() {
    const fs::path out = dir_ / "out";
    SetText("编辑框保存路径", QString::fromStdString(PathToUtf8(out) + "/"));
    // With three possible titles and a limit of 12, the default duplicate rule has to rename nine
    // of the files.
    SetText("编辑框上限", QStringLiteral("12"));
    QSignalSpy finished(panel_.get(), &GenerationPanel::RunFinished);
    Get<QPushButton>("按钮生成")->click();
    // The caption changes while the run is still going, before the test starts waiting for
    // RunFinished.
    QCOMPARE(Caption("按钮生成"), QStringLiteral("停止"));
    QVERIFY(panel_->IsRunning());
    QVERIFY(finished.wait(20000));
    // The first argument of the first RunFinished emission.
    const auto result = finished.first().first().value<RunResult>();
    QVERIFY(result.end == RunEnd::kCompleted);
    QCOMPARE(result.count, 12);
    // Three titles only, so the default rule numbers the names: every article has its file.
    QCOMPARE(FilesIn(out), std::size_t{12});
    QVERIFY2(status_.startsWith(QStringLiteral("成功生成 12 条。耗费 ")), qPrintable(status_));
    QVERIFY(statuses_.contains(QStringLiteral("开始生成..")));
    QCOMPARE(Caption("按钮生成"), QStringLiteral("生成"));
    QCOMPARE(Caption("按钮预览"), QStringLiteral("预览"));
    QVERIFY(!panel_->IsRunning());
    // Locked while the run read the libraries, unlocked after.
    QVERIFY(!lock_changes_.isEmpty());
    QCOMPARE(lock_changes_.first(), true);
    QCOMPARE(lock_changes_.last(), false);
  }

  // The window tells what the command line tells: the counts, why the first write failed,
  // and the references no active library holds, from the start of the run to its end.
  void RunShowsWhyWritesFailedAndWhatWasNotFound() {
    const fs::path out = dir_ / "out";
    // A directory named after each possible title takes the place of the file each article would
    // write, so all three writes fail even with overwrite ticked.
    for (const char* title : {"甲", "乙", "丙"}) {
      fs::create_directories(out / PathFromUtf8(std::string(title) + ".htm"));
    }
    // 【未知】 is held by no record in 元素库1, so every article keeps it as written and the run reports
    // it.
    templates_ = {"【T】\r\n正文【B】【未知】"};
    SetText("编辑框保存路径", QString::fromStdString(PathToUtf8(out) + "/"));
    SetText("编辑框上限", QStringLiteral("3"));
    Tick("单选框覆盖旧文件");
    QSignalSpy finished(panel_.get(), &GenerationPanel::RunFinished);
    Get<QPushButton>("按钮生成")->click();
    QVERIFY(finished.wait(20000));
    const QString not_found = QStringLiteral("未找到的元素（原样保留）：【未知】");
    // The not-found note is appended to the opening status after a ；.
    QVERIFY2(statuses_.contains(QStringLiteral("开始生成..；") + not_found),
             qPrintable(statuses_.join('|')));
    QVERIFY2(status_.startsWith(QStringLiteral("成功生成 0 条。")), qPrintable(status_));
    QVERIFY2(status_.contains(QStringLiteral("；写入失败 3 篇，第一篇 ")), qPrintable(status_));
    QVERIFY2(status_.contains(QStringLiteral(".htm：已有同名的目录")), qPrintable(status_));
    QVERIFY2(status_.endsWith(not_found), qPrintable(status_));

    // A preview names them too; the next run without them does not.
    QSignalSpy previewed(panel_.get(), &GenerationPanel::PreviewFinished);
    Get<QPushButton>("按钮预览")->click();
    QVERIFY(previewed.wait(20000));
    QCOMPARE(status_, QStringLiteral("预览完成！；") + not_found);
    // The sources callback reads templates_ at the start of each run, so the next run no longer
    // contains 【未知】.
    templates_ = {"【T】"};
    Tick("单选框自动递进改名");
    // The spy still holds the first run's emission; clearing it makes the next check see only the
    // new one.
    finished.clear();
    Get<QPushButton>("按钮生成")->click();
    QVERIFY(finished.wait(20000));
    QVERIFY2(!status_.contains(not_found), qPrintable(status_));
  }

  // With sources refused, RunFinished has already been emitted once by the time click returns, so
  // the test does not wait.
  void RunThatCannotStartEndsWithError() {
    refuse_sources_ = true;
    QSignalSpy finished(panel_.get(), &GenerationPanel::RunFinished);
    Get<QPushButton>("按钮生成")->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(status_, QStringLiteral("错误"));
    QCOMPARE(Caption("按钮生成"), QStringLiteral("生成"));
    // The libraries may have been locked and then unlocked, or never locked at all, but they must
    // not be left locked.
    QVERIFY(lock_changes_.isEmpty() || lock_changes_.last() == false);
  }

  // Each preview is one fresh article, shown as text; in web mode as a GBK page file.
  void PreviewShowsOneArticleWithoutWriting() {
    const fs::path out = dir_ / "out";
    SetText("编辑框保存路径", QString::fromStdString(PathToUtf8(out) + "/"));
    // Makes the copy_preview callback answer true, so the article text is expected on the
    // clipboard.
    copy_preview_ = true;
    QSignalSpy finished(panel_.get(), &GenerationPanel::PreviewFinished);
    // A known geometry for the panel, so the preview window's centring can be compared against it.
    panel_->setGeometry(40, 30, 700, 500);
    Get<QPushButton>("按钮预览")->click();
    QCOMPARE(Caption("按钮预览"), QStringLiteral("停止"));
    QVERIFY(finished.wait(20000));
    QCOMPARE(Caption("按钮预览"), QStringLiteral("预览"));
    QCOMPARE(status_, QStringLiteral("预览完成！"));
    PreviewWindow* window = panel_->Preview();
    QVERIFY(window && window->isVisible());
    // Centred on the panel's window as far as the screen allows (the panel is wider than
    // the test's screen), wholly on the screen.
    QVERIFY(
        QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));
    // Only the vertical centres must match; horizontally the window may be moved to fit on the
    // screen.
    QCOMPARE(window->frameGeometry().center().y(), panel_->frameGeometry().center().y());
    const QString text = window->Text();
    // A title block, a line break, 正文, then a body block; \r? accepts either line end.
    const QRegularExpression article(QStringLiteral("^[甲乙丙]\r?\n正文[一二三]$"));
    QVERIFY2(article.match(text).hasMatch(), qPrintable(text));
    QCOMPARE(QApplication::clipboard()->text(), text);
    QVERIFY(!fs::exists(out));  // nothing is written by a preview

    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("选择夹预览"));
    // The page file is read after switching to tab 1.
    tabs->setCurrentIndex(1);
    const auto page = ReadFileBytes(window->PreviewFile());
    QVERIFY(page.has_value());
    QCOMPARE(QString::fromStdString(FromAnsiBytes(*page)),
             text.contains('\r') ? text : QString(text).replace('\n', QStringLiteral("\r\n")));
    QVERIFY(page->find("\xd5\xfd\xce\xc4") != std::string::npos);  // "正文" in GBK

    refuse_sources_ = true;  // a preview that cannot prepare shows nothing new
    Get<QPushButton>("按钮预览")->click();
    QCOMPARE(Caption("按钮预览"), QStringLiteral("预览"));
    QVERIFY(!panel_->IsRunning());
  }

  // The main window hands the selected template and the ticked element libraries to the run,
  // and the run's messages come back through the window's message boxes.
  void MainWindowRunsTheSelectedTemplate() {
    // The bare panel is dropped here; the Workbench builds its own panel, whose controls carry the
    // same object names.
    panel_.reset();
    SettingsStore settings;
    settings.Open(dir_ / PathFromUtf8(kVarimondSettingsFile));
    LibraryStore templates;
    LibraryStore elements;
    Workbench::Services services;
    services.settings = &settings;
    services.templates = &templates;
    services.elements = &elements;
    services.home = dir_;
    auto window = std::make_unique<Workbench>(services);
    window->show();
    window->StartUp();
    QCoreApplication::processEvents();
    auto get = [&window](const char* name) {
      QWidget* widget = window->findChild<QWidget*>(QString::fromUtf8(name));
      if (!widget) qFatal("no control %s", name);
      return widget;
    };
    auto* tree = static_cast<QTreeWidget*>(get("模板树"));
    auto* generate = static_cast<QPushButton*>(get("按钮生成"));
    const fs::path out = dir_ / "out";
    static_cast<QLineEdit*>(get("编辑框保存路径"))
        ->setText(QString::fromStdString(PathToUtf8(out) + "/"));
    static_cast<QLineEdit*>(get("编辑框上限"))->setText(QStringLiteral("3"));
    QSignalSpy finished(window->Generation(), &GenerationPanel::RunFinished);

    tree->setCurrentItem(tree->topLevelItem(0));  // a library without templates
    QCoreApplication::processEvents();
    // Earlier messages are cleared, so the check below sees only what this run shows.
    Dialogs::ClearShownMessages();
    generate->click();
    QVERIFY(finished.wait(20000));
    // The panel's reason for the failed start reaches the user through the window's message boxes.
    QVERIFY(Dialogs::ShownMessages().join('\n').contains(
        QString::fromStdString(std::string(kNoTemplatesMessage))));
    QCOMPARE(window->StatusText(), QStringLiteral("错误"));
    // A run that fails to start leaves the template tree usable.
    QVERIFY(get("模板树")->isEnabled());

    // After this click the current tree item has an open editor. It is closed before the content
    // is typed and saved, so the save acts on the item as it stands.
    static_cast<QAbstractButton*>(get("图形模板"))->click();
    QCoreApplication::processEvents();
    tree->closePersistentEditor(tree->currentItem());
    static_cast<QPlainTextEdit*>(get("编辑框模板内容"))->setPlainText(QStringLiteral("标题\n正文"));
    static_cast<QAbstractButton*>(get("图形保存模板"))->click();
    generate->click();
    QVERIFY(finished.wait(20000));
    QVERIFY2(window->StatusText().startsWith(QStringLiteral("成功生成 3 条。")),
             qPrintable(window->StatusText()));
    QCOMPARE(FilesIn(out), std::size_t{3});
    // The first line 标题 names the file, and the LF typed into the editor is stored as CR LF.
    const auto first = ReadFileBytes(out / PathFromUtf8("标题.htm"));
    QVERIFY(first.has_value());
    QCOMPARE(QString::fromStdString(FromAnsiBytes(*first)), QStringLiteral("标题\r\n正文"));
    window->close();
  }

  void StopClickEndsALongRun() {
    const fs::path file = dir_ / "all.txt";
    Tick("单选框单文件");
    SetText("编辑框保存路径", QString::fromStdString(PathToUtf8(file)));
    // A limit far beyond what the run can reach within the timeout, so only the stop can end it.
    SetText("编辑框上限", QStringLiteral("100000000"));
    QSignalSpy finished(panel_.get(), &GenerationPanel::RunFinished);
    Get<QPushButton>("按钮生成")->click();
    // Past the first article, so that the stop lands in a run that has written some.
    QTRY_VERIFY_WITH_TIMEOUT(
        counter_.startsWith(QStringLiteral("已循环 ")) && counter_.mid(4).toLongLong() > 1, 10000);
    // The window stays responsive while the worker runs, and the trees are unlocked once
    // the run has loaded its elements.
    QVERIFY(panel_->IsRunning());
    // Exactly one lock and one unlock so far: the libraries were released as soon as the elements
    // were loaded.
    QCOMPARE(lock_changes_, (QList<bool>{true, false}));
    Dialogs::ClearShownMessages();
    // A preview asked for during a run is refused with a message, and its button keeps its
    // caption.
    Get<QPushButton>("按钮预览")->click();
    QVERIFY(Dialogs::ShownMessages().join('\n').contains(
        QStringLiteral("请等待上一个执行动作完成再预览！")));
    QCOMPARE(Caption("按钮预览"), QStringLiteral("预览"));
    Get<QPushButton>("按钮生成")->click();
    // A second click on 按钮生成 asks the run to stop, and the caption shows 稍等 until the run has
    // ended.
    QCOMPARE(Caption("按钮生成"), QStringLiteral("稍等"));
    QVERIFY(finished.wait(10000));
    const auto result = finished.first().first().value<RunResult>();
    QVERIFY(result.end == RunEnd::kStopped);
    QVERIFY(result.count > 0);
    QVERIFY(result.count < 100000000);
    // The final status shown in the window is the run's own status text, word for word.
    QCOMPARE(status_, QString::fromStdString(result.status_text));
    QCOMPARE(Caption("按钮生成"), QStringLiteral("生成"));
    QVERIFY(fs::file_size(file) > 0);
  }
};

}  // namespace brenvo

QTEST_MAIN(brenvo::GenerationPanelTest)
#include "generation_panel_test.moc"

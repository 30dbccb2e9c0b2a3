// The template editing aids in the main window: wrapping, bracketing, creating and filling
// elements, name completion and the separator guard, driven as the user drives them.

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/file_io.h"
#include "language_tools/language_service_fixture.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "support/raw_http_server.h"
#include "ui/dialogs.h"
#include "web/web_services.h"
#include "workbench/editing_aids.h"
#include "workbench/template_aids.h"
#include "workbench/workbench_window.h"

namespace brenvo {

using ui::Dialogs;

// Each test builds a fresh Workbench over a home folder named after the process and the test
// function. The language-tool address points at a local fixture service, and the aids are driven
// through clicks, synthetic key events and the record Dialogs keeps of shown messages.
class TemplateAidsTest : public QObject {
  Q_OBJECT

 private:
  // window is declared last, so it is destroyed first, before the stores it was handed pointers
  // to.
  struct Run {
    SettingsStore settings;
    LibraryStore templates;
    LibraryStore elements;
    std::unique_ptr<Workbench> window;
  };

  // The element library 元素库1 holds 天气, 中文, 天, 中午 and the deleted 乙.
  void Start() {
    {
      // The scoped store fills the library and is destroyed at the end of the block, before the
      // window opens the same files.
      LibraryStore store;
      QVERIFY(!PrepareStore(store, ElementStoreDefinition(), home_).has_value());
      for (const char* name : {"天气", "中文", "天", "乙", "中午"}) {
        QVERIFY(AddElementRecord(store, "元素库1", {name, "", 0, ""}).has_value());
      }
      // 乙 is added and then deleted, so the library holds a deleted record that the create test
      // can bring back.
      QVERIFY(store.FindByName("乙", false) && store.DeleteRecord());
    }
    run_ = std::make_unique<Run>();
    run_->settings.Open(home_ / PathFromUtf8(kVarimondSettingsFile));
    // The address is written before the window starts, so the window picks up the fixture's
    // address.
    run_->settings.SelectSection(kWebServicesSection);
    run_->settings.WriteText("语言工具", service_->Base());
    Workbench::Services services;
    services.settings = &run_->settings;
    services.templates = &run_->templates;
    services.elements = &run_->elements;
    services.home = home_;
    services.companion_folder = home_ / PathFromUtf8("辅助工具");
    run_->window = std::make_unique<Workbench>(services);
    run_->window->show();
    run_->window->StartUp();
    QCoreApplication::processEvents();
  }
  template <typename T>
  T* Get(const char* name) {
    T* widget = run_->window->findChild<T*>(QString::fromUtf8(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  QPlainTextEdit* Editor() { return Get<QPlainTextEdit>("编辑框模板内容"); }
  QTreeWidget* ElementTree() { return Get<QTreeWidget>("元素树"); }
  QTreeWidgetItem* Library(int i) { return ElementTree()->topLevelItem(i); }
  void SelectLibrary(int i) {
    ElementTree()->setCurrentItem(Library(i));
    QCoreApplication::processEvents();
  }
  void Click(const char* name) { Get<QPushButton>(name)->click(); }
  // Clicks "按钮并查词填充" and waits for the look-up to end, on its own signal.
  bool LookUp() {
    QSignalSpy finished(run_->window->findChild<TemplateAids*>(), &TemplateAids::LookUpFinished);
    Click("按钮并查词填充");
    // The spy is made before the click. When there is nothing to look up, the signal fires during
    // the click itself, and waiting afterwards would time out.
    return !finished.isEmpty() || finished.wait(20000);  // with nothing to look up, at once
  }
  // Emits the button's context-menu signal directly, at point (0,0), in place of a real right
  // click.
  void RightClick(const char* name) { emit Get<QPushButton>(name)->customContextMenuRequested({}); }
  void SelectText(int from, int to) {
    QTextCursor cursor = Editor()->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Editor()->setTextCursor(cursor);
  }
  QStringList Children(int library) {
    QStringList names;
    for (int i = 0; i < Library(library)->childCount(); ++i)
      names << Library(library)->child(i)->text(0);
    return names;
  }
  std::string Content(const char* name) {
    LibraryStore& store = run_->elements;
    return store.OpenLibrary("元素库1") && store.FindByName(name, true) ? store.ReadText(2)
                                                                        : "<none>";
  }
  // Types text key by key as a keyboard with Chinese characters does (QTest::keyClicks takes
  // Latin-1 only).
  static void Type(QWidget* box, const QString& text) {
    // Each character is sent as a press and a release with key code 0 and the character as the
    // event text, so the editor inserts it as typed input.
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &release);
    }
  }
  // Compares only the end of the last message, so any text placed before the expected message does
  // not matter.
  bool LastShown(const std::string_view text) {
    const QStringList shown = Dialogs::ShownMessages();
    return !shown.isEmpty() && shown.last().endsWith(QString::fromUtf8(text.data(), text.size()));
  }

  std::filesystem::path home_;
  std::unique_ptr<testing_support::LanguageServiceFixture> service_;
  std::unique_ptr<Run> run_;

 private slots:
  void init() {
    home_ = std::filesystem::temp_directory_path() /
            ("brenvo_aids_" + std::to_string(::getpid()) + "_" + QTest::currentTestFunction());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    Dialogs::AnswerForUser(true);
    Dialogs::ClearShownMessages();
    service_ = std::make_unique<testing_support::LanguageServiceFixture>();
    Start();
  }
  void cleanup() {
    if (run_) run_->window->close();
    run_.reset();
    service_.reset();
    std::filesystem::remove_all(home_);
  }

  void wrapAndBracketChangeTheEditorInUndoableSteps() {
    // No library is selected.
    ElementTree()->setCurrentItem(nullptr);
    Editor()->setPlainText(QStringLiteral("今天天气"));
    Click("按钮选套");
    QVERIFY(LastShown(kWrapNeedsSelection));
    SelectText(0, 2);
    Click("按钮选套");
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("【今天】天气"));
    Editor()->undo();
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("今天天气"));

    // Bracketing needs an element library; right click needs a selection.
    Click("按钮元素套");
    QVERIFY(LastShown(kBracketNeedsLibrary));
    SelectLibrary(0);
    Editor()->moveCursor(QTextCursor::End);
    RightClick("按钮元素套");
    QVERIFY(LastShown(kBracketNeedsSelection));

    // The names in record order, deleted ones too: 天气 before 天.
    Click("按钮元素套");
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("今【天】【天气】"));
    Editor()->undo();
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("今天天气"));

    // Right click: the selection alone.
    Editor()->setPlainText(QStringLiteral("天气和天气"));
    // Characters 3 to 5 are the second 天气, so only it gets the brackets.
    SelectText(3, 5);
    RightClick("按钮元素套");
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("天气和【天气】"));

    // A library without names changes nothing and says so.
    SelectLibrary(1);
    Click("按钮元素套");
    QVERIFY(LastShown(kBracketNoNames));
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("天气和【天气】"));
  }

  void createMakesEachMissingElementOnceAndBringsBackDeletedOnes() {
    ElementTree()->setCurrentItem(nullptr);
    Click("按钮创建到元素");
    QVERIFY(LastShown(kCreateNeedsLibrary));
    SelectLibrary(0);
    const QStringList before = Children(0);
    // 乙 is absent from the tree because its record is deleted.
    QCOMPARE(before, QStringList({"天气", "中文", "天", "中午"}));
    Editor()->setPlainText(QStringLiteral("【甲】【乙】【甲】【天气】"));
    Click("按钮创建到元素");
    // 甲 is added once despite two references, 乙 comes back, and 天气 already exists.
    QCOMPARE(Children(0), before + QStringList({"甲", "乙"}));
    QVERIFY(Library(0)->isExpanded());
    LibraryStore& store = run_->elements;
    QVERIFY(store.OpenLibrary("元素库1") && store.FindByName("乙", false));  // not marked now
    QVERIFY(store.FindByName("甲", false));
    // Field 4 of a created element holds the fixed settings kAidElementSettings.
    QCOMPARE(store.ReadText(4), std::string(kAidElementSettings));
    // Five records at the start plus 甲 makes six: 乙 reuses its old record instead of adding a new
    // one.
    QCOMPARE(store.RecordCount(), std::size_t{6});
  }

  void lookUpFillsNewElementsWithSynonyms() {
    SelectLibrary(0);
    Editor()->setPlainText(QStringLiteral("【好看】【丑陋】【天气】"));
    QVERIFY(LookUp());
    QCOMPARE(Get<QPushButton>("按钮并查词填充")->text(), QStringLiteral("创建时查词填充"));
    // The fixture's words for 好看 come first and the name itself last, joined by CR LF.
    QCOMPARE(Content("好看"), std::string("美丽\r\n漂亮\r\n好看"));
    QCOMPARE(Content("丑陋"), std::string("丑陋"));  // nothing found: the name alone
    QCOMPARE(Content("天气"), std::string("天气"));

    // With "只填充空内容的元素" an element with content keeps it.
    LibraryStore& store = run_->elements;
    QVERIFY(store.OpenLibrary("元素库1") && store.FindByName("好看", false));
    // Gives 好看 content of its own before the option is ticked, so the second look-up must leave it
    // alone.
    QVERIFY(store.WriteField(2, std::string("自己写的")));
    Get<QAction>("只填充空内容的元素")->setChecked(true);
    QVERIFY(LookUp());
    QCOMPARE(Get<QPushButton>("按钮并查词填充")->text(), QStringLiteral("创建时查词填充"));
    QCOMPARE(Content("好看"), std::string("自己写的"));
  }

  void lookUpStopsAfterTheCurrentReference() {
    // Accepts the connection, reads the request head and never answers, so the look-up stays on
    // its first reference.
    RawHttpServer silent([](RawConnection& c) {
      c.ReadRequestHead();
      c.Sleep(60'000);
    });
    run_->settings.SelectSection(kWebServicesSection);
    run_->settings.WriteText("语言工具", silent.Url(""));
    SelectLibrary(0);
    Editor()->setPlainText(QStringLiteral("【甲】【乙乙】"));
    auto* button = Get<QPushButton>("按钮并查词填充");
    Click("按钮并查词填充");
    // Waits until the request for 甲 has reached the server.
    QTRY_VERIFY_WITH_TIMEOUT(silent.accepted() == 1, 5000);
    QCOMPARE(button->text(), QStringLiteral("正在查 >> 甲"));
    QSignalSpy finished(run_->window->findChild<TemplateAids*>(), &TemplateAids::LookUpFinished);
    Click("按钮并查词填充");
    QCOMPARE(button->text(), QStringLiteral("正在停止中.."));
    QVERIFY(!finished.isEmpty() || finished.wait(20000));
    QCOMPARE(button->text(), QStringLiteral("创建时查词填充"));
    // Still one connection, so no request was made for 乙乙 after the stop.
    QCOMPARE(silent.accepted(), 1);
    // The element being looked up stays as it was made; the next reference is not reached.
    QCOMPARE(Content("甲"), std::string());
    QCOMPARE(Content("乙乙"), std::string("<none>"));
  }

  void completionOffersNamesByInitialsAndInserts() {
    Get<QAction>("开启智能首拼")->setChecked(true);
    SelectLibrary(0);
    Editor()->clear();
    Editor()->setFocus();
    auto* list = Get<QListWidget>("列表框元素");
    QVERIFY(!list->isVisible());
    // 【z opens the list, and the initial z matches both 中文 and 中午.
    Type(Editor(), QStringLiteral("前【z"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("中文"));
    Type(Editor(), QStringLiteral("w"));
    QCOMPARE(list->count(), 2);             // 中文 and 中午
    QTest::keyClick(Editor(), Qt::Key_Up);  // from the first to the last
    QCOMPARE(list->currentItem()->text(), QStringLiteral("中午"));
    // Down moves from the last entry back to 中文. Return inserts it, replacing the typed initials
    // and closing the bracket.
    QTest::keyClick(Editor(), Qt::Key_Down);
    QTest::keyClick(Editor(), Qt::Key_Return);
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("前【中文】"));
    QVERIFY(!list->isVisible());
    Editor()->undo();
    // A single undo brings back the typed initials.
    QCOMPARE(Editor()->toPlainText(), QStringLiteral("前【zw"));

    // A complete name shows nothing; Esc hides the list; the switch off shows nothing.
    Editor()->clear();
    Type(Editor(), QStringLiteral("【天气】"));
    QVERIFY(!list->isVisible());
    Type(Editor(), QStringLiteral("【t"));
    QVERIFY(list->isVisible());
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    Get<QAction>("开启智能首拼")->setChecked(false);
    Type(Editor(), QStringLiteral("【t"));
    QVERIFY(!list->isVisible());

    // In the content box too.
    Get<QAction>("开启智能首拼")->setChecked(true);
    ElementTree()->setCurrentItem(Library(0)->child(0));
    QCoreApplication::processEvents();
    auto* content = Get<QPlainTextEdit>("编辑框元素内容");
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    // With the cursor at the end of the content box, 【tq offers 天气.
    Type(content, QStringLiteral("【tq"));
    QVERIFY(list->isVisible());
    // Space also accepts the current entry.
    QTest::keyClick(content, Qt::Key_Space);
    QVERIFY(content->toPlainText().endsWith(QStringLiteral("【天气】")));
  }

  void separatorGuardAsksOncePerRun() {
    ElementTree()->setCurrentItem(Library(0)->child(0));
    QCoreApplication::processEvents();
    auto* separator = Get<QPlainTextEdit>("编辑框元素分块符");
    separator->setPlainText(QStringLiteral("\n"));
    separator->moveCursor(QTextCursor::End);
    // The question is answered Yes, yet the first Return still leaves the text unchanged.
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QTest::keyClick(separator, Qt::Key_Return);
    QVERIFY(LastShown(kSeparatorGuardText));
    QCOMPARE(separator->toPlainText(), QStringLiteral("\n"));
    const qsizetype asked = Dialogs::ShownMessages().size();
    // Lets queued events run before the second key press.
    QCoreApplication::processEvents();
    QTest::keyClick(separator, Qt::Key_Return);
    QCOMPARE(separator->toPlainText(), QStringLiteral("\n\n"));
    // The second Return is accepted without a new question, since the number of shown messages
    // does not change.
    QCOMPARE(Dialogs::ShownMessages().size(), asked);
  }
};

}  // namespace brenvo

QTEST_MAIN(brenvo::TemplateAidsTest)
#include "template_aids_test.moc"

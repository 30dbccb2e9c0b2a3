/*
 * Drives the real Workbench window with Qt Test on a fresh home folder for each test function.
 * Dialogs are answered by a script and desktop requests are recorded instead of carried out. init
 * makes the folder, installs RecordingDesktop and starts a Run holding the settings store, both
 * library stores and the window; cleanup stops it and deletes the folder. Tests find controls by
 * object name, click or type, select tree items and then process events so the window's slots run.
 * They then check the status text, shown messages, widget state and records read back from the
 * stores, and many stop and start the Run to prove state survives. Popup menus and modal dialogs
 * are handled by single-shot timers that fire inside their event loops.
 */
#include "workbench/workbench_window.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/file_io.h"
#include "encoding_converter/ui/builtin_converter_window.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/desktop.h"
#include "workbench/library_tree_panel.h"
#include "workbench/tool_catalogue.h"

namespace brenvo {

using ui::Dialogs;

// Stands for the desktop: records what the window asks of it ("open|path", "show|path") and
// answers whether a file manager takes the request to show files.
class RecordingDesktop : public Desktop {
 public:
  // Every open request is recorded and reported as successful.
  bool Open(const QUrl& url) override {
    asked << QStringLiteral("open|") + url.toLocalFile();
    return true;
  }
  // The answer is given at once, inside the call, so the window's fallback runs before ShowItems
  // returns.
  void ShowItems(const QList<QUrl>& files, std::function<void(bool)> answered) override {
    for (const QUrl& file : files) asked << QStringLiteral("show|") + file.toLocalFile();
    answered(file_manager);
  }

  // Tests set this to false to see the window fall back to opening the folder.
  bool file_manager = true;
  // Requests in the order they were made, each as "kind|local path".
  QStringList asked;
};

// Counts the close events of the widgets it watches.
class CloseCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) ++count;
    // Returning false lets the close go ahead; the filter only counts.
    return false;
  }
};

class WorkbenchWindowTest : public QObject {
  Q_OBJECT

 private:
  // One program run on the test's home: the settings store, both library stores, the window.
  struct Run {
    SettingsStore settings;
    LibraryStore templates;
    LibraryStore elements;
    // Declared last, so it is destroyed first, before the stores its services point to.
    std::unique_ptr<Workbench> window;
  };

  // The settings store is opened before the window is built, because the window gets raw pointers
  // to the Run's members and the home paths. The window is shown before StartUp, and pending
  // events are processed so start-up work queued on the event loop has run before the test looks.
  void Start() {
    run_ = std::make_unique<Run>();
    run_->settings.Open(home_ / PathFromUtf8(kVarimondSettingsFile));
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
  // Closing before the reset lets the window's close handling run while the stores still exist;
  // several tests rely on that to save settings.
  void Stop() {
    if (!run_) return;
    run_->window->close();
    run_.reset();
  }
  Workbench& W() { return *run_->window; }
  template <typename T>
  T* Get(const char* name) {
    T* widget = W().findChild<T*>(QString::fromUtf8(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  QTreeWidget* TemplateTree() { return Get<QTreeWidget>("模板树"); }
  QTreeWidget* ElementTree() { return Get<QTreeWidget>("元素树"); }
  void Click(const char* name) { Get<QAbstractButton>(name)->click(); }
  // The window may refuse the change (for example after a Cancel to the unsaved question), so
  // callers check currentItem afterwards.
  void Select(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->setCurrentItem(item);
    QCoreApplication::processEvents();
  }
  // Adds an item under the library of the selected node; returns it.
  QTreeWidgetItem* AddItem(QTreeWidget* tree, const char* button) {
    Click(button);
    QCoreApplication::processEvents();
    // The new item opens in an in-place name editor; closing it keeps the proposed name, such as
    // "模板1", so the test can go on.
    tree->closePersistentEditor(tree->currentItem());
    return tree->currentItem();
  }
  // Picks an entry of the tree's popup menu on `item`.
  void PopupMenu(QTreeWidget* tree, QTreeWidgetItem* item, const QString& entry) {
    // The timer is set before the click because the menu runs its own event loop; the lambda fires
    // inside it. It triggers the first action whose text starts with entry and closes the menu
    // even if nothing matched.
    QTimer::singleShot(50, [entry] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      for (QAction* action : menu->actions()) {
        if (action->text().startsWith(entry)) {
          action->trigger();
          break;
        }
      }
      menu->close();
    });
    // Through the window, as the platform delivers a right click.
    const QPoint at = tree->viewport()->mapTo(&W(), tree->visualItemRect(item).center());
    QTest::mouseClick(W().windowHandle(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
  }
  QAction* MenuItem(const char* caption) {
    auto* action = W().findChild<QAction*>(QString::fromUtf8(caption));
    if (!action) qFatal("no menu item %s", caption);
    return action;
  }
  // Counts only visible top-level widgets whose title equals the given text exactly.
  int OpenWindowsTitled(const QString& title) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->windowTitle() == title) ++count;
    }
    return count;
  }
  QString LastMessage() {
    const QStringList shown = Dialogs::ShownMessages();
    // An empty QString when no message has been shown since the last clear.
    return shown.isEmpty() ? QString() : shown.last();
  }

  std::filesystem::path home_;
  std::unique_ptr<Run> run_;
  // Reset in every init and installed as the global desktop while the test runs.
  RecordingDesktop desktop_;

 private slots:
  void init() {
    // The process id and the test function name make the folder unique per run and per test, and
    // it is cleared first in case a crashed run left it behind.
    home_ = std::filesystem::temp_directory_path() /
            ("brenvo_workbench_" + std::to_string(::getpid()) + "_" + QTest::currentTestFunction());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    // With answers given on the user's behalf, SetNextAnswer scripts the replies and ShownMessages
    // collects the texts.
    Dialogs::AnswerForUser(true);
    Dialogs::ClearShownMessages();
    desktop_ = RecordingDesktop();
    Desktop::Install(&desktop_);
    Start();
  }
  void cleanup() {
    Stop();
    Desktop::Install(nullptr);
    std::filesystem::remove_all(home_);
  }

  // A fresh home gets two default libraries in each tree. The help list opens on the first start
  // with its placeholder text, and row 11 shows the separator text checked in the rules test.
  // After a restart it stays closed.
  void FreshHomeShowsDefaultLibrariesAndHelpOnce() {
    QCOMPARE(TemplateTree()->topLevelItemCount(), 2);
    QCOMPARE(TemplateTree()->topLevelItem(0)->text(0), QStringLiteral("模板库1"));
    QCOMPARE(ElementTree()->topLevelItem(1)->text(0), QStringLiteral("元素库2"));
    auto* help = W().findChild<QWidget*>(QStringLiteral("软件概念帮助列表"));
    QVERIFY(help && help->isVisible());
    auto* text = help->findChild<QPlainTextEdit*>(QStringLiteral("编辑框"));
    QCOMPARE(text->toPlainText(), QStringLiteral("点击左边帮助列表，可显示对应帮助文本"));
    auto* topics = help->findChild<QListWidget*>(QStringLiteral("列表框"));
    topics->setCurrentRow(11);
    QCOMPARE(text->toPlainText(), QStringLiteral("华丽的分隔符"));
    Stop();
    Start();
    help = W().findChild<QWidget*>(QStringLiteral("软件概念帮助列表"));
    QVERIFY(!help || !help->isVisible());
  }

  // On the first start the help list is centred on the main window and both fit on the available
  // screen area.
  void WindowsOpenWhollyOnTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The help list of the first start opens centred on the main window.
    auto* help = W().findChild<QWidget*>(QStringLiteral("软件概念帮助列表"));
    QVERIFY(help && help->isVisible());
    QVERIFY(screen.contains(help->frameGeometry()));
    QVERIFY(screen.contains(W().frameGeometry()));
    QCOMPARE(help->frameGeometry().center(), W().frameGeometry().center());
    // A main window saved on a screen that is gone opens on this one.
    Stop();
    {
      // Written through a separate store that is closed at the end of the block, before Start
      // reopens the file.
      SettingsStore settings;
      settings.Open(home_ / PathFromUtf8(kVarimondSettingsFile));
      settings.SelectSection("主界面.尺寸");
      settings.WriteNumber("位置", 0);
      // The saved left edge lies 2000 pixels past the screen's right edge, which the window must
      // move back onto the screen.
      settings.WriteNumber("左边", screen.right() + 2000);
      settings.WriteNumber("顶边", 100);
    }
    Start();
    QVERIFY2(screen.contains(W().frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(W().x()).arg(W().y())));
  }

  // The second template is edited and then the first is selected. Cancel keeps the second selected
  // with its edit, and moving back there raises no second question. Yes saves and moves on, and
  // the saved edit reappears later.
  void CancelKeepsTheEditedTemplateAndAsksOnce() {
    QTreeWidget* tree = TemplateTree();
    QTreeWidgetItem* first = AddItem(tree, "图形模板");
    QTreeWidgetItem* second = AddItem(tree, "图形模板");
    QCOMPARE(first->text(0), QStringLiteral("模板1"));
    QCOMPARE(second->text(0), QStringLiteral("模板2"));
    auto* editor = Get<QPlainTextEdit>("编辑框模板内容");
    QCOMPARE(editor->toPlainText(), QString());
    editor->setPlainText(QStringLiteral("改动"));
    Dialogs::ClearShownMessages();

    Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Select(tree, first);
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QVERIFY(LastMessage().contains(QStringLiteral("《模板2》模板已经修改")));
    QCOMPARE(tree->currentItem(), second);
    QCOMPARE(editor->toPlainText(), QStringLiteral("改动"));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);  // going back does not ask again

    Dialogs::SetNextAnswer(QMessageBox::Yes);
    Select(tree, first);
    QCOMPARE(tree->currentItem(), first);
    // The new, untouched template was saved as well, in its stored form of one blank.
    QCOMPARE(editor->toPlainText(), QStringLiteral(" "));  // an empty template is one blank
    Select(tree, second);
    QCOMPARE(editor->toPlainText(), QStringLiteral("改动"));
    QCOMPARE(Dialogs::ShownMessages().size(), 2);
  }

  // The saved record is read back through an independent store on the same folder; text field 2
  // must hold CRLF although the editor had a lone LF.
  void TemplateLinesAreSavedWithCrLf() {
    QTreeWidget* tree = TemplateTree();
    QTreeWidgetItem* item = AddItem(tree, "图形模板");
    Get<QPlainTextEdit>("编辑框模板内容")->setPlainText(QStringLiteral("甲\n【乙】"));
    Click("图形保存模板");
    QCOMPARE(W().StatusText(), QStringLiteral("已保存目标"));
    LibraryStore store;
    QVERIFY(store.SetDirectory(StoreDirectory(TemplateStoreDefinition(), home_)));
    QVERIFY(store.OpenLibrary("模板库1"));
    // Tree items carry their record's bookmark in Qt::UserRole.
    QVERIFY(store.GoToBookmark(item->data(0, Qt::UserRole).toLongLong()));
    QCOMPARE(QString::fromStdString(store.ReadText(2)), QStringLiteral("甲\r\n【乙】"));
  }

  // A record stored with a lone LF and a lone CR is displayed and then left without any edit. No
  // question is asked, yet the record now holds CRLF breaks.
  void TemplateShownDifferentlyIsWrittenBackWithoutAPrompt() {
    Stop();
    {
      LibraryStore store;
      QVERIFY(store.SetDirectory(StoreDirectory(TemplateStoreDefinition(), home_)));
      QVERIFY(AddTemplateRecord(store, "模板库1", "旧稿", "一\n二\r三"));
    }
    Start();
    QTreeWidget* tree = TemplateTree();
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
    Select(tree, item);
    Select(tree, tree->topLevelItem(1));
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
    LibraryStore& store = run_->templates;
    QVERIFY(store.OpenLibrary("模板库1"));
    QVERIFY(store.GoToBookmark(item->data(0, Qt::UserRole).toLongLong()));
    QCOMPARE(QString::fromStdString(store.ReadText(2)), QStringLiteral("一\r\n二\r\n三"));
  }

  // One element of each kind is made by picking the kind's tab, filling one control and saving.
  // Only the content-blocks kind, tab 0, leaves the content box editable; the others show a
  // preview there.
  void ElementsOfEveryKindSurviveARestart() {
    QTreeWidget* tree = ElementTree();
    auto* tabs = Get<QTabWidget>("选择夹元素");
    auto* content = Get<QPlainTextEdit>("编辑框元素内容");
    Select(tree, tree->topLevelItem(0));
    struct Edit {
      int kind;
      const char* control;
      const char* text;
    };
    const Edit edits[] = {{0, "编辑框块连接符", "、"},
                          {1, "编辑框汉字最小", "3"},
                          {2, "编辑框字母最大", "30"},
                          {3, "编辑框数值最大", "9999"},
                          {4, "编辑框年1", "1990"}};
    for (const Edit& edit : edits) {
      AddItem(tree, "图形元素");
      tabs->setCurrentIndex(edit.kind);
      Get<QLineEdit>(edit.control)->setText(QString::fromUtf8(edit.text));
      if (edit.kind == 0) content->setPlainText(QStringLiteral("一\n二"));
      Click("图形保存元素");
      QCOMPARE(W().StatusText(), QStringLiteral("已保存元素！"));
      QCOMPARE(content->isReadOnly(), edit.kind != 0);
    }
    Stop();
    Start();
    tree = ElementTree();
    tabs = Get<QTabWidget>("选择夹元素");
    content = Get<QPlainTextEdit>("编辑框元素内容");
    QTreeWidgetItem* library = tree->topLevelItem(0);
    QCOMPARE(library->childCount(), 5);
    // Every kind's tab is filled back from the settings before the next one is shown.
    for (int i = 4; i >= 0; --i) {
      Select(tree, library->child(i));
      QCOMPARE(tabs->currentIndex(), edits[i].kind);
      QCOMPARE(Get<QLineEdit>(edits[i].control)->text(), QString::fromUtf8(edits[i].text));
      if (edits[i].kind != 0) {
        QVERIFY(content->toPlainText().startsWith(
            QStringLiteral("***** 下面是当前元素的随机调用预览 ******\n\n")));
      }
    }
    // The last element shown is the content-blocks one, whose saved content came back with LF
    // breaks in the box.
    QCOMPARE(content->toPlainText(), QStringLiteral("一\n二"));
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
    Select(tree, library->child(3));
    // Editing a setting of the number element swaps the preview heading at once.
    Get<QLineEdit>("编辑框数值最小")->setText(QStringLiteral("5"));
    QVERIFY(content->toPlainText().startsWith(
        QStringLiteral("***** 下面是当前参数设置的随机调用预览")));
    // A changed setting is an unsaved change.
    Dialogs::SetNextAnswer(QMessageBox::Cancel);
    Select(tree, library->child(0));
    QCOMPARE(tree->currentItem(), library->child(3));
  }

  // Content is saved, then hidden: reselecting shows a notice with the length of the two
  // characters. Saving while hidden writes the changed connector but leaves the stored content
  // untouched, as unhiding shows.
  void HiddenContentIsNotOverwrittenBySave() {
    QTreeWidget* tree = ElementTree();
    Select(tree, tree->topLevelItem(0));
    QTreeWidgetItem* item = AddItem(tree, "图形元素");
    Get<QPlainTextEdit>("编辑框元素内容")->setPlainText(QStringLiteral("原文"));
    Click("图形保存元素");
    Get<QCheckBox>("选择框不显示")->setChecked(true);
    Select(tree, tree->topLevelItem(0));
    Select(tree, item);
    QVERIFY(Get<QPlainTextEdit>("编辑框元素内容")
                ->toPlainText()
                .startsWith(QStringLiteral("元素内容禁止显示，总 2 个字符")));
    Get<QLineEdit>("编辑框块连接符")->setText(QStringLiteral("#"));
    Click("图形保存元素");
    Get<QCheckBox>("选择框不显示")->setChecked(false);
    Select(tree, tree->topLevelItem(0));
    Select(tree, item);
    QCOMPARE(Get<QPlainTextEdit>("编辑框元素内容")->toPlainText(), QStringLiteral("原文"));
    QCOMPARE(Get<QLineEdit>("编辑框块连接符")->text(), QStringLiteral("#"));
  }

  void BigContentArrivesWholeAndCountsAsUnchanged() {
    QTreeWidget* tree = ElementTree();
    Select(tree, tree->topLevelItem(0));
    QTreeWidgetItem* item = AddItem(tree, "图形元素");
    QString big;
    // Numbered lines are appended until the text reaches 600000 UTF-16 units.
    for (int i = 0; big.size() < 600000; ++i) big += QStringLiteral("第%1行内容\n").arg(i);
    auto* content = Get<QPlainTextEdit>("编辑框元素内容");
    content->setPlainText(big);
    Click("图形保存元素");
    Select(tree, tree->topLevelItem(0));
    Select(tree, item);
    QVERIFY(content->toPlainText().size() < big.size());  // the rest is on its way
    Select(tree, tree->topLevelItem(0));                  // leaving early is no edit
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
    Select(tree, item);
    // QTRY_COMPARE keeps processing events until the content has fully arrived or the timeout
    // passes.
    QTRY_COMPARE(content->toPlainText().size(), big.size());
    QCOMPARE(content->toPlainText(), big);
    // Once loaded, the unchanged element passes the unsaved check without any question.
    QVERIFY(W().CheckUnsavedElement());
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
  }

  // What the content box shows differently from the stored text (lone line feeds, a no-break
  // space) is no edit: leaving the element asks nothing.
  void AnUneditedElementIsNotTakenForChanged() {
    Stop();
    {
      LibraryStore store;
      QVERIFY(store.SetDirectory(StoreDirectory(ElementStoreDefinition(), home_)));
      // The content mixes a lone LF, a lone CR and a UTF-8 no-break space, all of which the box
      // shows differently from the stored bytes.
      QVERIFY(AddElementRecord(store, "元素库1", {"旧元素", "甲\n乙\r丙\xC2\xA0丁", 0, ""}));
    }
    Start();
    QTreeWidget* tree = ElementTree();
    Dialogs::ClearShownMessages();
    Select(tree, tree->topLevelItem(0)->child(0));
    Select(tree, tree->topLevelItem(1));
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
    Select(tree, tree->topLevelItem(0)->child(0));
    QVERIFY(W().CheckUnsavedElement());
    QVERIFY(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).isEmpty());
    // An edit is still one.
    Get<QPlainTextEdit>("编辑框元素内容")->appendPlainText(QStringLiteral("戊"));
    Dialogs::SetNextAnswer(QMessageBox::No);
    Select(tree, tree->topLevelItem(1));
    QCOMPARE(Dialogs::ShownMessages().filter(QStringLiteral("已经修改")).size(), 1);
  }

  // Ctrl+S saves while the focus is in an editor, not only in the tree.
  void CtrlSSavesFromTheEditors() {
    // Shortcuts reach only the active window, so activation is awaited before keys are sent to the
    // editors.
    W().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&W()));
    QTreeWidget* templates = TemplateTree();
    QTreeWidgetItem* item = AddItem(templates, "图形模板");
    auto* editor = Get<QPlainTextEdit>("编辑框模板内容");
    editor->setPlainText(QStringLiteral("键盘保存"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(W().StatusText(), QStringLiteral("已保存目标"));
    LibraryStore& store = run_->templates;
    QVERIFY(store.OpenLibrary("模板库1"));
    QVERIFY(store.GoToBookmark(item->data(0, Qt::UserRole).toLongLong()));
    QCOMPARE(QString::fromStdString(store.ReadText(2)), QStringLiteral("键盘保存"));

    QTreeWidget* elements = ElementTree();
    Select(elements, elements->topLevelItem(0));
    QTreeWidgetItem* element = AddItem(elements, "图形元素");
    auto* content = Get<QPlainTextEdit>("编辑框元素内容");
    content->setPlainText(QStringLiteral("甲|乙"));
    content->setFocus();
    QTest::keyClick(content, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(W().StatusText(), QStringLiteral("已保存元素！"));
    LibraryStore& element_store = run_->elements;
    QVERIFY(element_store.OpenLibrary("元素库1"));
    QVERIFY(element_store.GoToBookmark(element->data(0, Qt::UserRole).toLongLong()));
    QCOMPARE(QString::fromStdString(element_store.ReadText(2)), QStringLiteral("甲|乙"));
  }

  // The library's info counts the elements the editing aids have just made.
  void ElementCountFollowsCreatedElements() {
    QTreeWidget* elements = ElementTree();
    Select(elements, elements->topLevelItem(0));
    QVERIFY(Get<QPlainTextEdit>("编辑框元素内容")
                ->toPlainText()
                .endsWith(QStringLiteral("总共有 0 个元素")));
    // The template holds three 【】 markers; the create button turns them into three elements in the
    // selected library, and the library info shows the new count.
    Select(TemplateTree(), AddItem(TemplateTree(), "图形模板"));
    Get<QPlainTextEdit>("编辑框模板内容")->setPlainText(QStringLiteral("【春】【夏】【秋】"));
    Select(elements, elements->topLevelItem(0));
    Click("按钮创建到元素");
    QCOMPARE(elements->topLevelItem(0)->childCount(), 3);
    QVERIFY2(Get<QPlainTextEdit>("编辑框元素内容")
                 ->toPlainText()
                 .endsWith(QStringLiteral("总共有 3 个元素")),
             qPrintable(Get<QPlainTextEdit>("编辑框元素内容")->toPlainText()));
  }

  // Three templates are made and the first two are deleted, 模板1 and then 模板2, each being child 0
  // at the time.
  void UndoRestoresNewestFirstAndOnlyInItsLibrary() {
    QTreeWidget* tree = TemplateTree();
    AddItem(tree, "图形模板");
    AddItem(tree, "图形模板");
    AddItem(tree, "图形模板");
    QTreeWidgetItem* library = tree->topLevelItem(0);
    Select(tree, library->child(0));
    Click("图形删除模板");
    QCOMPARE(W().StatusText(), QStringLiteral("删除成功！"));
    Select(tree, library->child(0));  // 模板2
    Click("图形删除模板");
    QCOMPARE(library->childCount(), 1);

    // With another library selected, undo refuses and names the library that owns the newest
    // deletion; nothing is restored.
    Select(tree, tree->topLevelItem(1));
    Click("图形撤销模板");
    QVERIFY(LastMessage().endsWith(QStringLiteral("模板库名：模板库1")));
    QCOMPARE(library->childCount(), 1);

    Select(tree, library);
    // Restores run newest first: 模板2, then 模板1, each becoming the current item, until the message
    // says nothing is left.
    Click("图形撤销模板");
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("模板2"));
    Click("图形撤销模板");
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("模板1"));
    QCOMPARE(library->childCount(), 3);
    Click("图形撤销模板");
    QVERIFY(LastMessage().contains(QStringLiteral("目前还没有已被删除的模板记录可供恢复")));
  }

  // All three templates are deleted, oldest first, and the recovery dialog lists them newest
  // first. Rows 0 and 2 (模板3 and 模板1) are restored, and only 模板2 stays listed and deleted in the
  // store.
  void RecoveryRestoresTheChosenLinesAndKeepsTheOthers() {
    QTreeWidget* tree = TemplateTree();
    std::vector<qlonglong> bookmarks;
    for (int i = 0; i < 3; ++i) {
      bookmarks.push_back(AddItem(tree, "图形模板")->data(0, Qt::UserRole).toLongLong());
    }
    QTreeWidgetItem* library = tree->topLevelItem(0);
    for (int i = 0; i < 3; ++i) {
      Select(tree, library->child(0));
      Click("图形删除模板");
    }
    QStringList lines;
    QTimer::singleShot(50, [&] {
      auto* dialog = QApplication::activeModalWidget();
      QVERIFY(dialog);
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("列表框记录"));
      QCOMPARE(list->count(), 3);
      QVERIFY(list->item(0)->text().startsWith(
          QStringLiteral("名称：模板3  所在库：模板库1  删除时间：")));
      list->item(0)->setSelected(true);
      list->item(2)->setSelected(true);
      // The dialog asks about restarting after a restore; No keeps this run going.
      Dialogs::SetNextAnswer(QMessageBox::No);  // no restart now
      dialog->findChild<QPushButton*>(QStringLiteral("按钮恢复选定"))->click();
      for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
      dialog->close();
    });
    // Emitting the signal opens the dialog without a real right click; it runs modally, so the
    // timer's lambda acts inside it.
    emit Get<QAbstractButton>("图形撤销模板")->customContextMenuRequested({});
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].startsWith(QStringLiteral("名称：模板2")));
    QVERIFY(LastMessage().contains(QStringLiteral("已经恢复选定记录")));
    LibraryStore& store = run_->templates;
    const bool deleted_after[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
      QVERIFY(store.OpenLibrary("模板库1"));
      QVERIFY(store.GoToBookmark(bookmarks[i]));
      QCOMPARE(store.IsDeleted(), deleted_after[i]);
    }
  }

  // Keys on the tree: End adds a template, Ctrl+S saves, Space clears the editor and F5 reloads.
  // F5 first asks about the cleared text, and No discards it, so the saved text comes back. Delete
  // removes the item and Home adds a library.
  void TreeKeysSaveDeleteClearAndReload() {
    QTreeWidget* tree = TemplateTree();
    QTest::keyClick(tree, Qt::Key_End);  // new template
    QTreeWidgetItem* item = tree->currentItem();
    tree->closePersistentEditor(item);
    QCOMPARE(item->text(0), QStringLiteral("模板1"));
    auto* editor = Get<QPlainTextEdit>("编辑框模板内容");
    editor->setPlainText(QStringLiteral("保存的"));
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(W().StatusText(), QStringLiteral("已保存目标"));
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(editor->toPlainText(), QString());
    Dialogs::SetNextAnswer(QMessageBox::No);  // F5 asks about the cleared text first
    QTest::keyClick(tree, Qt::Key_F5);
    QCOMPARE(editor->toPlainText(), QStringLiteral("保存的"));
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QTest::keyClick(tree, Qt::Key_Home);  // new library
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("模板库3"));
  }

  void RenameRefusesATakenLibraryNameButNotATakenItemName() {
    QTreeWidget* tree = ElementTree();
    QTreeWidgetItem* library = tree->topLevelItem(0);
    // Setting the item text is the same as an in-place rename: the taken name is put back and the
    // status names the rule for libraries.
    library->setText(0, QStringLiteral("元素库2"));
    QCOMPARE(library->text(0), QStringLiteral("元素库1"));
    QCOMPARE(W().StatusText(),
             QStringLiteral("改名失败！请检查字符是否合法（这是元素库，不允许名称重复）"));
    library->setText(0, QStringLiteral("词库"));
    QCOMPARE(W().StatusText(), QStringLiteral("已保存新名称！"));
    // The store itself holds the library under its new name, not only the tree item.
    QVERIFY(run_->elements.LibraryExists("词库"));
    // The selected library's info text names it anew.
    QCoreApplication::processEvents();
    QCOMPARE(tree->currentItem(), library);
    QVERIFY(Get<QPlainTextEdit>("编辑框元素内容")
                ->toPlainText()
                .startsWith(QStringLiteral("您当前选中了元素库《词库》")));

    Select(tree, library);
    QTreeWidgetItem* first = AddItem(tree, "图形元素");
    QTreeWidgetItem* second = AddItem(tree, "图形元素");
    // Two items in one library may share a name, so this rename is saved.
    second->setText(0, first->text(0));
    QCOMPARE(W().StatusText(), QStringLiteral("已保存新名称！"));
    // An empty name is not applied: the old text returns and the status says the rename was
    // dropped.
    second->setText(0, QString());
    QCOMPARE(second->text(0), first->text(0));
    QCOMPARE(W().StatusText(), QStringLiteral("放弃改名或名称相同！"));
  }

  // The item sits between the two libraries in visiting order, so searching for "库" from it
  // reaches library 1 first and then wraps to library 0.
  void FindWrapsAroundToTheSelectedNode() {
    QTreeWidget* tree = TemplateTree();
    QTreeWidgetItem* item = AddItem(tree, "图形模板");
    Click("图形查找模板");
    auto* box = Get<QLineEdit>("编辑框查找模板");
    QVERIFY(box->isVisible());
    box->setText(QStringLiteral("模板1"));
    Click("按钮查找模板");
    QCOMPARE(tree->currentItem(), item);
    box->setText(QStringLiteral("库"));
    Click("按钮查找模板");
    QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
    Click("按钮查找模板");
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    box->setText(QStringLiteral("没有这个"));
    Click("按钮查找模板");
    QVERIFY(LastMessage().endsWith(QStringLiteral("完全找不到！")));
  }

  void OnlyLibraryNodesCanBeChecked() {
    QTreeWidget* tree = ElementTree();
    Select(tree, tree->topLevelItem(0));
    QTreeWidgetItem* item = AddItem(tree, "图形元素");
    // Ticking an item that is not a library is undone, leaving no check-state data, and a message
    // explains why.
    item->setCheckState(0, Qt::Checked);
    QVERIFY(item->data(0, Qt::CheckStateRole).isNull());
    QVERIFY(LastMessage().contains(QStringLiteral("请打勾元素库节点")));
    // Ticking a second library with the mouse keeps the first ticked and the selection.
    QTreeWidgetItem* second = tree->topLevelItem(1);
    const QRect row = tree->visualItemRect(second);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = row;
    // The option mirrors how the tree draws a checkable row, so the style returns the place where
    // the check box is actually painted.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(16, 16);
    const QRect box =
        tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(second->checkState(0), Qt::Checked);
    QCOMPARE(tree->currentItem(), item);
    QCOMPARE(W().CheckedElementLibraries(), (std::vector<std::string>{"元素库1", "元素库2"}));
    // Selecting with the mouse ticks the selected node's library alone.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 10, row.center().y()));
    QCOMPARE(tree->currentItem(), second);
    QCOMPARE(W().CheckedElementLibraries(), (std::vector<std::string>{"元素库2"}));
  }

  // An element of kind 3 and a template with text are saved, copied in turn, and pasted as two new
  // elements. The pasted element keeps its kind and settings, while the one from the template gets
  // kind 0, empty settings and the template's text.
  void PasteAsNewTakesKindAndSettingsOnlyFromElements() {
    QTreeWidget* elements = ElementTree();
    Select(elements, elements->topLevelItem(0));
    QTreeWidgetItem* element = AddItem(elements, "图形元素");
    Get<QTabWidget>("选择夹元素")->setCurrentIndex(3);
    Click("图形保存元素");
    QTreeWidget* templates = TemplateTree();
    QTreeWidgetItem* templ = AddItem(templates, "图形模板");
    Get<QPlainTextEdit>("编辑框模板内容")->setPlainText(QStringLiteral("正文"));
    Click("图形保存模板");

    // A right click does not move the selection.
    QTest::mousePress(elements->viewport(), Qt::RightButton, {},
                      elements->visualItemRect(elements->topLevelItem(1)).center());
    QCOMPARE(elements->currentItem(), element);
    PopupMenu(elements, element, QStringLiteral("复制项目"));
    // The appending copy adds the template to what is already on the clipboard, which is why the
    // paste entry reads "新建 2 个".
    PopupMenu(templates, templ, QStringLiteral("复制项目（追加）"));
    PopupMenu(elements, element, QStringLiteral("粘贴项目（新建 2 个）"));
    QTreeWidgetItem* library = elements->topLevelItem(0);
    QCOMPARE(library->childCount(), 3);
    QCOMPARE(library->child(2)->text(0), QStringLiteral("模板1"));

    LibraryStore& store = run_->elements;
    QVERIFY(store.OpenLibrary("元素库1"));
    QVERIFY(store.GoToBookmark(library->child(1)->data(0, Qt::UserRole).toLongLong()));
    // In the element records, field 3 holds the kind and field 4 the settings, as read here.
    QCOMPARE(store.ReadInteger(3), 3);
    QVERIFY(!store.ReadText(4).empty());
    QVERIFY(store.GoToBookmark(library->child(2)->data(0, Qt::UserRole).toLongLong()));
    QCOMPARE(store.ReadInteger(3), 0);
    QCOMPARE(QString::fromStdString(store.ReadText(4)), QString());
    QCOMPARE(QString::fromStdString(store.ReadText(2)), QStringLiteral("正文"));
  }

  void SplitStatesLeaveOnlyAHeader() {
    auto* templates = Get<QWidget>("分组框模板");
    auto* elements = Get<QWidget>("分组框元素");
    auto* generation = Get<QWidget>("分区生成");
    // Showing only elements sets state −1, collapses the template group below 60 pixels and hides
    // its tree. The element group then reaches down to the generation area.
    Click("元素全屏");
    QCOMPARE(W().SplitState(), -1);
    QVERIFY(templates->height() < 60);
    QCOMPARE(elements->geometry().bottom() + 1, generation->y());
    QVERIFY(!Get<QWidget>("模板树")->isVisible());
    Click("模板全屏");
    QVERIFY(elements->height() < 60);
    QVERIFY(!Get<QWidget>("元素树")->isVisible());
    QCOMPARE(elements->geometry().bottom() + 1, generation->y());
    Click("平分");
    // Back to even, the two groups differ by at most one pixel of rounding.
    QVERIFY(qAbs(templates->height() - elements->height()) <= 1);
    QVERIFY(Get<QWidget>("模板树")->isVisible());
  }

  void ToolMenuStartsAnInstalledCompanionOrOpensTheOwnWindowOnce() {
    const QString converter = QStringLiteral("文件编码批量转换器");
    QVERIFY(MenuItem("文件编码转换器")->isEnabled());
    QVERIFY(
        MenuItem("繁简汉字互转器")->isEnabled());  // its own window while no companion is installed
    // Without a companion, the converter opens its own window; a second trigger must not open
    // another.
    MenuItem("文件编码转换器")->trigger();
    MenuItem("文件编码转换器")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(OpenWindowsTitled(converter), 1);

    // With the companion installed, both of its items start it and no window opens.
    Stop();
    QCOMPARE(OpenWindowsTitled(converter), 0);
    const std::filesystem::path folder = home_ / PathFromUtf8("辅助工具");
    std::filesystem::create_directories(folder);
    const std::filesystem::path marker = home_ / "started";
    {
      std::ofstream script(folder / "mutacod");
      // The script appends its argument count as one line to the marker, so each start adds two
      // bytes.
      script << "#!/bin/sh\necho \"$#\" >> '" << marker.string() << "'\n";
    }
    std::filesystem::permissions(folder / "mutacod", std::filesystem::perms::owner_all);
    Start();
    QVERIFY(MenuItem("繁简汉字互转器")->isEnabled());
    MenuItem("文件编码转换器")->trigger();
    MenuItem("繁简汉字互转器")->trigger();
    // Two starts, one per menu item, give at least four bytes; QTRY waits for the processes to
    // finish.
    QTRY_VERIFY(std::filesystem::exists(marker) && std::filesystem::file_size(marker) >= 4);
    QCOMPARE(OpenWindowsTitled(converter), 0);
    std::ifstream started(marker);
    std::string arguments;
    std::getline(started, arguments);
    QCOMPARE(arguments, std::string("0"));  // started without arguments
  }

  void EveryCatalogueToolIsInItsMenuEnabledOnlyWithAWindowOrACompanion() {
    // Each catalogue entry must have an action with its caption in the menu named by the entry.
    // The action is enabled exactly when the entry has a factory, or companions are installed and
    // the entry names one.
    auto check = [this](bool companions_installed) {
      QStringList menus;
      for (const ToolEntry& entry : ToolCatalogue()) {
        const QString menu_title = ui::Q(entry.menu);
        const QString caption = ui::Q(entry.caption);
        // A menu title is added only when it differs from the previous one, so entries of one menu
        // must be contiguous in the catalogue for the bar comparison to match.
        if (menus.isEmpty() || menus.last() != menu_title) menus << menu_title;
        auto* menu = W().menuBar()->findChild<QMenu*>(menu_title);
        QVERIFY2(menu, qPrintable(menu_title));
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
          if (action->text() == caption) item = action;
        }
        QVERIFY2(item, qPrintable(caption));
        const bool expected =
            entry.factory != nullptr || (companions_installed && !entry.companion.empty());
        QVERIFY2(item->isEnabled() == expected, qPrintable(caption));
      }
      // Each menu once, in the catalogue's order, before the settings and help menus.
      QStringList bar;
      for (QAction* action : W().menuBar()->actions()) bar << action->text();
      menus << QStringLiteral("增强设置(&S)") << QStringLiteral("帮助(&H)");
      QCOMPARE(bar, menus);
    };
    check(false);
    // The built-in converter reports into the main window's status bar.
    MenuItem("文件编码转换器")->trigger();
    auto* converter = W().findChild<BuiltinConverterWindow*>();
    QVERIFY(converter);
    // The converter's context forwards status text to the main window's status bar.
    converter->context().show_status(QStringLiteral("正在转换：1/2"));
    QCOMPARE(W().StatusText(), QStringLiteral("正在转换：1/2"));
    // The end of the program closes the tool windows first, so that each saves its settings.
    CloseCounter closes;
    converter->installEventFilter(&closes);
    Stop();
    // Stopping the program closes the converter window exactly once.
    QCOMPARE(closes.count, 1);
    const std::filesystem::path folder = home_ / PathFromUtf8("辅助工具");
    std::filesystem::create_directories(folder);
    for (const char* program : {"rexolo", "mutacod"}) {
      // Empty shell scripts are enough to count as installed companions.
      std::ofstream(folder / program) << "#!/bin/sh\n";
      std::filesystem::permissions(folder / program, std::filesystem::perms::owner_all);
    }
    Start();
    check(true);
  }

  void LocatingALibrarySelectsItsFileOrElseOpensItsFolder() {
    const QString folder = ui::Q(PathToUtf8(StoreDirectory(ElementStoreDefinition(), home_)));
    const QString file = folder + QStringLiteral("/元素库2.EDB");
    QVERIFY(QFileInfo::exists(file));
    QTreeWidget* tree = ElementTree();
    // A context-menu request on the second library asks the desktop to show that library's file.
    auto right_click = [tree] {
      emit tree->customContextMenuRequested(tree->visualItemRect(tree->topLevelItem(1)).center());
    };
    right_click();
    QCOMPARE(desktop_.asked, QStringList{QStringLiteral("show|") + file});
    // Without a file manager that takes the request, the folder opens instead.
    desktop_.asked.clear();
    // With the request refused, the window also opens the folder, after the show request.
    desktop_.file_manager = false;
    right_click();
    QCOMPARE(desktop_.asked,
             (QStringList{QStringLiteral("show|") + file, QStringLiteral("open|") + folder}));
  }

  // The recovery dialog opened from the element tree uses the element noun in its list heading.
  void RecoveryDialogCarriesItsTitleAndTheTreesNoun() {
    QTreeWidget* tree = ElementTree();
    Select(tree, tree->topLevelItem(0));
    AddItem(tree, "图形元素");
    Click("图形删除元素");
    QString title;
    QString heading;
    QTimer::singleShot(50, [&] {
      auto* dialog = QApplication::activeModalWidget();
      QVERIFY(dialog);
      title = dialog->windowTitle();
      heading = dialog->findChild<QLabel*>(QStringLiteral("标签1"))->text();
      dialog->close();
    });
    emit Get<QAbstractButton>("图形撤销元素")->customContextMenuRequested({});
    QCOMPARE(title, QStringLiteral("已删除记录恢复对话框"));
    QCOMPARE(heading, QStringLiteral("元素记录列表（可多选，恢复后重启程序）："));
  }

  void ClosingTheTitleSettingsSavesTheWindowAndPurgesTheLibraries() {
    QTreeWidget* tree = TemplateTree();
    const qlonglong deleted = AddItem(tree, "图形模板")->data(0, Qt::UserRole).toLongLong();
    Click("图形删除模板");
    Click("元素全屏");
    // The split state is read back through a separate store; 99 is only the default returned when
    // nothing is saved.
    auto saved_split = [this] {
      SettingsStore settings;
      settings.Open(home_ / PathFromUtf8(kVarimondSettingsFile));
      settings.SelectSection("生成面板");
      return settings.ReadNumber("分屏状态", 99);
    };
    Click("按钮2");
    QVERIFY(W().Generation()->TitleWindow()->isVisible());
    // Opening the title settings does not yet save the split state.
    QCOMPARE(saved_split(), 99);
    Click("按钮2");
    QVERIFY(!W().Generation()->TitleWindow()->isVisible());
    // Closing them saves the split state (−1 for elements only) and purges deleted records, so the
    // deleted template's bookmark can no longer be reached.
    QCOMPARE(saved_split(), -1);
    LibraryStore& store = run_->templates;
    QVERIFY(store.OpenLibrary("模板库1"));
    QVERIFY(!store.GoToBookmark(deleted));
    // Undo knows that the deleted template is gone, and the tree goes on working.
    Select(tree, tree->topLevelItem(0));
    // The undo list no longer offers the purged template, and saving still works afterwards.
    Click("图形撤销模板");
    QVERIFY(LastMessage().contains(QStringLiteral("目前还没有已被删除的模板记录可供恢复")));
    AddItem(tree, "图形模板");
    Get<QPlainTextEdit>("编辑框模板内容")->setPlainText(QStringLiteral("又一篇"));
    Click("图形保存模板");
    QCOMPARE(W().StatusText(), QStringLiteral("已保存目标"));
  }

  void InsertionHelpSitsBesideItsBoxAndExplainsTheDecoration() {
    Click("按钮2");
    QWidget* title = W().Generation()->TitleWindow();
    auto* box = title->findChild<QCheckBox*>(QStringLiteral("选择框插入到文章"));
    auto* help = title->findChild<QPushButton*>(QStringLiteral("按钮插入到文章说明"));
    QVERIFY(box && help && help->isVisible());
    const QRect at_box(box->mapTo(title, QPoint(0, 0)), box->size());
    const QRect at_help(help->mapTo(title, QPoint(0, 0)), help->size());
    // The help button must sit right of the check box, less than 40 pixels away, with centres
    // within 8 pixels vertically.
    QVERIFY(at_help.left() > at_box.right() && at_help.left() - at_box.right() < 40);
    QVERIFY(qAbs(at_help.center().y() - at_box.center().y()) < 8);
    help->click();
    QCOMPARE(LastMessage(),
             QStringLiteral("Brenvo：|组合：‘?’代表将插入的词，可在左右边添加其他修饰符号，"
                            "如<b>和</b>\n次数：要插入到随机位置的次数"));
  }

  void HelpLinksOpenTheProgramsOwnPages() {
    const std::filesystem::path folder = home_ / PathFromUtf8("帮助文档");
    // Every help item must open a file in the home's help folder; the prefix is stripped to get
    // the page's relative name.
    const QString prefix = QStringLiteral("open|") + ui::Q(PathToUtf8(folder)) + QLatin1Char('/');
    QStringList opened;
    for (const char* caption :
         {"软件主页", "教程列表", "软件作品区..", "Brenvo软件盒子", "QQ呼叫Brenvo"}) {
      QAction* item = MenuItem(caption);
      QVERIFY2(item->isEnabled(), caption);
      desktop_.asked.clear();
      item->trigger();
      QCOMPARE(desktop_.asked.size(), 1);
      QVERIFY2(desktop_.asked[0].startsWith(prefix), qPrintable(desktop_.asked[0]));
      opened << desktop_.asked[0].mid(prefix.size());
      // A missing page reads as empty and fails the title check.
      const std::string page =
          ReadFileBytes(folder / PathFromUtf8(ui::S(opened.last()))).value_or("");
      QVERIFY2(page.find("<title>") != std::string::npos, caption);
      // Every link leads to a page beside it; none leaves the machine.
      QVERIFY2(page.find("://") == std::string::npos, caption);
      const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
      for (const auto& match : link.globalMatch(ui::Q(page))) {
        QVERIFY2(std::filesystem::exists(folder / PathFromUtf8(ui::S(match.captured(1)))),
                 qPrintable(match.captured(1)));
      }
    }
    // removeDuplicates returns how many entries it removed, so 0 means each item opened a
    // different page.
    QCOMPARE(opened.removeDuplicates(), 0);  // a page of its own for each item
    // A page left by an older version is brought up to date.
    { std::ofstream(folder / "guide.html") << "old"; }
    MenuItem("软件主页")->trigger();
    // value_or("old") makes a missing file fail as well as an unchanged one.
    QVERIFY(ReadFileBytes(folder / "guide.html").value_or("old") != "old");
  }

  void LibrariesKeepTheirOrderTicksAndSelectionAcrossARestart() {
    QTreeWidget* tree = ElementTree();
    auto names = [](QTreeWidget* t) {
      QStringList list;
      for (int i = 0; i < t->topLevelItemCount(); ++i) list << t->topLevelItem(i)->text(0);
      return list;
    };
    // A new library, named by the user: it takes the place of its name at once.
    Click("图形元素库");
    QTreeWidgetItem* shop = tree->currentItem();
    // A new library takes the next free default name, here 元素库3, before the user renames it.
    QCOMPARE(shop->text(0), QStringLiteral("元素库3"));
    shop->setText(0, QStringLiteral("shop"));
    QCoreApplication::processEvents();
    const QStringList order = names(tree);
    QCOMPARE(order, (QStringList{QStringLiteral("shop"), QStringLiteral("元素库1"),
                                 QStringLiteral("元素库2")}));
    QCOMPARE(tree->currentItem(), shop);
    AddItem(tree, "图形元素");
    QTreeWidgetItem* product = AddItem(tree, "图形元素");
    Select(tree, product);
    // Ticking 元素库2 joins shop, which was already ticked, giving two ticked libraries.
    tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
    QCOMPARE(W().CheckedElementLibraries(), (std::vector<std::string>{"shop", "元素库2"}));
    Click("图形模板库");
    QTreeWidgetItem* templates = TemplateTree()->currentItem();
    templates->setText(0, QStringLiteral("a"));
    QCoreApplication::processEvents();
    QCOMPARE(TemplateTree()->topLevelItem(0), templates);

    Stop();
    Start();
    tree = ElementTree();
    QCOMPARE(names(tree), order);
    QVERIFY(tree->currentItem());
    // After the restart the selected element is found again in shop by name and bookmark, even
    // though shop now sits at a new position.
    QCOMPARE(tree->currentItem()->parent(), tree->topLevelItem(0));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("元素2"));
    QCOMPARE(W().CheckedElementLibraries(), (std::vector<std::string>{"shop", "元素库2"}));
    QCOMPARE(TemplateTree()->currentItem(), TemplateTree()->topLevelItem(0));
    QCOMPARE(TemplateTree()->currentItem()->text(0), QStringLiteral("a"));
  }

  // The trees' models are torn down with the window; a panel whose own part is already gone
  // must not pass that on as a change of its nodes to whoever listens.
  void ADyingTreePanelTellsNoChange() {
    // The window is closed first, so only the destruction in run_.reset() is left to observe.
    W().close();
    int changes = 0;
    const QList<LibraryTreePanel*> panels = W().findChildren<LibraryTreePanel*>();
    // Both the template and the element tree have a panel.
    QCOMPARE(panels.size(), 2);
    for (LibraryTreePanel* panel : panels)
      connect(panel, &LibraryTreePanel::NodesChanged, [&changes] { ++changes; });
    run_.reset();
    QCOMPARE(changes, 0);
  }

  void SettingsSurviveARestart() {
    QTreeWidget* tree = ElementTree();
    Select(tree, tree->topLevelItem(1));
    // Selecting library 1 and then ticking library 0 leaves both ticked, which the restart must
    // preserve.
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Click("模板全屏");
    Get<QCheckBox>("选择框不显示")->setChecked(true);
    // Switching the global stop on is checked through its indented sub-option, which must be
    // enabled after the restart.
    W().findChild<QAction*>(QStringLiteral("开启任一元素调用完毕全局停止"))->setChecked(true);
    Select(TemplateTree(), TemplateTree()->topLevelItem(1));
    AddItem(TemplateTree(), "图形模板");
    // Collapsing and re-expanding makes the window note library 1 as expanded before the restart.
    TemplateTree()->topLevelItem(1)->setExpanded(false);
    TemplateTree()->topLevelItem(1)->setExpanded(true);
    Stop();
    Start();
    QCOMPARE(W().SplitState(), 1);
    QVERIFY(Get<QCheckBox>("选择框不显示")->isChecked());
    QVERIFY(W().findChild<QAction*>(QStringLiteral("    仅限启用了“调用完毕进入休眠”的元素"))
                ->isEnabled());
    QCOMPARE(ElementTree()->currentItem(), ElementTree()->topLevelItem(1));
    QVERIFY(TemplateTree()->topLevelItem(1)->isExpanded());
    QVERIFY(!TemplateTree()->topLevelItem(0)->isExpanded());
    QCOMPARE(TemplateTree()->currentItem(), TemplateTree()->topLevelItem(1)->child(0));
    QCOMPARE(W().CheckedElementLibraries(), (std::vector<std::string>{"元素库1", "元素库2"}));
  }
};

}  // namespace brenvo

// QTEST_MAIN creates the QApplication and runs the private slots, with init and cleanup around
// each test. The moc include is needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(brenvo::WorkbenchWindowTest)
#include "workbench_window_test.moc"

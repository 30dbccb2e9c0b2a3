#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "core/file_io.h"
#include "settings/settings_store.h"
#include "ui/tool_window.h"
#include "ui/widgets.h"

using namespace brenvo;

namespace {

// The smallest tool window: one saved box and a job that runs until stopped.
class SampleWindow : public ui::ToolWindow {
 public:
  SampleWindow(const ui::ProgramContext& context, QWidget* owner)
      : ToolWindow(context, "样例工具", owner) {
    box = ui::NamedEdit("编辑框内容", "初始");
    box->setParent(this);
    binding().Text("内容", box);
  }
  void StartEndlessJob(std::atomic<bool>& ended) {
    job().Start([&ended](StopFlag& stop, ui::Progress&) {
      while (!stop.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ended = true;
    });
  }
  void Report(const QString& text) { ShowStatus(text); }
  using ToolWindow::SetDefaultButton;
  QLineEdit* box = nullptr;
};

}  // namespace

class ToolWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void restoresOnCreationAndSavesOnClose() {
    QTemporaryDir dir;
    SettingsStore store;
    QVERIFY(store.Open(PathFromUtf8(dir.filePath("t.ini").toStdString())));
    QStringList statuses;
    ui::ProgramContext context;
    context.settings = &store;
    context.show_status = [&](const QString& text) { statuses << text; };
    QWidget owner;

    QPointer<SampleWindow> first = new SampleWindow(context, &owner);
    first->Restore();
    QCOMPARE(first->box->text(), QString("初始"));
    QVERIFY(first->isWindow());
    first->box->setText("改过");
    first->Report("完成");
    QCOMPARE(statuses, QStringList({"完成"}));
    first->close();
    QTRY_VERIFY(first.isNull());  // closed windows are deleted

    auto* second = new SampleWindow(context, &owner);
    second->Restore();
    QCOMPARE(second->box->text(), QString("改过"));
  }

  // Owned by the main window, so that it stays above it and goes with it, but not modal:
  // the main window takes clicks while it is open.
  void ownedByTheMainWindowWithoutBeingModal() {
    ui::ProgramContext context;
    QWidget owner;
    owner.show();
    auto* window = new SampleWindow(context, &owner);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowType(), Qt::Dialog);
    QVERIFY(!window->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(window->windowHandle()->transientParent(), owner.windowHandle());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    delete window;
  }

  // Enter clicks the focused button; from a line edit it clicks the window's default button.
  // Tab leaves a box for one entry a line instead of going into it.
  void enterAndTabWorkAsInADialog() {
    ui::ProgramContext context;
    SampleWindow window(context, nullptr);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(window.box);
    auto* first = ui::NamedButton("甲", "甲");
    auto* main = ui::NamedButton("乙", "乙");
    auto* list = ui::NamedListBox("编辑框列表");
    auto* text = ui::NamedTextBox("编辑框正文");
    for (QWidget* w : std::initializer_list<QWidget*>{first, main, list, text})
      layout->addWidget(w);
    window.SetDefaultButton(main);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy first_clicks(first, &QPushButton::clicked);
    QSignalSpy main_clicks(main, &QPushButton::clicked);

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(first_clicks.count(), 1);
    QCOMPARE(main_clicks.count(), 0);
    window.box->setFocus();
    QTest::keyClick(window.box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(main_clicks.count(), 1);
    QCOMPARE(first_clicks.count(), 1);

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->toPlainText(), QString());
    QCOMPARE(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Tab);  // a text body keeps its tabs
    QCOMPARE(text->toPlainText(), QStringLiteral("\t"));
  }

  void closingStopsTheRunningJobFirst() {
    ui::ProgramContext context;  // no settings: nothing is saved, nothing fails
    QWidget owner;
    std::atomic<bool> ended{false};
    auto* window = new SampleWindow(context, &owner);
    window->StartEndlessJob(ended);
    QVERIFY(window->job().IsRunning());
    window->close();
    QVERIFY(ended);
  }
};

QTEST_MAIN(ToolWindowTest)
#include "tool_window_test.moc"

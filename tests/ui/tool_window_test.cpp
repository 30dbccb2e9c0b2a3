#include <QtTest>

#include <QLineEdit>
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

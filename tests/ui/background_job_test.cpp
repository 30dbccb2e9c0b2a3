/*
 * Checks BackgroundJob, which runs work on a worker thread and delivers its completion on the
 * thread of the window that owns it. Each test starts work with Start, then waits for Finished,
 * the completion, or the work's own variables, through QSignalSpy or QTRY, because results arrive
 * only when the event loop runs. The tests also check that only one job runs at a time and that a
 * stop request reaches the work through its StopFlag. They check that progress reports are
 * rate-limited, and that deleting the window or calling StopAndWait drops a completion not yet
 * delivered.
 */
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/background_job.h"

using brenvo::StopFlag;
using brenvo::ui::BackgroundJob;
using brenvo::ui::Progress;

class BackgroundJobTest : public QObject {
  Q_OBJECT

 private slots:
  void completionRunsOnTheWindowThreadWithTheResult() {
    QObject window;
    BackgroundJob job(&window);
    Qt::HANDLE worker_thread = nullptr;
    Qt::HANDLE completion_thread = nullptr;
    int result = 0;
    QVERIFY(job.Start<int>(
        [&](StopFlag&, Progress& progress) {
          worker_thread = QThread::currentThreadId();
          progress.SetCount(3, 3);
          return 42;
        },
        [&](int value) {
          completion_thread = QThread::currentThreadId();
          result = value;
        }));
    QVERIFY(job.IsRunning());
    // The spy is created after Start; the test relies on Finished arriving only while wait spins
    // the event loop, not before.
    QSignalSpy finished(&job, &BackgroundJob::Finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(result, 42);
    // The window lives on the test thread, so the completion must run there, while the work ran
    // elsewhere.
    QCOMPARE(completion_thread, QThread::currentThreadId());
    QVERIFY(worker_thread != QThread::currentThreadId());
    QVERIFY(!job.IsRunning());
    // The count the worker set stays readable through progress() after the job has ended.
    QCOMPARE(job.progress().Done(), 3);
  }

  void aSecondStartWhileRunningIsRefused() {
    QObject window;
    BackgroundJob job(&window);
    std::atomic<bool> release{false};
    QVERIFY(job.Start([&](StopFlag&, Progress&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    // Refused because the first work is still spinning on release; the lambda is never run.
    QVERIFY(!job.Start([](StopFlag&, Progress&) {}));
    release = true;
    QSignalSpy finished(&job, &BackgroundJob::Finished);
    QVERIFY(finished.wait(5000));
    // Once finished, the job can run again.
    QVERIFY(job.Start([](StopFlag&, Progress&) {}));
    // The same spy is reused; wait returns on a new emission, so this waits for the second run.
    QVERIFY(finished.wait(5000));
  }

  void aStopRequestEndsTheWorkAndStillCompletes() {
    QObject window;
    BackgroundJob job(&window);
    bool completed = false;
    bool saw_stop = false;
    QVERIFY(job.Start(
        [&](StopFlag& stop, Progress&) {
          while (!stop.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          saw_stop = true;
        },
        [&] { completed = true; }));
    // Sets the StopFlag the work polls; without it the work loops until the test times out.
    job.RequestStop();
    QVERIFY(job.StopRequested());
    QTRY_VERIFY_WITH_TIMEOUT(completed, 5000);
    QVERIFY(saw_stop);
  }

  void progressIsReportedAtABoundedRate() {
    QObject window;
    // The second argument is the minimum gap between ProgressChanged reports.
    BackgroundJob job(&window, std::chrono::milliseconds(50));
    QSignalSpy reports(&job, &BackgroundJob::ProgressChanged);
    QVERIFY(job.Start([](StopFlag&, Progress& progress) {
      // Many more updates than the window could draw.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      for (std::int64_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
        progress.SetCount(i);
        if (i % 1000 == 0) progress.SetText("第 " + std::to_string(i) + " 条");
      }
    }));
    QSignalSpy finished(&job, &BackgroundJob::Finished);
    QVERIFY(finished.wait(5000));
    QVERIFY(reports.count() >= 1);
    // 300 ms at one report per 50 ms, plus the final one; generous for a loaded machine.
    QVERIFY2(reports.count() <= 12, qPrintable(QString::number(reports.count())));
    QVERIFY(job.progress().Done() > 0);
  }

  void aWindowClosedDuringTheWorkStopsItAndDropsTheCompletion() {
    std::atomic<bool> work_ended{false};
    bool completed = false;
    {
      auto* window = new QObject;
      auto* job = new BackgroundJob(window);
      QVERIFY(job->Start(
          [&](StopFlag& stop, Progress&) {
            while (!stop.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            work_ended = true;
          },
          [&] { completed = true; }));
      // The job is a child of the window and is destroyed with it; work_ended is already true on
      // the next line, so destruction waited for the worker to see the stop.
      delete window;  // waits for the worker
    }
    QVERIFY(work_ended);
    // Delivers anything already queued; the completion must have been dropped, not merely delayed.
    QCoreApplication::processEvents();
    QVERIFY(!completed);
  }

  void stopAndWaitDropsACompletionAlreadyQueued() {
    QObject window;
    BackgroundJob job(&window);
    bool completed = false;
    QVERIFY(job.Start([](StopFlag&, Progress&) {}, [&] { completed = true; }));
    // The work ends at once; its completion is queued but not yet delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job.StopAndWait();
    QVERIFY(!job.IsRunning());
    QCoreApplication::processEvents();
    QVERIFY(!completed);
    // A new job is not confused by the stale completion.
    bool second = false;
    // Start succeeds right after StopAndWait, and only the new completion fires.
    QVERIFY(job.Start([](StopFlag&, Progress&) {}, [&] { second = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(second, 5000);
  }
};

QTEST_MAIN(BackgroundJobTest)
#include "background_job_test.moc"

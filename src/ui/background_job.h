#ifndef BRENVO_UI_BACKGROUND_JOB_H_
#define BRENVO_UI_BACKGROUND_JOB_H_

// The one way a window runs long work: on a worker thread, with a stop flag, progress read
// back at a bounded rate, and the completion delivered on the window's thread. The job
// belongs to its window (a QObject child); when the window goes, the job stops its work,
// waits for it, and drops the completion.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/stop_flag.h"

namespace brenvo::ui {

// What the work tells the window while it runs. Written by the worker, read on the window
// thread; every call is cheap enough for the inner loop of a batch.
class Progress {
 public:
  void SetCount(std::int64_t done, std::int64_t total = -1) {
    done_.store(done, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    version_.fetch_add(1, std::memory_order_release);
  }
  void SetText(std::string text) {
    {
      std::lock_guard lock(mutex_);
      text_ = std::move(text);
    }
    version_.fetch_add(1, std::memory_order_release);
  }

  std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }
  // -1 while the total is not known.
  std::int64_t Total() const { return total_.load(std::memory_order_relaxed); }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // Changes whenever anything above changes.
  std::uint64_t Version() const { return version_.load(std::memory_order_acquire); }

  void Reset() {
    SetCount(0, -1);
    SetText({});
  }

 private:
  std::atomic<std::int64_t> done_{0};
  std::atomic<std::int64_t> total_{-1};
  std::atomic<std::uint64_t> version_{0};
  mutable std::mutex mutex_;
  std::string text_;
};

class BackgroundJob : public QObject {
  Q_OBJECT

 public:
  using Work = std::function<void(StopFlag&, Progress&)>;
  using Completion = std::function<void()>;

  // `owner` is the window; progress is reported at most once per `interval`.
  explicit BackgroundJob(QObject* owner,
                         std::chrono::milliseconds interval = std::chrono::milliseconds(100));
  ~BackgroundJob() override;

  // Starts `work` on a worker thread; `done` runs on the window thread after it returns
  // (unless the job is gone by then). Returns false, and does nothing, while a job runs.
  bool Start(Work work, Completion done = {});

  // The same with a result: `work` returns a value that `done` receives.
  template <typename Result>
  bool Start(std::function<Result(StopFlag&, Progress&)> work, std::function<void(Result)> done) {
    auto result = std::make_shared<Result>();
    return Start([work = std::move(work), result](
                     StopFlag& stop, Progress& progress) { *result = work(stop, progress); },
                 [done = std::move(done), result] {
                   if (done) done(std::move(*result));
                 });
  }

  // Sets the stop flag; the work ends at its next check and the completion still runs.
  void RequestStop() { stop_.Set(); }
  // Sets the stop flag and waits for the worker; the completion is dropped. For closing.
  void StopAndWait();
  bool IsRunning() const { return running_; }
  bool StopRequested() const { return stop_.IsSet(); }

  const Progress& progress() const { return progress_; }
  // The flag the work sees, for code that hands it to a lower layer before starting.
  StopFlag& stop_flag() { return stop_; }

 signals:
  // On the window thread, at most once per interval while the job runs and once at its end.
  void ProgressChanged();
  // After the completion has run.
  void Finished();

 private:
  void CheckProgress();
  void Complete(std::uint64_t generation);
  void Join();

  StopFlag stop_;
  Progress progress_;
  std::thread worker_;
  QTimer timer_;
  Completion done_;
  bool running_ = false;
  std::uint64_t seen_version_ = 0;
  // Completions of a job that was stopped and waited for are dropped by their generation.
  std::uint64_t generation_ = 0;
};

}  // namespace brenvo::ui

#endif  // BRENVO_UI_BACKGROUND_JOB_H_

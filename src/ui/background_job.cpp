/*
 * Runs one piece of work at a time on a std::thread and brings its end back to the job's thread.
 * Start resets the stop flag and progress and stamps a new generation; the worker posts Complete
 * with that generation, and StopAndWait bumps the counter so a posting already queued is ignored.
 * A QTimer polls the progress version and emits ProgressChanged only when it has moved.
 */
#include "ui/background_job.h"

#include <QMetaObject>

namespace brenvo::ui {

BackgroundJob::BackgroundJob(QObject* owner, std::chrono::milliseconds interval) : QObject(owner) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &BackgroundJob::CheckProgress);
}

BackgroundJob::~BackgroundJob() { StopAndWait(); }

bool BackgroundJob::Start(Work work, Completion done) {
  if (running_) return false;
  // Assigning to worker_ while it is still joinable would call std::terminate, so any earlier
  // thread is joined first.
  Join();
  stop_.Clear();
  progress_.Reset();
  // Taking the version after Reset keeps the reset itself from counting as progress.
  seen_version_ = progress_.Version();
  done_ = std::move(done);
  running_ = true;
  const std::uint64_t generation = ++generation_;
  worker_ = std::thread([this, generation, work = std::move(work)] {
    work(stop_, progress_);
    // Queued to the job's thread; Qt drops it when the job has been deleted meanwhile.
    QMetaObject::invokeMethod(
        this, [this, generation] { Complete(generation); }, Qt::QueuedConnection);
  });
  timer_.start();
  return true;
}

void BackgroundJob::StopAndWait() {
  if (!running_ && !worker_.joinable()) return;
  stop_.Set();
  Join();
  timer_.stop();
  running_ = false;
  done_ = nullptr;
  ++generation_;  // the completion already queued, if any, is now stale
}

void BackgroundJob::Join() {
  if (worker_.joinable()) worker_.join();
}

void BackgroundJob::CheckProgress() {
  const std::uint64_t version = progress_.Version();
  if (version == seen_version_) return;
  seen_version_ = version;
  emit ProgressChanged();
}

void BackgroundJob::Complete(std::uint64_t generation) {
  if (generation != generation_) return;
  Join();
  timer_.stop();
  running_ = false;
  CheckProgress();
  Completion done = std::move(done_);
  done_ = nullptr;
  if (done) done();
  emit Finished();
}

}  // namespace brenvo::ui

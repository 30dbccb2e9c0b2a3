#include "core/small_file_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace brenvo {
namespace {

constexpr int kMinThreads = 2;
constexpr int kMaxThreads = 4;

}  // namespace

SmallFileWriter::SmallFileWriter() : SmallFileWriter(Options{}) {}

SmallFileWriter::SmallFileWriter(Options options) : options_(options) {
  int threads = options_.threads;
  if (threads <= 0) {
    threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), kMinThreads, kMaxThreads);
  }
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

SmallFileWriter::~SmallFileWriter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SmallFileWriter::Write(File file) {
  std::unique_lock lock(mutex_);
  // One file larger than the whole allowance still goes, alone.
  changed_.wait(lock, [this] { return queue_.empty() || queued_bytes_ < options_.queued_bytes; });
  queued_bytes_ += file.bytes.size();
  queue_.push_back(std::move(file));
  changed_.notify_all();
}

SmallFileWriter::Tally SmallFileWriter::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(tally_, Tally{});
}

SmallFileWriter::Tally SmallFileWriter::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  return std::exchange(tally_, Tally{});
}

void SmallFileWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;
    File file = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= file.bytes.size();
    ++busy_;
    changed_.notify_all();
    lock.unlock();
    int error = 0;
    std::filesystem::path where;
    const Outcome outcome = WriteQueued(file, &error, &where);
    file = File{};  // the bytes are freed outside the lock
    lock.lock();
    switch (outcome) {
      case Outcome::kWritten:
        ++tally_.written;
        break;
      case Outcome::kTaken:
        ++tally_.taken;
        break;
      case Outcome::kFailed:
        if (tally_.failed++ == 0) {
          tally_.first_failed = where.string();
          tally_.first_error = error;
        }
        break;
    }
    --busy_;
    changed_.notify_all();
  }
}

SmallFileWriter::Outcome SmallFileWriter::WriteQueued(File& file, int* error,
                                                      std::filesystem::path* written_path) {
  if (file.existing != Existing::kNumber) {
    return WriteOne(file, options_.flush, error, written_path);
  }
  // The numbers found taken before are skipped; two threads with the same name race for
  // each number, and the link decides.
  const std::string key = file.path.string();
  std::int64_t n = 0;
  {
    std::lock_guard lock(mutex_);
    if (next_number_.size() > 4096) next_number_.clear();
    if (const auto it = next_number_.find(key); it != next_number_.end()) n = it->second;
  }
  for (;; ++n) {
    File attempt;
    if (n == 0) {
      attempt.path = file.path;
    } else {
      std::optional<std::filesystem::path> numbered = file.numbered(n);
      if (!numbered) {
        *error = ENAMETOOLONG;
        *written_path = file.path;
        return Outcome::kFailed;
      }
      attempt.path = std::move(*numbered);
    }
    const NewFileOutcome outcome = WriteNewFile(attempt.path, file.bytes, options_.flush, error);
    if (outcome == NewFileOutcome::kNameTaken) continue;
    *written_path = attempt.path;
    if (outcome == NewFileOutcome::kFailed) return Outcome::kFailed;
    std::lock_guard lock(mutex_);
    std::int64_t& next = next_number_[key];
    next = std::max(next, n + 1);
    return Outcome::kWritten;
  }
}

SmallFileWriter::Outcome SmallFileWriter::WriteOne(const File& file, FlushToDisk flush, int* error,
                                                   std::filesystem::path* written_path) {
  int ignored = 0;
  int& why = error != nullptr ? *error : ignored;
  if (written_path != nullptr) *written_path = file.path;
  if (file.existing == Existing::kNumber) {
    for (std::int64_t n = 0;; ++n) {
      std::optional<std::filesystem::path> path =
          n == 0 ? std::optional(file.path) : file.numbered(n);
      if (!path) {
        why = ENAMETOOLONG;
        return Outcome::kFailed;
      }
      const NewFileOutcome outcome = WriteNewFile(*path, file.bytes, flush, &why);
      if (outcome == NewFileOutcome::kNameTaken) continue;
      if (written_path != nullptr) *written_path = *path;
      return outcome == NewFileOutcome::kWritten ? Outcome::kWritten : Outcome::kFailed;
    }
  }
  switch (WriteNewFile(file.path, file.bytes, flush, &why)) {
    case NewFileOutcome::kWritten:
      return Outcome::kWritten;
    case NewFileOutcome::kFailed:
      return Outcome::kFailed;
    case NewFileOutcome::kNameTaken:
      break;
  }
  if (file.existing == Existing::kKeep) return Outcome::kTaken;
  // An existing file is replaced whole, and only when it may be written.
  if (::access(file.path.c_str(), W_OK) != 0) {
    why = errno;
    return Outcome::kFailed;
  }
  errno = 0;
  if (!ReplaceFileAtomically(file.path, file.bytes, flush)) {
    why = errno != 0 ? errno : EIO;
    return Outcome::kFailed;
  }
  return Outcome::kWritten;
}

}  // namespace brenvo

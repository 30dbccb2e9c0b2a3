#include "core/small_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace brenvo {
namespace {

constexpr int kMinThreads = 2;
constexpr int kMaxThreads = 4;
constexpr std::size_t kMaxOpenFolders = 64;

}  // namespace

// The folders a writer thread has open: a file is then created by its name in the folder,
// without a lookup of the folder's whole path (the larger part of the kernel's work for a
// small file in a deep folder).
class SmallFileWriter::Folders {
 public:
  Folders() = default;
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;
  ~Folders() { Clear(); }

  // The open folder of `path` and the name in it; AT_FDCWD and the whole path when the
  // folder cannot be opened (the write then fails or succeeds on its own).
  std::pair<int, std::filesystem::path> Place(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return {AT_FDCWD, path};
    const auto it = open_.find(parent.native());
    if (it != open_.end()) return {it->second, path.filename()};
    const int fd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {AT_FDCWD, path};
    if (open_.size() >= kMaxOpenFolders) Clear();
    open_.emplace(parent.native(), fd);
    return {fd, path.filename()};
  }

 private:
  void Clear() {
    for (const auto& [name, fd] : open_) ::close(fd);
    open_.clear();
  }

  std::unordered_map<std::string, int> open_;
};

SmallFileWriter::SmallFileWriter() : SmallFileWriter(Options{}) {}

SmallFileWriter::SmallFileWriter(Options options) : options_(options) {
  int threads = options_.threads;
  if (threads <= 0) {
    threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), kMinThreads, kMaxThreads);
  }
  thread_count_ = static_cast<std::size_t>(threads);
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

SmallFileWriter::~SmallFileWriter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SmallFileWriter::Write(File file) {
  std::unique_lock lock(mutex_);
  // One file larger than the whole allowance still goes, alone.
  if (!queue_.empty() && queued_bytes_ >= options_.queued_bytes) {
    ++waiting_callers_;
    changed_.wait(lock, [this] { return queue_.empty() || queued_bytes_ < options_.queued_bytes; });
    --waiting_callers_;
  }
  queued_bytes_ += file.bytes.size();
  queue_.push_back(std::move(file));
  // A thread is woken only when one waits idle: waking one for every file would cost more
  // than writing it.
  if (idle_threads_ > 0) work_.notify_one();
}

SmallFileWriter::Tally SmallFileWriter::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(tally_, Tally{});
}

SmallFileWriter::Tally SmallFileWriter::Finish() {
  std::unique_lock lock(mutex_);
  ++waiting_callers_;
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  --waiting_callers_;
  return std::exchange(tally_, Tally{});
}

void SmallFileWriter::Work() {
  // Files are taken a few at a time, so that the lock and the wake-ups are not paid per file.
  constexpr std::size_t kFilesPerTurn = 16;
  Folders folders;
  std::vector<File> files;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !closing_) {
      ++idle_threads_;
      work_.wait(lock, [this] { return !queue_.empty() || closing_; });
      --idle_threads_;
    }
    if (queue_.empty()) return;
    // Several threads share the queue: each takes its part of what is there.
    const std::size_t share = std::max<std::size_t>(1, queue_.size() / (thread_count_ + 1));
    const std::size_t take = std::min({kFilesPerTurn, share, queue_.size()});
    for (std::size_t i = 0; i < take; ++i) {
      queued_bytes_ -= queue_.front().bytes.size();
      files.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    ++busy_;
    if (waiting_callers_ > 0) changed_.notify_all();
    // More work than this thread takes: another idle one may help.
    if (!queue_.empty() && idle_threads_ > 0) work_.notify_one();
    lock.unlock();
    Tally tally;
    for (File& file : files) {
      int error = 0;
      std::filesystem::path where;
      switch (WriteFile(file, &error, &where, &folders)) {
        case Outcome::kWritten:
          ++tally.written;
          break;
        case Outcome::kTaken:
          ++tally.taken;
          break;
        case Outcome::kFailed:
          if (tally.failed++ == 0) {
            tally.first_failed = where.string();
            tally.first_error = error;
          }
          break;
      }
    }
    files.clear();  // the bytes are freed outside the lock
    lock.lock();
    tally_.written += tally.written;
    tally_.taken += tally.taken;
    if (tally.failed > 0 && tally_.failed == 0) {
      tally_.first_failed = std::move(tally.first_failed);
      tally_.first_error = tally.first_error;
    }
    tally_.failed += tally.failed;
    --busy_;
    if (waiting_callers_ > 0) changed_.notify_all();
  }
}

SmallFileWriter::Outcome SmallFileWriter::WriteOne(const File& file, FlushToDisk flush, int* error,
                                                   std::filesystem::path* written_path) {
  SmallFileWriter* no_writer = nullptr;
  return WriteWith(no_writer, file, flush, error, written_path, nullptr);
}

SmallFileWriter::Outcome SmallFileWriter::WriteFile(const File& file, int* error,
                                                    std::filesystem::path* written_path,
                                                    Folders* folders) {
  return WriteWith(this, file, options_.flush, error, written_path, folders);
}

SmallFileWriter::Outcome SmallFileWriter::WriteWith(SmallFileWriter* writer, const File& file,
                                                    FlushToDisk flush, int* error,
                                                    std::filesystem::path* written_path,
                                                    Folders* folders) {
  int ignored = 0;
  int& why = error != nullptr ? *error : ignored;
  std::filesystem::path ignored_path;
  std::filesystem::path& where = written_path != nullptr ? *written_path : ignored_path;
  where = file.path;
  const auto write_new = [&](const std::filesystem::path& path) {
    if (folders == nullptr) return WriteNewFile(path, file.bytes, flush, &why);
    const auto [dir_fd, name] = folders->Place(path);
    return WriteNewFileAt(dir_fd, name, file.bytes, flush, &why);
  };

  if (file.existing == Existing::kNumber) {
    // The numbers found taken before are skipped; two threads with the same name race for
    // each number, and the link decides.
    const std::string key = file.path.native();
    std::int64_t n = 0;
    if (writer != nullptr) {
      std::lock_guard lock(writer->mutex_);
      if (writer->next_number_.size() > 4096) writer->next_number_.clear();
      if (const auto it = writer->next_number_.find(key); it != writer->next_number_.end()) {
        n = it->second;
      }
    }
    for (;; ++n) {
      std::optional<std::filesystem::path> path =
          n == 0 ? std::optional(file.path) : file.numbered(n);
      if (!path) {
        why = ENAMETOOLONG;
        return Outcome::kFailed;
      }
      const NewFileOutcome outcome = write_new(*path);
      if (outcome == NewFileOutcome::kNameTaken) continue;
      where = *path;
      if (outcome == NewFileOutcome::kFailed) return Outcome::kFailed;
      if (writer != nullptr) {
        std::lock_guard lock(writer->mutex_);
        std::int64_t& next = writer->next_number_[key];
        next = std::max(next, n + 1);
      }
      return Outcome::kWritten;
    }
  }
  switch (write_new(file.path)) {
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

#ifndef BRENVO_CORE_SMALL_FILE_WRITER_H_
#define BRENVO_CORE_SMALL_FILE_WRITER_H_

// Writes many small files (generated articles, processed articles, exported texts, collected
// pages), each of them whole: its bytes go into a file without a name (or, where the file
// system has none, under a temporary name) that is linked into place once complete, so a
// failed or killed write never leaves an empty or cut file under a final name, and an
// existing file is only ever replaced whole. Per new file that costs four system calls
// (open, write, link, close), as many as a plain fopen/fwrite/fclose (which asks for the
// file's status too), and the file is created by its name in a folder kept open rather than
// by its whole path.
//
// The files are written by a few threads of the writer's own while the caller goes on
// producing the next ones, so that the disk, not one thread, bounds the pace. The caller
// learns of the outcomes afterwards (Take, Finish): a file handed over is not yet written.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/atomic_file.h"

namespace brenvo {

class SmallFileWriter {
 public:
  // What happens when the name is taken.
  enum class Existing {
    kKeep,     // the existing file stays; the new one is not written ("taken")
    kReplace,  // the existing file is replaced whole (not when it may not be written)
    kNumber,   // the first free name of `numbered` (n = 1, 2, ...) is used instead
  };

  struct File {
    std::filesystem::path path;
    std::string bytes;
    Existing existing = Existing::kKeep;
    // With kNumber: the path to try for n = 1, 2, ... once `path` is taken; nothing when
    // the name for n cannot be formed (too long). The numbers already found taken for the
    // same `path` are remembered and not tried again.
    std::function<std::optional<std::filesystem::path>(std::int64_t)> numbered;
  };

  struct Options {
    int threads = 0;  // 0: chosen from the processors (2 to 4)
    FlushToDisk flush = FlushToDisk::kNo;
    std::size_t queued_bytes = 8 << 20;  // Write waits while this much is not yet written
  };

  // Outcomes since the last Take (or Finish).
  struct Tally {
    std::int64_t written = 0;
    std::int64_t taken = 0;    // kKeep: the name was taken, nothing written
    std::int64_t failed = 0;   // not written
    std::string first_failed;  // the path of the first failure
    int first_error = 0;       // and its errno
  };

  SmallFileWriter();
  explicit SmallFileWriter(Options options);
  ~SmallFileWriter();  // finishes every file handed over
  SmallFileWriter(const SmallFileWriter&) = delete;
  SmallFileWriter& operator=(const SmallFileWriter&) = delete;

  // Hands a file over; waits while too much is queued.
  void Write(File file);
  Tally Take();
  // Waits until every file handed over is written or has failed.
  Tally Finish();

  // Writes one file on the calling thread (the same rules; no numbering memory).
  enum class Outcome { kWritten, kTaken, kFailed };
  static Outcome WriteOne(const File& file, FlushToDisk flush, int* error = nullptr,
                          std::filesystem::path* written_path = nullptr);

 private:
  class Folders;
  void Work();
  Outcome WriteFile(const File& file, int* error, std::filesystem::path* written_path,
                    Folders* folders);
  // `writer` (may be null) remembers the numbers taken; `folders` (may be null) holds the
  // folders open.
  static Outcome WriteWith(SmallFileWriter* writer, const File& file, FlushToDisk flush, int* error,
                           std::filesystem::path* written_path, Folders* folders);

  Options options_;
  std::size_t thread_count_ = 0;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;     // for the writer's threads
  std::condition_variable changed_;  // for callers waiting in Write or Finish
  std::deque<File> queue_;
  std::size_t queued_bytes_ = 0;
  int busy_ = 0;
  int idle_threads_ = 0;
  int waiting_callers_ = 0;
  bool closing_ = false;
  Tally tally_;
  std::unordered_map<std::string, std::int64_t> next_number_;  // by path
};

}  // namespace brenvo

#endif  // BRENVO_CORE_SMALL_FILE_WRITER_H_

/*
 * Shared helpers for the generation tests: a scoped file-size cap, an observer that records every
 * report a run makes, and readers for a directory's regular file names and a file's bytes.
 * FileSizeLimit lowers the process's RLIMIT_FSIZE soft limit and ignores SIGXFSZ while it lives,
 * then puts both back. It must go out of scope before the test writes files it expects to succeed.
 */
#ifndef BRENVO_TESTS_GENERATION_GENERATION_FIXTURE_H_
#define BRENVO_TESTS_GENERATION_GENERATION_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "generation/generation_run.h"
#include "core/file_io.h"
#include "support/temp_dir_test.h"

namespace brenvo::testing_support {

// Files of this process cannot grow past `bytes` while it lives: writes beyond fail as on a
// full disk.
class FileSizeLimit {
 public:
  // Saves the current limits first, so the destructor can restore them. SIGXFSZ is ignored before
  // the limit drops, so a write past it returns an error instead of ending the test process. Only
  // the soft limit changes; the hard limit is copied from the saved values.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor's two steps in reverse order.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  // Copying is deleted because each copy would restore the saved state again when destroyed.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// Remembers everything a run reports.
class RecordingObserver : public RunObserver {
 public:
  // Each override appends to a public vector, so tests can check the whole sequence;
  // completed_path alone keeps only the latest value.
  void Message(std::string_view text) override { messages.emplace_back(text); }
  void CompletedPath(std::string_view path) override { completed_path = path; }
  void Progress(const RunProgress& progress) override { progresses.push_back(progress); }
  void Phase(RunPhase phase) override { phases.push_back(phase); }
  void Unresolved(const std::vector<std::string>& names) override { unresolved.push_back(names); }

  std::vector<std::vector<std::string>> unresolved;
  std::vector<std::string> messages;
  std::string completed_path;
  std::vector<RunProgress> progresses;
  std::vector<RunPhase> phases;
};

// The names of the regular files directly in `dir`.
inline std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Only regular files are listed, so directories such as site-group folders, or a directory
    // standing where an article would go, are left out.
    if (entry.is_regular_file()) names.insert(PathToUtf8(entry.path().filename()));
  }
  return names;
}

// A file that cannot be read gives the text "<missing>", so comparing it with expected content
// fails and prints a readable value.
inline std::string FileBytes(const std::filesystem::path& path) {
  return ReadFileBytes(path).value_or("<missing>");
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_GENERATION_GENERATION_FIXTURE_H_

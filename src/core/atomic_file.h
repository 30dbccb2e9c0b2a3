#ifndef BRENVO_CORE_ATOMIC_FILE_H_
#define BRENVO_CORE_ATOMIC_FILE_H_

#include <filesystem>
#include <string_view>

namespace brenvo {

// Whether the new content is flushed to disk before it replaces the old. A user's own file
// replaced in place is; a file of a results folder (the original stays where it was) need
// not be, which saves most of the time of writing many files.
enum class FlushToDisk { kYes, kNo };

// Replaces the content of `path` with `bytes` so that a process killed at any moment leaves
// either the old or the new content: a temporary file in the same directory is written,
// (flushed to disk,) and renamed over the target. An existing file keeps its permissions.
// A symbolic link is followed, so the file it points to is replaced, not the link. On failure
// errno tells why.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FlushToDisk flush = FlushToDisk::kYes);

// Creates `path` with `bytes` only while no file has that name: a file without a name (or,
// where the file system has none, a temporary file) is written, (flushed to disk,) and
// linked into place, so that the name never shows part of the content, an existing file is
// never replaced and a killed process leaves nothing behind. `*error`, when given, is the
// errno of a failure.
enum class NewFileOutcome { kWritten, kNameTaken, kFailed };
NewFileOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                            FlushToDisk flush = FlushToDisk::kYes, int* error = nullptr);
// The same for `path` relative to the open directory `dir_fd` (AT_FDCWD: the current one):
// many files in one folder then need no lookup of the folder's path each.
NewFileOutcome WriteNewFileAt(int dir_fd, const std::filesystem::path& path, std::string_view bytes,
                              FlushToDisk flush, int* error = nullptr);

// A file written piece by piece that takes the place of `path` whole once complete: until
// Commit the name keeps its old content (or stays free), and a process killed on the way
// leaves no trace beside it (the pieces go into a file without a name where the file system
// has them, else under a temporary name that RemoveStaleTemporaries sweeps).
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // discards what was not committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts the new content. False (errno set) when `path` cannot be replaced: an existing
  // file that may not be written, a folder or other non-file, a folder that takes no file.
  // A symbolic link is followed.
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return fd_ >= 0; }
  // False (errno set) when the bytes could not all be written.
  bool Append(std::string_view bytes);
  // Cuts the new content back to its first `size` bytes.
  bool Truncate(std::uintmax_t size);
  // Puts the new content in place (with the old file's permissions); false (errno set) when
  // it could not, and then the old content stays.
  bool Commit(FlushToDisk flush = FlushToDisk::kYes);
  void Discard();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;  // empty while the file has no name
  int fd_ = -1;
  bool had_file_ = false;
  unsigned mode_ = 0;
};

// Removes the temporary files that processes killed in the middle of replacing `path` left
// behind (those of processes still running are left alone).
void RemoveStaleTemporaries(const std::filesystem::path& path);

// Removes every such temporary file in `folder` whose process has ended (a batch over the
// folder does this first).
void RemoveStaleTemporariesIn(const std::filesystem::path& folder);

// Whether a file name is one of the program's own temporary names ("NAME.~PID-N" of a
// replacement, "NAME.brenvo-new" of a new Access file): never a user's input.
bool IsTemporaryFileName(std::string_view name);

}  // namespace brenvo

#endif  // BRENVO_CORE_ATOMIC_FILE_H_

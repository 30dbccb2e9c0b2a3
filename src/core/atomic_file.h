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

// Creates `path` with `bytes` only while no file has that name: a temporary file is written,
// (flushed to disk,) and linked into place, so that the name never shows part of the content
// and an existing file is never replaced.
enum class NewFileOutcome { kWritten, kNameTaken, kFailed };
NewFileOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                            FlushToDisk flush = FlushToDisk::kYes);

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

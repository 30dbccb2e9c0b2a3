#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <charconv>
#include <limits>
#include <optional>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/unnamed_file.h"

namespace brenvo {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  auto target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target;
}

// The start of a temporary file's name: the target's name, cut where it is so long that
// the whole name (with ".~", the process and a counter) would pass the 255 bytes a file
// system allows in one name.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  constexpr std::size_t kMaxNameBytes = 255;
  constexpr std::size_t kNumbersBytes =
      std::numeric_limits<pid_t>::digits10 + 2 + std::numeric_limits<unsigned>::digits10 + 1;
  constexpr std::size_t kRoom = kMaxNameBytes - 2 - kNumbersBytes;
  std::string name = target.filename().string();
  if (name.size() > kRoom) {
    std::size_t end = kRoom;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
  }
  return name + ".~";
}

}  // namespace

namespace {

// The process of a temporary file's name "NAME.~PID-N", or nothing when the name is no such.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
  const std::size_t mark = name.rfind(".~");
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view rest = name.substr(mark + 2);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  pid_t pid = 0;
  const auto [pid_end, pid_error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (pid_error != std::errc() || pid_end != rest.data() + dash) return std::nullopt;
  unsigned counter = 0;
  const auto [end, error] =
      std::from_chars(rest.data() + dash + 1, rest.data() + rest.size(), counter);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return pid;
}

bool OwnerIsGone(pid_t pid) { return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH); }

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
  return TemporaryOwner(name).has_value() || name.ends_with(".brenvo-new");
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path target = ResolveTarget(path);
  const std::string prefix = TemporaryPrefix(target);
  std::error_code error;
  const std::filesystem::path dir =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::optional<pid_t> owner = TemporaryOwner(name);
    if (owner && name.size() > prefix.size() &&
        name.find(".~", prefix.size()) == std::string::npos && OwnerIsGone(*owner)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

void RemoveStaleTemporariesIn(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> owner = TemporaryOwner(name);
    if (!owner || *owner == ::getpid() || !OwnerIsGone(*owner)) continue;
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

namespace {

std::filesystem::path TemporaryFor(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / (TemporaryPrefix(target) + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)));
}

}  // namespace

NewFileOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                            FlushToDisk flush, int* error) {
  return WriteNewFileAt(AT_FDCWD, path, bytes, flush, error);
}

NewFileOutcome WriteNewFileAt(int dir_fd, const std::filesystem::path& path, std::string_view bytes,
                              FlushToDisk flush, int* error) {
  int ignored = 0;
  int& why = error != nullptr ? *error : ignored;
  // A file without a name, named once complete: nothing to sweep after a kill.
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  if (const int fd = OpenUnnamedFile(dir_fd, dir.c_str()); fd >= 0) {
    bool ok = WriteAll(fd, bytes);
    if (ok && flush == FlushToDisk::kYes) ok = ::fdatasync(fd) == 0;
    NewFileOutcome outcome = NewFileOutcome::kFailed;
    if (ok && NameUnnamedFile(fd, dir_fd, path.c_str())) {
      outcome = NewFileOutcome::kWritten;
    } else {
      why = errno;
      if (ok && why == EEXIST) outcome = NewFileOutcome::kNameTaken;
    }
    const bool closed = ::close(fd) == 0;
    if (outcome == NewFileOutcome::kWritten && !closed) {
      // A late failure of the write (a network file system): the name must not stay.
      why = errno;
      ::unlinkat(dir_fd, path.c_str(), 0);
      return NewFileOutcome::kFailed;
    }
    if (!ok || outcome != NewFileOutcome::kFailed || !UnnamedFilesUnavailable(why)) return outcome;
  } else if (why = errno; !UnnamedFilesUnavailable(why)) {
    return NewFileOutcome::kFailed;
  }

  const std::filesystem::path temp = TemporaryFor(path);
  const int fd = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno;
    return NewFileOutcome::kFailed;
  }
  bool ok = WriteAll(fd, bytes);
  if (ok && flush == FlushToDisk::kYes) ok = ::fdatasync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok) why = errno;
  NewFileOutcome outcome = NewFileOutcome::kFailed;
  // link() never replaces an existing name, unlike rename().
  if (ok) {
    if (::linkat(dir_fd, temp.c_str(), dir_fd, path.c_str(), 0) == 0) {
      outcome = NewFileOutcome::kWritten;
    } else {
      why = errno;
      if (why == EEXIST) outcome = NewFileOutcome::kNameTaken;
    }
  }
  ::unlinkat(dir_fd, temp.c_str(), 0);
  errno = why;  // the caller's reason, not the clean-up's
  return outcome;
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FlushToDisk flush) {
  const std::filesystem::path target = ResolveTarget(path);
  const std::filesystem::path temp = TemporaryFor(target);

  struct stat old_stat {};
  const bool had_file = ::stat(target.c_str(), &old_stat) == 0;

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && had_file) ok = ::fchmod(fd, old_stat.st_mode & 07777) == 0;
  // The data must be on disk before the rename makes it the file: a power cut then leaves
  // the old content or the new, never an empty file. (The rename itself need not be
  // flushed; losing it only brings back the old content.)
  if (ok && flush == FlushToDisk::kYes) ok = ::fdatasync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int why = errno;  // the caller's reason, not the clean-up's
    ::unlink(temp.c_str());
    errno = why;
    return false;
  }
  return true;
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Open(const std::filesystem::path& path) {
  Discard();
  target_ = ResolveTarget(path);
  struct stat old_stat {};
  had_file_ = ::stat(target_.c_str(), &old_stat) == 0;
  if (had_file_) {
    if (!S_ISREG(old_stat.st_mode)) {
      errno = S_ISDIR(old_stat.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (::access(target_.c_str(), W_OK) != 0) return false;
    mode_ = old_stat.st_mode & 07777;
  }
  const std::filesystem::path dir =
      target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
  fd_ = OpenUnnamedFile(AT_FDCWD, dir.c_str());
  if (fd_ >= 0) return true;
  if (!UnnamedFilesUnavailable(errno)) return false;
  temp_ = TemporaryFor(target_);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) temp_.clear();
  return fd_ >= 0;
}

bool FileReplacement::Append(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return WriteAll(fd_, bytes);
}

bool FileReplacement::Truncate(std::uintmax_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 &&
         ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool FileReplacement::Commit(FlushToDisk flush) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = !had_file_ || ::fchmod(fd_, mode_) == 0;
  if (ok && flush == FlushToDisk::kYes) ok = ::fdatasync(fd_) == 0;
  // rename() needs a name: the unnamed file gets a temporary one first.
  if (ok && temp_.empty()) {
    std::filesystem::path temp = TemporaryFor(target_);
    if (NameUnnamedFile(fd_, AT_FDCWD, temp.c_str())) {
      temp_ = std::move(temp);
    } else {
      ok = false;
    }
  }
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  const int error = errno;
  if (!ok && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  errno = error;
  return ok;
}

void FileReplacement::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace brenvo

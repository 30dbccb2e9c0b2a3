#include "core/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace brenvo {

int OpenUnnamedFile(int dir_fd, const char* directory) {
#ifdef O_TMPFILE
  return ::openat(dir_fd, directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)dir_fd;
  (void)directory;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool NameUnnamedFile(int fd, int dir_fd, const char* name) {
  // Linking the open file itself is the cheapest way, and open to every user since Linux
  // 6.10 (for a file the caller opened); before, it took a privilege ordinary users lack,
  // and the file's entry under /proc does the same for everyone.
  static std::atomic<bool> empty_path_works{true};
  if (empty_path_works.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dir_fd, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    // ENOENT also means a folder that has gone: /proc tells which.
  }
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_path, dir_fd, name, AT_SYMLINK_FOLLOW) == 0) {
    empty_path_works.store(false, std::memory_order_relaxed);
    return true;
  }
  // Without /proc the file cannot be named at all.
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) errno = EOPNOTSUPP;
  return false;
}

bool UnnamedFilesUnavailable(int error) {
  // EISDIR: kernels before O_TMPFILE take the flag for O_DIRECTORY.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

bool WriteAllBytes(int fd, const char* data, unsigned long size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<unsigned long>(n);
  }
  return true;
}

}  // namespace brenvo

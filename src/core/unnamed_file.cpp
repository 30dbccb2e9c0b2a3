#include "core/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brenvo {

int OpenUnnamedFile(const char* directory) {
#ifdef O_TMPFILE
  return ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)directory;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool NameUnnamedFile(int fd, const char* path) {
  // AT_EMPTY_PATH needs a privilege ordinary users lack; the file's entry under /proc does
  // the same for everyone.
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return true;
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

#ifndef BRENVO_TESTS_SUPPORT_SMALL_DISK_H_
#define BRENVO_TESTS_SUPPORT_SMALL_DISK_H_

// A disk that fills up: `body` runs in a child process that sees `folder` as a fresh tmpfs of
// `bytes` (in a mount namespace of its own, so nothing outside the child sees the mount). The
// child reports through files outside `folder`; its exit code comes back. Nothing when this
// machine lets no test mount (then the test skips, saying so).

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace brenvo::testing_support {

inline constexpr int kNoSmallDisk = 77;

inline std::optional<int> RunOnSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                                         const std::function<int()>& body) {
  std::filesystem::create_directories(folder);
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      ::_exit(kNoSmallDisk);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoSmallDisk);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("brenvo-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(kNoSmallDisk);
    }
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == kNoSmallDisk) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_SMALL_DISK_H_

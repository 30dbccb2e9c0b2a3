// A process killed in the middle of a long series of writes leaves a settings file that
// holds everything written before its last completed operation.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/settings_store.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

TEST(SettingsKill, EveryCompletedWriteSurvivesAKill) {
  const fs::path dir = fs::temp_directory_path() / ("brenvo_settings_kill_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "Varimond.ini";

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    SettingsStore store;
    store.Open(path);
    for (int i = 0;; ++i) {
      store.SelectSection("节" + std::to_string(i % 7));
      store.WriteText("键" + std::to_string(i), "值\r\n" + std::to_string(i));
      store.SelectSection("计数");
      store.WriteNumber("最后", i);
      // Reported only once both writes have returned.
      if (::write(pipe_fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
    }
  }
  ::close(pipe_fds[1]);
  int last = -1;
  int value;
  while (last < 100 && ::read(pipe_fds[0], &value, sizeof value) == sizeof value) last = value;
  ::kill(child, SIGKILL);
  // Writes reported while the kill was on its way are completed ones as well.
  while (::read(pipe_fds[0], &value, sizeof value) == sizeof value) last = value;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  SettingsStore store;
  ASSERT_TRUE(store.Open(path));
  store.SelectSection("计数");
  const std::int64_t stored_last = store.ReadNumber("最后", -1);
  EXPECT_GE(stored_last, last);
  for (int i = 0; i <= stored_last; ++i) {
    store.SelectSection("节" + std::to_string(i % 7));
    ASSERT_EQ(store.ReadText("键" + std::to_string(i), "missing"), "值\r\n" + std::to_string(i))
        << i;
  }
  // The temporary file the killed writer may have left is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo

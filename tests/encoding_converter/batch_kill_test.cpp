// A process killed in the middle of an in-place run leaves every file either as it was or
// fully converted, never cut off or mixed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "encoding_converter/batch_conversion.h"
#include "temp_folder.h"

namespace brenvo {
namespace {

std::string GbkText(int seed) {
  std::string text;
  for (int i = 0; i < 40'000; ++i) {
    text += "\xD6\xD0\xCE\xC4";  // 中文
    text += static_cast<char>('a' + (i + seed) % 26);
  }
  return text;
}

// Killed at a different moment in each round, so that some kills land while a file is
// being written. In memory where there is such a file system: flushes cost nothing there, so
// writing is a large share of the run and the kills do land in it.
TEST(ConvertFilesKillTest, EveryFileIsOldOrNew) {
  constexpr int kFiles = 120;
  ConversionOptions options;
  options.output = OutputChoice::kUtf16Le;
  std::vector<std::string> old_bytes;
  std::vector<std::string> new_bytes;
  for (int i = 0; i < kFiles; ++i) {
    old_bytes.push_back(GbkText(i));
    new_bytes.push_back(ConvertFileBytes(old_bytes.back(), options).bytes);
  }
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::error_code error;
    TempFolder folder(std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                       : std::filesystem::temp_directory_path());
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < kFiles; ++i) files.push_back(folder.Write("f" + std::to_string(i) + ".txt", old_bytes[i]));

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      StopFlag stop;
      ConvertFiles(files, options, false, stop, [&](std::size_t i, std::size_t) {
        const int number = static_cast<int>(i);
        if (::write(pipe_fds[1], &number, sizeof number) != sizeof number) ::_exit(1);
      });
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    int number = 0;
    while (number < 10 && ::read(pipe_fds[0], &number, sizeof number) == sizeof number) {
    }
    ::usleep(static_cast<useconds_t>(round * 700));
    ::kill(child, SIGKILL);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended on its own: " << status;

    int converted = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string now = folder.Read(files[i]);
      ASSERT_TRUE(now == old_bytes[i] || now == new_bytes[i]) << "file " << i << " is neither";
      if (now == new_bytes[i]) ++converted;
    }
    EXPECT_GE(converted, 9);
    EXPECT_LT(converted, kFiles);
  }
}

}  // namespace
}  // namespace brenvo

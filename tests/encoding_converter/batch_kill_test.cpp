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

TEST(ConvertFilesKillTest, EveryFileIsOldOrNew) {
  TempFolder folder;
  constexpr int kFiles = 200;
  std::vector<std::filesystem::path> files;
  std::vector<std::string> old_bytes;
  std::vector<std::string> new_bytes;
  ConversionOptions options;
  options.output = OutputChoice::kUtf16Le;
  for (int i = 0; i < kFiles; ++i) {
    old_bytes.push_back(GbkText(i));
    files.push_back(folder.Write("f" + std::to_string(i) + ".txt", old_bytes.back()));
    new_bytes.push_back(ConvertFileBytes(old_bytes.back(), options).bytes);
  }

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
  while (number < 20 && ::read(pipe_fds[0], &number, sizeof number) == sizeof number) {
  }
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
  EXPECT_GE(converted, 19);
  EXPECT_LT(converted, kFiles);
}

}  // namespace
}  // namespace brenvo

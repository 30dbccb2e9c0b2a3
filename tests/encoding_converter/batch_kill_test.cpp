// A process killed in the middle of an in-place run leaves every file either as it was or
// fully converted, never cut off or mixed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding_converter/batch_conversion.h"
#include "support/killed_writer.h"
#include "support/temp_folder.h"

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
    TempFolder folder(std::filesystem::is_directory("/dev/shm", error)
                          ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path());
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < kFiles; ++i)
      files.push_back(folder.Write("f" + std::to_string(i) + ".txt", old_bytes[i]));

    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          StopFlag stop;
          ConvertFiles(files, options, false, stop,
                       [&](std::size_t i, std::size_t) { report(static_cast<int>(i)); });
        },
        10, static_cast<unsigned>(round * 700));
    ASSERT_TRUE(writer.killed) << "the run ended on its own";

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

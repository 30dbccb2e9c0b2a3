#include "core/file_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace brenvo {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("brenvo-file-io-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileIoTest, ReadsWholeFilesAndRefusesWhatIsNoFile) {
  const auto file = dir_ / "文章.txt";
  const std::string bytes("a\0b\xFF中", 6);
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(ReadFileBytes(file), bytes);
  EXPECT_TRUE(IsExistingFile(file));

  EXPECT_EQ(ReadFileBytes(dir_), std::nullopt);  // a folder, not a file
  EXPECT_FALSE(IsExistingFile(dir_));
  EXPECT_EQ(ReadFileBytes(dir_ / "missing"), std::nullopt);
  EXPECT_FALSE(IsExistingFile(dir_ / "missing"));
}

TEST_F(FileIoTest, PathsRoundTripThroughUtf8) {
  const std::string name = "模板库/元素库1.EDB";
  EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
}

}  // namespace
}  // namespace brenvo

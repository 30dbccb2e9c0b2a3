#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/file_io.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brenvo-atomic-file-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesFilesWhoseNamesUseAllTheBytesANameMayHave) {
  // 85 characters of three bytes: the 255 bytes of a longest name, no room left for a suffix.
  std::string longest;
  for (int i = 0; i < 85; ++i) longest += "文";
  for (const std::string& name : {std::string("short.txt"), longest}) {
    const fs::path path = dir_ / PathFromUtf8(name);
    std::ofstream(path, std::ios::binary) << "old";
    EXPECT_TRUE(ReplaceFileAtomically(path, "new", FlushToDisk::kNo)) << name.size();
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(EntryCount(), 1u);  // no temporary file left beside it
    fs::remove(path);
  }
}

}  // namespace
}  // namespace brenvo

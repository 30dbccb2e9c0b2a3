#ifndef BRENVO_TESTS_SUPPORT_TEMP_DIR_TEST_H_
#define BRENVO_TESTS_SUPPORT_TEMP_DIR_TEST_H_

// The GoogleTest fixture of every test that works on files: a fresh folder per test, named
// after the test, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_io.h"
#include "support/temp_folder.h"

namespace brenvo::testing_support {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace();
    dir_ = folder_->path();
  }
  void TearDown() override { folder_.reset(); }

  // A path below the folder, from a UTF-8 name.
  std::filesystem::path File(std::string_view utf8_name) const {
    return dir_ / PathFromUtf8(utf8_name);
  }
  // The same as UTF-8 text, for command lines and settings ("" gives the folder with "/").
  std::string Dir(std::string_view below = "") const {
    return PathToUtf8(dir_) + "/" + std::string(below);
  }

  std::filesystem::path dir_;

 private:
  std::optional<TempFolder> folder_;
};

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_TEMP_DIR_TEST_H_

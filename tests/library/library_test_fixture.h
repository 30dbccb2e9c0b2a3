#ifndef BRENVO_TESTS_LIBRARY_LIBRARY_TEST_FIXTURE_H_
#define BRENVO_TESTS_LIBRARY_LIBRARY_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/file_io.h"

namespace brenvo {

// A fresh directory per test.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("brenvo_library_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path File(const std::string& utf8_name) const {
    return dir_ / PathFromUtf8(utf8_name);
  }

  std::filesystem::path dir_;
};

}  // namespace brenvo

#endif  // BRENVO_TESTS_LIBRARY_LIBRARY_TEST_FIXTURE_H_

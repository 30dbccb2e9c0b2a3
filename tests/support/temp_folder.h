/*
 * Makes a fresh, empty folder under a base folder for one test and removes it, with everything in
 * it, when the object goes. The name joins the process id with a counter shared by all instances,
 * so folders made in one process, or in parallel test processes, get different names.
 */
#ifndef BRENVO_TESTS_SUPPORT_TEMP_FOLDER_H_
#define BRENVO_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_io.h"

namespace brenvo {

// A folder of its own for one test, removed afterwards.
class TempFolder {
 public:
  // `base` defaults to the system's temporary folder.
  explicit TempFolder(std::filesystem::path base = std::filesystem::temp_directory_path()) {
    static std::atomic<int> counter{0};
    path_ = base / ("brenvo_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A folder left behind by an earlier process with the same id is cleared first, so the test
    // starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / PathFromUtf8(name);
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string Read(const std::filesystem::path& file) const {
    // An unreadable or absent file reads as "<missing>" instead of failing.
    return ReadFileBytes(file).value_or("<missing>");
  }

 private:
  std::filesystem::path path_;
};

}  // namespace brenvo

#endif  // BRENVO_TESTS_SUPPORT_TEMP_FOLDER_H_

#include "core/file_io.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace brenvo {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  // A folder opens like a file here; only regular files (and devices of no known size) are read.
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    // Straight into the string; a file that grew meanwhile is read on below.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (n < bytes.size()) {
      bytes.resize(n);
      if (std::ferror(file.get())) return std::nullopt;
      return bytes;
    }
  }
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

bool IsExistingFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace brenvo

#include "core/file_io.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::string WriteErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case EROFS:
      return "磁盘或目录只读";
    case ENOSPC:
      return "磁盘空间不足";
    case EDQUOT:
      return "超出磁盘配额";
    case EFBIG:
      return "文件超过大小上限";
    case ENAMETOOLONG:
      return "文件名太长";
    case EISDIR:
      return "已有同名的目录";
    case ENOENT:
    case ENOTDIR:
      return "目录不存在";
    case EIO:
      return "读写出错";
    default:
      return "系统错误 " + std::to_string(error);
  }
}

bool IsInFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // The parts of a resolved path, without the empty one a trailing separator leaves.
  const auto parts =
      [](const std::filesystem::path& p) -> std::optional<std::vector<std::filesystem::path>> {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(p, error);
    if (error) return std::nullopt;
    std::vector<std::filesystem::path> result;
    for (const auto& part : real) {
      if (!part.empty()) result.push_back(part);
    }
    return result;
  };
  const auto inner = parts(path);
  const auto outer = parts(folder);
  return inner && outer && inner->size() >= outer->size() &&
         std::equal(outer->begin(), outer->end(), inner->begin());
}

Status CheckOutputFolder(const std::vector<std::filesystem::path>& files,
                         const std::filesystem::path& output_folder) {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& file : files) {
    folders.push_back(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::filesystem::path& folder : folders) {
    if (IsInFolder(output_folder, folder)) {
      return Error{"保存目录不能是源文件所在的文件夹或其中的文件夹：" + PathToUtf8(output_folder)};
    }
  }
  return Ok();
}

bool ErrorEndsRun(int error) { return error == ENOSPC || error == EDQUOT || error == EROFS; }

}  // namespace brenvo

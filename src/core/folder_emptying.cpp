#include "core/folder_emptying.h"

#include <system_error>

#include "core/file_io.h"

namespace brenvo {
namespace {

bool IsSameOrAncestor(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto ai = a.begin();
  auto bi = b.begin();
  for (; ai != a.end(); ++ai, ++bi) {
    if (bi == b.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace

bool MayEmptyFolder(const std::filesystem::path& folder, const std::filesystem::path& home) {
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
  const auto canonical = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const auto canonical_home = std::filesystem::weakly_canonical(home, error);
  if (error) return false;
  return canonical != canonical.root_path() && !IsSameOrAncestor(canonical, canonical_home);
}

Status EmptyFolder(const std::filesystem::path& folder, const std::filesystem::path& home) {
  if (!MayEmptyFolder(folder, home)) {
    return Error{"不能清空 " + PathToUtf8(folder) + "：它不是一个已有的目录，或是主目录、根目录"};
  }
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code remove_error;
    std::filesystem::remove_all(it->path(), remove_error);
    if (remove_error) {
      return Error{"删除 " + PathToUtf8(it->path()) + " 失败：" + remove_error.message()};
    }
  }
  if (error) return Error{"读取目录 " + PathToUtf8(folder) + " 失败：" + error.message()};
  return Ok();
}

}  // namespace brenvo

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

// The absolute form with links resolved as far as the folders exist, without a trailing
// separator.
std::filesystem::path Resolved(const std::filesystem::path& path, std::error_code& error) {
  auto resolved = std::filesystem::weakly_canonical(path, error);
  if (!resolved.has_filename() && resolved != resolved.root_path()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

}  // namespace

bool MayEmptyFolder(const std::filesystem::path& folder, const KeptFolders& kept) {
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
  const auto canonical = Resolved(folder, error);
  if (error || canonical == canonical.root_path()) return false;
  // A folder the rule names but cannot resolve refuses every folder: better no emptying
  // than an emptied home.
  for (const auto& home : kept.homes) {
    const auto canonical_home = Resolved(home, error);
    if (error || IsSameOrAncestor(canonical, canonical_home)) return false;
  }
  for (const auto& data : kept.data_folders) {
    const auto canonical_data = Resolved(data, error);
    if (error || IsSameOrAncestor(canonical, canonical_data) ||
        IsSameOrAncestor(canonical_data, canonical)) {
      return false;
    }
  }
  return true;
}

Status EmptyFolder(const std::filesystem::path& folder, const KeptFolders& kept) {
  if (!MayEmptyFolder(folder, kept)) {
    return Error{"不能清空 " + PathToUtf8(folder) +
                 "：它不是一个已有的目录，或是主目录、根目录、程序的目录或数据目录"};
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

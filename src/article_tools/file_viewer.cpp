/*
 * Resolves names picked in the viewer against one folder, and lists, reads, deletes and renames
 * files there. Each call that takes a name first checks it with IsPlainName, so the name adds
 * exactly one level to the folder; reading also resolves links and checks the result with Inside.
 * Folder navigation works on absolute, lexically normalised paths, which is how ".." is offered
 * and followed only while a parent exists.
 */
#include "article_tools/file_viewer.h"

#include <stdio.h>
#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "core/file_filter.h"
#include "core/file_io.h"
#include "core/utf8.h"
#include "encoding/text_file.h"

namespace brenvo {
namespace {

// One path component of at most 255 bytes of valid UTF-8, not "." or "..", with no slash or NUL.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         IsValidUtf8(name);
}

// Both paths are canonicalised, following links, and any failure (a missing file or a broken link)
// counts as outside. The target is inside when its parent is the root or when the root's
// components are a prefix of its own.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  std::error_code error;
  const auto root = std::filesystem::canonical(folder, error);
  if (error) return false;
  const auto target = std::filesystem::canonical(path, error);
  if (error) return false;
  return target.parent_path() == root ||
         std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first == root.end();
}

}  // namespace

std::vector<std::string> ListViewerFiles(const std::filesystem::path& folder,
                                         std::string_view filter, std::int64_t count) {
  const std::string pattern = filter.empty() ? std::string("*") : std::string(filter);
  std::vector<std::string> names;
  for (const auto& path : ListMatchingFiles(folder, pattern)) {
    // A count of 1 or less means no limit; above 1, listing stops once `count` names are
    // collected.
    if (count > 1 && static_cast<std::int64_t>(names.size()) >= count) break;
    names.push_back(PathToUtf8(path.filename()));
  }
  return names;
}

std::vector<std::string> ListViewerFolders(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  // An iteration error ends the listing with what was gathered so far; an entry whose kind cannot
  // be read is left out, because is_directory then returns false.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code kind_error;
    if (it->is_directory(kind_error)) names.push_back(PathToUtf8(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  const std::filesystem::path absolute =
      std::filesystem::absolute(folder, error).lexically_normal();
  // A normalised path such as "/a" still has a relative part and so a parent; the root "/" has
  // none and gets no "..".
  if (!error && absolute.has_relative_path()) names.insert(names.begin(), "..");
  return names;
}

std::optional<std::filesystem::path> EnterViewerFolder(const std::filesystem::path& folder,
                                                       std::string_view name) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) return std::nullopt;
  // "/a/b/" normalises to "/a/b/"; its parent is "/a" only once the trailing separator goes.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  // ".." is handled before the plain-name check, which would refuse it; at the root there is no
  // parent, so nothing is returned.
  if (name == "..") {
    if (!absolute.has_relative_path()) return std::nullopt;
    return absolute.parent_path();
  }
  if (!IsPlainName(name)) return std::nullopt;
  std::filesystem::path sub = absolute / PathFromUtf8(name);
  if (!std::filesystem::is_directory(sub, error)) return std::nullopt;
  return sub;
}

std::optional<std::filesystem::path> ViewerFile(const std::filesystem::path& folder,
                                                std::string_view name) {
  if (!IsPlainName(name)) return std::nullopt;
  const std::filesystem::path path = folder / PathFromUtf8(name);
  // The name must exist as a file, and its canonical location must lie inside the folder.
  if (!IsExistingFile(path) || !Inside(folder, path)) return std::nullopt;
  return path;
}

Result<std::string> ViewerFileText(const std::filesystem::path& folder, std::string_view name) {
  const auto path = ViewerFile(folder, name);
  if (!path) return Error{"无法显示该文件（文件不存在或不在此目录中）"};
  // The file is decoded with the ANSI setting, and the reader's own error message follows the
  // Chinese prefix.
  Result<TextFileContent> content = ReadTextFile(*path, TextFileEncoding::kAnsi);
  if (!content) return Error{"无法显示该文件：" + content.error().message};
  return std::move(content->text);
}

std::string NameWithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at index 0 belongs to the name, so ".bashrc" stays whole, and a name without a dot is
  // returned unchanged.
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

Status DeleteViewerFile(const std::filesystem::path& folder, std::string_view name) {
  if (!IsPlainName(name)) return Error{std::string(kDeleteFailedMessage)};
  const std::filesystem::path path = folder / PathFromUtf8(name);
  std::error_code error;
  // symlink_status does not follow links, so a link is removed as a link and a real directory is
  // refused. Both a false result from remove (nothing removed) and an error give the same message.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || std::filesystem::is_directory(status) || !std::filesystem::remove(path, error) ||
      error) {
    return Error{std::string(kDeleteFailedMessage)};
  }
  return Ok();
}

Status RenameViewerFile(const std::filesystem::path& folder, std::string_view name,
                        std::string_view new_name) {
  if (!IsPlainName(name) || !IsPlainName(new_name)) return Error{std::string(kRenameFailedMessage)};
  // Renaming to the same name succeeds without touching the file system.
  if (name == new_name) return Ok();
  const std::filesystem::path from = folder / PathFromUtf8(name);
  const std::filesystem::path to = folder / PathFromUtf8(new_name);
  // renameat2 with RENAME_NOREPLACE: an existing file of the new name is never replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return Error{std::string(kRenameFailedMessage)};
  }
  return Ok();
}

}  // namespace brenvo

#ifndef BRENVO_ARTICLE_TOOLS_FILE_VIEWER_H_
#define BRENVO_ARTICLE_TOOLS_FILE_VIEWER_H_

// The file content viewer's rules over one folder (the generation's output folder): the
// listing, and the reading, renaming and deleting of a file named in it. A name is a plain
// name of the folder; a link that leads out of the folder is never read or followed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace brenvo {

inline constexpr std::string_view kDeleteFailedMessage = "删除文件失败！";
inline constexpr std::string_view kRenameFailedMessage =
    "更改文件名失败！请检查输入字符是否合法，或文件是否被占用！";

// The names of the files of `folder` that match `filter` ("*" when empty), sorted; at most
// `count` of them when `count` is above 1.
std::vector<std::string> ListViewerFiles(const std::filesystem::path& folder,
                                         std::string_view filter, std::int64_t count);

// What the folder list of the viewer shows of `folder`: ".." first when the folder has a parent,
// then the names of its subfolders, sorted. Nothing for a folder that cannot be read.
std::vector<std::string> ListViewerFolders(const std::filesystem::path& folder);

// The folder a double click on `name` of that list opens: the parent for "..", else the
// subfolder; nothing when `name` is neither.
std::optional<std::filesystem::path> EnterViewerFolder(const std::filesystem::path& folder,
                                                       std::string_view name);

// The file `name` of `folder` when it is a plain name whose file (after links) lies inside
// the folder; nothing otherwise.
std::optional<std::filesystem::path> ViewerFile(const std::filesystem::path& folder,
                                                std::string_view name);

// The file's text, read as every tool reads a text file; a file that is not text (or cannot
// be read) gives the Chinese message to show instead.
Result<std::string> ViewerFileText(const std::filesystem::path& folder, std::string_view name);

// "a.b.txt" -> "a.b".
std::string NameWithoutExtension(std::string_view name);

// Deletes the file (a link is removed itself, never what it leads to).
Status DeleteViewerFile(const std::filesystem::path& folder, std::string_view name);

// Renames the file within the folder; never over an existing file, never out of the folder.
Status RenameViewerFile(const std::filesystem::path& folder, std::string_view name,
                        std::string_view new_name);

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_FILE_VIEWER_H_

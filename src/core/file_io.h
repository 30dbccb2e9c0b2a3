#ifndef BRENVO_CORE_FILE_IO_H_
#define BRENVO_CORE_FILE_IO_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace brenvo {

// A path from UTF-8 text (file names are UTF-8 on Linux).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 text of a path.
std::string PathToUtf8(const std::filesystem::path& path);

// The whole file as bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Whether a regular file (or a link to one) exists at `path`; never throws.
bool IsExistingFile(const std::filesystem::path& path);

// Why a file operation failed, for the user: "没有写入权限", "磁盘空间不足", … from an errno.
std::string WriteErrorText(int error);

// Whether `path` is `folder` or lies inside it, both resolved through their links (parts that
// do not exist yet taken as written). False when either cannot be resolved.
bool IsInFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// A run that reads `files` and writes into `output_folder` refuses (before it writes anything)
// an output folder that is the folder of one of the files or lies inside it: the outputs
// would replace their own sources, or be taken as sources by the next run.
Status CheckOutputFolder(const std::vector<std::filesystem::path>& files,
                         const std::filesystem::path& output_folder);

// Whether a failure with this errno fails every file after it too (a full or read-only disk),
// so that a run over many files ends at once instead of trying each.
bool ErrorEndsRun(int error);

}  // namespace brenvo

#endif  // BRENVO_CORE_FILE_IO_H_

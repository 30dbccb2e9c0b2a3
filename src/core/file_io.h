#ifndef BRENVO_CORE_FILE_IO_H_
#define BRENVO_CORE_FILE_IO_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// A path from UTF-8 text (file names are UTF-8 on Linux).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 text of a path.
std::string PathToUtf8(const std::filesystem::path& path);

// The whole file as bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Whether a regular file (or a link to one) exists at `path`; never throws.
bool IsExistingFile(const std::filesystem::path& path);

}  // namespace brenvo

#endif  // BRENVO_CORE_FILE_IO_H_

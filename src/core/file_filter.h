#ifndef BRENVO_CORE_FILE_FILTER_H_
#define BRENVO_CORE_FILE_FILTER_H_

// Wildcard filters of file names, and the files of one folder that a filter picks.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace brenvo {

// Whether the whole of `name` matches one wildcard pattern: "*" any run of characters, "?"
// any one character, letter case ignored.
bool WildcardMatches(std::string_view name, std::string_view pattern);

// Whether a file name matches a wildcard filter: "*" any run of characters, "?" any one
// character, letter case ignored (as the file systems these filters come from do).
// Several patterns may be given separated by ";"; an empty filter matches every name.
bool MatchesFileFilter(std::string_view file_name, std::string_view filter);

// The regular files directly in `folder` (links to files included, folders left out) whose
// names (UTF-8) `admits` takes, sorted by name. An unreadable folder lists nothing. Every run
// over a folder starts here: the temporaries that killed runs of the program left in the
// folder are removed first, and the program's temporary names are never listed.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             const std::function<bool(std::string_view)>& admits);

// ListFiles with MatchesFileFilter.
std::vector<std::filesystem::path> ListMatchingFiles(const std::filesystem::path& folder,
                                                     std::string_view filter);

}  // namespace brenvo

#endif  // BRENVO_CORE_FILE_FILTER_H_

#ifndef BRENVO_ENCODING_CONVERTER_FILE_LISTING_H_
#define BRENVO_ENCODING_CONVERTER_FILE_LISTING_H_

// The files of one folder that a wildcard filter picks, as the converters list them.

#include <filesystem>
#include <string_view>
#include <vector>

namespace brenvo {

// Whether a file name matches a wildcard filter: "*" any run of characters, "?" any one
// character, letter case ignored (as the file systems these filters come from do).
// Several patterns may be given separated by ";"; an empty filter matches every name.
bool MatchesFileFilter(std::string_view file_name, std::string_view filter);

// The regular files directly in `folder` (links to files included, folders left out) whose
// names match `filter`, sorted by name. An unreadable folder lists nothing.
std::vector<std::filesystem::path> ListMatchingFiles(const std::filesystem::path& folder,
                                                     std::string_view filter);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_FILE_LISTING_H_

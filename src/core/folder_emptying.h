#ifndef BRENVO_CORE_FOLDER_EMPTYING_H_
#define BRENVO_CORE_FOLDER_EMPTYING_H_

// Emptying a folder the user names ("delete every file and subfolder below it"), with the
// rule that keeps such a click from losing everything: only an existing folder is emptied,
// and never the user's home folder, a folder above it, or a root.

#include <filesystem>

#include "core/result.h"

namespace brenvo {

// Whether `folder` may be emptied under the rule above; `home` is the user's home folder.
bool MayEmptyFolder(const std::filesystem::path& folder, const std::filesystem::path& home);

// Deletes everything below `folder` and leaves the folder itself, empty.
Status EmptyFolder(const std::filesystem::path& folder, const std::filesystem::path& home);

}  // namespace brenvo

#endif  // BRENVO_CORE_FOLDER_EMPTYING_H_

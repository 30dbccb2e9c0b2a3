#ifndef BRENVO_CORE_FOLDER_EMPTYING_H_
#define BRENVO_CORE_FOLDER_EMPTYING_H_

// Emptying a folder the user names ("delete every file and subfolder below it"), with the
// rule that keeps such a click from losing everything: only an existing folder is emptied,
// never a root, never one of the homes below or a folder that holds one, and never one of
// the program's data folders, a folder that holds one or a folder inside one.

#include <filesystem>
#include <vector>

#include "core/result.h"

namespace brenvo {

struct KeptFolders {
  // The user's home, the program's home, the folder of the program itself: neither they nor
  // the folders above them are emptied; an ordinary folder inside them may be.
  std::vector<std::filesystem::path> homes;
  // The program's own data (its libraries, its editor page, its help, its companions):
  // nothing in them, nothing that holds them.
  std::vector<std::filesystem::path> data_folders;
};

// Whether `folder` may be emptied under the rule above.
bool MayEmptyFolder(const std::filesystem::path& folder, const KeptFolders& kept);

// Deletes everything below `folder` and leaves the folder itself, empty.
Status EmptyFolder(const std::filesystem::path& folder, const KeptFolders& kept);

}  // namespace brenvo

#endif  // BRENVO_CORE_FOLDER_EMPTYING_H_

#ifndef BRENVO_REGEX_ASSISTANT_TUTORIALS_H_
#define BRENVO_REGEX_ASSISTANT_TUTORIALS_H_

// The two introductions that the header links write into the program's folder and open.

#include <filesystem>
#include <optional>

namespace brenvo {

enum class Tutorial { kBeginner, kIntroduction };

// Writes the document into `folder` (replacing a file of its name) and returns its path;
// nothing when it cannot be written. The beginner's tutorial is HTML in UTF-8, the
// introduction plain text in the system code page.
std::optional<std::filesystem::path> WriteTutorial(const std::filesystem::path& folder,
                                                   Tutorial which);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_TUTORIALS_H_

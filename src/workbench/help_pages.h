#ifndef BRENVO_WORKBENCH_HELP_PAGES_H_
#define BRENVO_WORKBENCH_HELP_PAGES_H_
// The pages behind the help menu's links: the program's own documentation (data/help), built
// into the program and copied beside it when it is built. Opening one writes them all into
// the folder "帮助文档" of the program home where they are missing or out of date, together
// with the two regex tutorials the tutorial list links to, and the page opens from there.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace brenvo {

inline constexpr std::string_view kHelpFolder = "帮助文档";

struct HelpPage {
  std::string_view caption;  // the item of the help menu, also its object name
  std::string_view file;     // in the folder kHelpFolder
};

// In menu order.
std::span<const HelpPage> HelpPages();

// Writes the pages into `home`/帮助文档 and returns the path of `page`; nothing when it cannot
// be written there.
std::optional<std::filesystem::path> InstallHelpPage(const std::filesystem::path& home,
                                                     const HelpPage& page);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_HELP_PAGES_H_

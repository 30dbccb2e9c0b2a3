#ifndef BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_
#define BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_

// What the workbench remembers between runs lives in its own section of "Brenvo配置.ini".
// The window keeps its controls there through one settings binding; this header holds what
// is not a control: where the window and its splitters were, and how that is restored.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace brenvo {

inline constexpr std::string_view kAssistantSection = "Rexolo";

// The window state as the settings file keeps it.
enum class AssistantWindowState : std::int64_t { kNormal = 1, kMinimised = 2, kMaximised = 3 };

// The setting names of the splitters, in the order of AssistantLayout::splitter_tops.
inline constexpr std::array<std::string_view, 5> kSplitterNames = {
    "分隔条_提取1", "分隔条_提取2", "分隔条_替换1", "分隔条_替换2", "分隔条_替换3"};

// The left edge of a window that was never placed: far beyond any screen, and a number the
// settings store reads back as it is.
inline constexpr std::int64_t kNeverPlaced = std::numeric_limits<std::int32_t>::min();

// Where the window and its splitters were. The rectangle is the client area.
struct AssistantLayout {
  // Top positions of the splitters' handles: extraction 1, 2, then replacement 1, 2, 3;
  // -1 where none is known.
  std::array<std::int64_t, 5> splitter_tops{-1, -1, -1, -1, -1};
  std::int64_t window_state = static_cast<std::int64_t>(AssistantWindowState::kNormal);
  std::int64_t window_left = kNeverPlaced;
  std::int64_t window_top = 0;
  std::int64_t window_width = 1019;
  std::int64_t window_height = 689;
};

// How a restored window is placed: a minimised one keeps the window as it is, a maximised
// one is maximised, anything else takes the stored rectangle.
enum class WindowRestore { kKeep, kMaximise, kRectangle };
WindowRestore WindowRestoreFor(std::int64_t stored_state);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_

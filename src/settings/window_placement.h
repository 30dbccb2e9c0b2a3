#ifndef BRENVO_SETTINGS_WINDOW_PLACEMENT_H_
#define BRENVO_SETTINGS_WINDOW_PLACEMENT_H_

// Where a window stands, kept in the section "<name>.尺寸" of the settings store. The
// windows convert to and from this; the rules live here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

namespace brenvo {

enum class WindowState : int { kNormal = 0, kCentred = 1, kMinimised = 2, kMaximised = 3 };

struct WindowPlacement {
  WindowState state = WindowState::kNormal;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Set by RestorePlacement: the rectangle came from the settings, not from the defaults.
  bool rectangle_saved = false;
};

// A rectangle in screen pixels.
struct ScreenRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;

  bool Contains(std::int64_t x, std::int64_t y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Where a window opens, as its outer rectangle (frame and title bar included).
// `saved` is used only when its top-left corner, where the title bar begins, lies on one of
// the `screens` there are now (their areas free of panels; the first is the primary);
// otherwise the window takes `width` x `height` centred on its `owner` (the owner's outer
// rectangle) or, without one, on the primary screen. Either way the result lies wholly on
// that screen: moved in from the edges, and made smaller when it is larger than the
// screen. Without screens, `saved` (or the size at 0, 0) is taken as it is.
ScreenRect ChooseWindowRect(const std::optional<ScreenRect>& saved, std::int64_t width,
                            std::int64_t height, const std::vector<ScreenRect>& screens,
                            const std::optional<ScreenRect>& owner);

// "主界面.尺寸" for an empty name, else name + ".尺寸".
std::string PlacementSection(std::string_view name);

// Selects the placement section (it stays selected) and writes "位置" and, for a normal or
// centred window only, "左边", "顶边", "宽度", "高度".
bool SavePlacement(SettingsStore& store, std::string_view name, const WindowPlacement& placement);

// Selects the placement section (it stays selected) and reads the placement, each value
// defaulting to `current`. A minimised or maximised state keeps `current`'s rectangle.
// rectangle_saved tells whether the settings held a rectangle.
WindowPlacement RestorePlacement(SettingsStore& store, std::string_view name,
                                 const WindowPlacement& current);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_WINDOW_PLACEMENT_H_

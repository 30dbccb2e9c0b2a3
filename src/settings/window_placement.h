#ifndef BRENVO_SETTINGS_WINDOW_PLACEMENT_H_
#define BRENVO_SETTINGS_WINDOW_PLACEMENT_H_

// Where a window stands, kept in the section "<name>.尺寸" of the settings store. The
// windows convert to and from this; the rules live here.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace brenvo {

enum class WindowState : int { kNormal = 0, kCentred = 1, kMinimised = 2, kMaximised = 3 };

struct WindowPlacement {
  WindowState state = WindowState::kNormal;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// "主界面.尺寸" for an empty name, else name + ".尺寸".
std::string PlacementSection(std::string_view name);

// Selects the placement section (it stays selected) and writes "位置" and, for a normal or
// centred window only, "左边", "顶边", "宽度", "高度".
bool SavePlacement(SettingsStore& store, std::string_view name, const WindowPlacement& placement);

// Selects the placement section (it stays selected) and reads the placement, each value
// defaulting to `current`. A minimised or maximised state keeps `current`'s rectangle.
WindowPlacement RestorePlacement(SettingsStore& store, std::string_view name,
                                 const WindowPlacement& current);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_WINDOW_PLACEMENT_H_

#include "settings/window_placement.h"

#include <algorithm>

namespace brenvo {

std::string PlacementSection(std::string_view name) {
  return std::string(name.empty() ? std::string_view("主界面") : name) + ".尺寸";
}

bool SavePlacement(SettingsStore& store, std::string_view name, const WindowPlacement& placement) {
  store.SelectSection(PlacementSection(name));
  bool ok = store.WriteNumber("位置", static_cast<int>(placement.state));
  if (placement.state == WindowState::kNormal || placement.state == WindowState::kCentred) {
    ok = store.WriteNumber("左边", placement.left) && ok;
    ok = store.WriteNumber("顶边", placement.top) && ok;
    ok = store.WriteNumber("宽度", placement.width) && ok;
    ok = store.WriteNumber("高度", placement.height) && ok;
  }
  return ok;
}

WindowPlacement RestorePlacement(SettingsStore& store, std::string_view name,
                                 const WindowPlacement& current) {
  store.SelectSection(PlacementSection(name));
  WindowPlacement placement = current;
  const std::int64_t state = store.ReadNumber("位置", static_cast<int>(current.state));
  // A state the windows do not know stands for a normal window.
  placement.state =
      state >= 0 && state <= 3 ? static_cast<WindowState>(state) : WindowState::kNormal;
  if (placement.state == WindowState::kMinimised || placement.state == WindowState::kMaximised) {
    return placement;
  }
  placement.rectangle_saved = !store.ReadText("左边", "").empty();
  placement.left = store.ReadNumber("左边", current.left);
  placement.top = store.ReadNumber("顶边", current.top);
  placement.width = store.ReadNumber("宽度", current.width);
  placement.height = store.ReadNumber("高度", current.height);
  return placement;
}

namespace {

// The screen whose area holds the point, else nothing.
const ScreenRect* ScreenAt(const std::vector<ScreenRect>& screens, std::int64_t x, std::int64_t y) {
  for (const ScreenRect& screen : screens) {
    if (screen.Contains(x, y)) return &screen;
  }
  return nullptr;
}

// The rectangle made no larger than the screen and moved onto it.
ScreenRect FitOnScreen(ScreenRect rect, const ScreenRect& screen) {
  if (screen.width <= 0 || screen.height <= 0) return rect;
  rect.width = std::clamp<std::int64_t>(rect.width, 1, screen.width);
  rect.height = std::clamp<std::int64_t>(rect.height, 1, screen.height);
  rect.left = std::clamp(rect.left, screen.left, screen.left + screen.width - rect.width);
  rect.top = std::clamp(rect.top, screen.top, screen.top + screen.height - rect.height);
  return rect;
}

}  // namespace

ScreenRect ChooseWindowRect(const std::optional<ScreenRect>& saved, std::int64_t width,
                            std::int64_t height, const std::vector<ScreenRect>& screens,
                            const std::optional<ScreenRect>& owner) {
  if (screens.empty()) return saved.value_or(ScreenRect{0, 0, width, height});
  if (saved && saved->width > 0 && saved->height > 0) {
    if (const ScreenRect* screen = ScreenAt(screens, saved->left, saved->top)) {
      return FitOnScreen(*saved, *screen);
    }
  }
  ScreenRect centre_on = screens.front();
  const ScreenRect* screen = &screens.front();
  if (owner && owner->width > 0 && owner->height > 0) {
    const std::int64_t x = owner->left + owner->width / 2;
    const std::int64_t y = owner->top + owner->height / 2;
    if (const ScreenRect* owner_screen = ScreenAt(screens, x, y)) {
      centre_on = *owner;
      screen = owner_screen;
    }
  }
  const ScreenRect centred{centre_on.left + (centre_on.width - width) / 2,
                           centre_on.top + (centre_on.height - height) / 2, width, height};
  return FitOnScreen(centred, *screen);
}

}  // namespace brenvo

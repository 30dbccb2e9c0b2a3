#include "settings/window_placement.h"

namespace brenvo {

std::string PlacementSection(std::string_view name) {
  return std::string(name.empty() ? std::string_view("主界面") : name) + ".尺寸";
}

bool SavePlacement(SettingsStore& store, std::string_view name,
                   const WindowPlacement& placement) {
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
  placement.state = state >= 0 && state <= 3 ? static_cast<WindowState>(state)
                                             : WindowState::kNormal;
  if (placement.state == WindowState::kMinimised || placement.state == WindowState::kMaximised) {
    return placement;
  }
  placement.left = store.ReadNumber("左边", current.left);
  placement.top = store.ReadNumber("顶边", current.top);
  placement.width = store.ReadNumber("宽度", current.width);
  placement.height = store.ReadNumber("高度", current.height);
  return placement;
}

}  // namespace brenvo

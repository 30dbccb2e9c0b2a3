/*
 * Tests ChooseWindowRect, which picks a window's rectangle from an optional saved one, a default
 * size, the current screens and an optional owner window. It also tests that RestorePlacement
 * reports whether a rectangle was saved.
 */
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace brenvo {

// Prints a ScreenRect so failed comparisons show the rectangles. It is defined in the library's
// namespace so argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

TEST(ChooseWindowRect, ASavedPlacementCountsOnlyOnAScreenThereIsNow) {
  // A 1920 x 1040 primary screen (a panel below) and a 1280 x 1024 one to its right.
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  const ScreenRect main_window{100, 100, 1000, 700};
  struct Case {
    const char* what;
    std::optional<ScreenRect> saved;
    std::optional<ScreenRect> owner;
    ScreenRect expected;
  };
  // Centring 600 x 550 on the 1920 x 1040 primary gives left 660 and top 245. On the 1000 x 700
  // owner at (100, 100), the centre is (600, 450), giving (300, 175). An owner at (100, 700) sized
  // 600 x 300 would put the bottom at 1125, past 1040, so the top becomes 490. A saved top of -20,
  // or a zero size, counts as no saved rectangle.
  const Case cases[] = {
      {"saved, on the primary", ScreenRect{50, 60, 800, 600}, {}, {50, 60, 800, 600}},
      {"saved, on the second", ScreenRect{2000, 100, 800, 600}, {}, {2000, 100, 800, 600}},
      {"saved on a screen that is gone: centred on the primary",
       ScreenRect{3500, 100, 800, 600},
       {},
       {660, 245, 600, 550}},
      {"saved with its title bar above the screen",
       ScreenRect{0, -20, 800, 600},
       {},
       {660, 245, 600, 550}},
      {"saved, running off the bottom: moved up",
       ScreenRect{100, 800, 800, 600},
       {},
       {100, 440, 800, 600}},
      {"saved, taller than the screen: made to fit",
       ScreenRect{100, 10, 800, 1400},
       {},
       {100, 0, 800, 1040}},
      {"saved with no size: as if none", ScreenRect{10, 10, 0, 0}, {}, {660, 245, 600, 550}},
      {"none: centred on the owner", {}, main_window, {300, 175, 600, 550}},
      {"none, owner near the bottom edge: kept on the screen",
       {},
       ScreenRect{100, 700, 600, 300},
       {100, 490, 600, 550}},
      {"none, owner on the second screen",
       {},
       ScreenRect{2000, 300, 800, 600},
       {2100, 325, 600, 550}},
      {"none, owner off every screen: the primary",
       {},
       ScreenRect{-5000, 0, 800, 600},
       {660, 245, 600, 550}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseWindowRect(c.saved, 600, 550, two, c.owner), c.expected) << c.what;
  }
}

TEST(ChooseWindowRect, AWindowLargerThanTheScreenIsMadeToFit) {
  const std::vector<ScreenRect> small = {{0, 24, 1024, 744}};
  // The 1180 x 760 window is cut down to the 1024 x 744 screen. The 400 x 300 window is centred at
  // left 312 and top 24 + (744 - 300) / 2 = 246.
  EXPECT_EQ(ChooseWindowRect(std::nullopt, 1180, 760, small, std::nullopt),
            (ScreenRect{0, 24, 1024, 744}));
  EXPECT_EQ(ChooseWindowRect(std::nullopt, 400, 300, small, std::nullopt),
            (ScreenRect{312, 246, 400, 300}));
}

TEST(ChooseWindowRect, WithoutScreensTheSavedPlacementStands) {
  // With no screens nothing is adjusted: a saved rectangle is used as it is, and without one the
  // default size is placed at the origin.
  EXPECT_EQ(ChooseWindowRect(ScreenRect{-50, -60, 10, 20}, 5, 5, {}, std::nullopt),
            (ScreenRect{-50, -60, 10, 20}));
  EXPECT_EQ(ChooseWindowRect(std::nullopt, 5, 6, {}, std::nullopt), (ScreenRect{0, 0, 5, 6}));
}

TEST(RestorePlacement, TellsWhetherARectangleWasSaved) {
  SettingsStore store;  // on no file: the buffer alone
  const WindowPlacement current{WindowState::kNormal, 1, 2, 3, 4, false};
  EXPECT_FALSE(RestorePlacement(store, "帮助", current).rectangle_saved);
  ASSERT_TRUE(SavePlacement(store, "帮助", {WindowState::kNormal, 10, 20, 300, 400, false}));
  const WindowPlacement restored = RestorePlacement(store, "帮助", current);
  EXPECT_TRUE(restored.rectangle_saved);
  EXPECT_EQ(restored.top, 20);
}

}  // namespace
}  // namespace brenvo

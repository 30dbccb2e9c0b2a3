/*
 * Checks which placement each stored window state number restores: 1, 2 and 3 map to distinct
 * placements, and 0 falls back to the rectangle.
 */
#include "regex_assistant/assistant_settings.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

TEST(WindowRestoreTest, StoredStateDecidesThePlacement) {
  EXPECT_EQ(WindowRestoreFor(1), WindowRestore::kRectangle);
  EXPECT_EQ(WindowRestoreFor(2), WindowRestore::kKeep);
  EXPECT_EQ(WindowRestoreFor(3), WindowRestore::kMaximise);
  EXPECT_EQ(WindowRestoreFor(0), WindowRestore::kRectangle);
}

}  // namespace
}  // namespace brenvo

#include "core/random.h"

#include <gtest/gtest.h>

#include <map>

namespace brenvo {
namespace {

TEST(Random, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs |= x != c.Next();
  }
  EXPECT_TRUE(differs);
}

TEST(Random, IntBetweenRaisesNegativeBoundsAndSwapsReversedOnes) {
  struct Case {
    std::int64_t a, b, lo, hi;
  };
  const Case cases[] = {
      {3, 7, 3, 7}, {7, 3, 3, 7}, {-5, 3, 0, 3}, {-5, -1, 0, 0}, {4, 4, 4, 4}, {9, -2, 0, 9},
  };
  Random random(7);
  for (const Case& c : cases) {
    std::map<std::int64_t, int> seen;
    for (int i = 0; i < 2000; ++i) {
      const std::int64_t v = random.IntBetween(c.a, c.b);
      ASSERT_GE(v, c.lo) << c.a << ".." << c.b;
      ASSERT_LE(v, c.hi) << c.a << ".." << c.b;
      ++seen[v];
    }
    // Every value of the range shows up: the draw covers it, bounds included.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo + 1)) << c.a << ".." << c.b;
  }
}

TEST(Random, BelowIsRoughlyUniform) {
  Random random(1);
  int counts[6] = {};
  for (int i = 0; i < 60000; ++i) ++counts[random.Below(6)];
  for (int count : counts) {
    EXPECT_GT(count, 9000);
    EXPECT_LT(count, 11000);
  }
}

TEST(Random, UniformHandlesTheWholeRange) {
  Random random(3);
  EXPECT_EQ(random.Uniform(INT64_MIN, INT64_MIN), INT64_MIN);
  (void)random.Uniform(INT64_MIN, INT64_MAX);  // must not divide by zero or overflow
}

}  // namespace
}  // namespace brenvo

#include "core/shuffle_bag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace brenvo {
namespace {

TEST(ShuffleBag, EveryNumberOnceBeforeAnyRepeats) {
  Random random(5);
  ShuffleBag bag;
  for (int round = 0; round < 3; ++round) {
    std::set<std::int64_t> seen;
    for (int i = 0; i < 10; ++i) seen.insert(bag.Draw(1, 10, random));
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 10);
  }
}

TEST(ShuffleBag, ARangeGivenWhileThePoolHoldsNumbersDoesNotChangeIt) {
  Random random(9);
  ShuffleBag bag;
  std::set<std::int64_t> seen{bag.Draw(1, 3, random)};
  seen.insert(bag.Draw(100, 200, random));
  seen.insert(bag.Draw(100, 200, random));
  EXPECT_EQ(seen, (std::set<std::int64_t>{1, 2, 3}));
  // The pool is empty now, so the next range is taken.
  EXPECT_GE(bag.Draw(100, 200, random), 100);
}

TEST(ShuffleBag, ResetEmptiesThePool) {
  Random random(2);
  ShuffleBag bag;
  bag.Draw(1, 5, random);
  EXPECT_EQ(bag.Remaining(), 4u);
  bag.Reset();
  EXPECT_TRUE(bag.Empty());
  EXPECT_EQ(bag.Draw(7, 7, random), 7);
}

TEST(ShuffleBag, OrderIsNotAlwaysTheSame) {
  Random random(11);
  std::set<std::vector<std::int64_t>> orders;
  ShuffleBag bag;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::int64_t> order;
    for (int i = 0; i < 5; ++i) order.push_back(bag.Draw(1, 5, random));
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 5u);
}

}  // namespace
}  // namespace brenvo

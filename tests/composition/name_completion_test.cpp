// Completing element names from pinyin initials: the index must answer as a scan of every
// name does, in the names' order.

#include "composition/name_completion.h"

#include <gtest/gtest.h>

#include "core/random.h"

namespace brenvo {
namespace {

TEST(NameCompletionTest, KeysAreInitialsOrTheCharacterWithCaseIgnored) {
  EXPECT_EQ(CompletionKey(U'中'), U'z');
  EXPECT_EQ(CompletionKey(U'文'), U'w');
  EXPECT_EQ(CompletionKey(U'W'), U'w');
  EXPECT_EQ(CompletionKey(U'【'), U'【');
  EXPECT_EQ(CompletionKey(U'Ａ'), CompletionKey(U'ａ'));
  EXPECT_NE(CompletionKey(U'\u212A'), CompletionKey(U'k'));  // as the regex service
  EXPECT_EQ(CompletionKey(U'7'), U'7');
}

using Names = std::vector<std::string>;

Names Completed(const CompletionIndex& index, std::string_view fragment) {
  Names names;
  for (const std::uint32_t i : index.Complete(fragment)) names.push_back(index.Name(i));
  return names;
}

TEST(NameCompletionTest, CompletesFromInitialsInTheNamesOrder) {
  const CompletionIndex index({"中文", "天气", "中午", "zw", "中文字", "Zhong"});
  EXPECT_EQ(Completed(index, "【zw"), (Names{"中文", "中午", "zw", "中文字"}));
  EXPECT_EQ(Completed(index, "【中W"), (Names{"中文", "中午", "zw", "中文字"}));
  EXPECT_EQ(Completed(index, "【zwz"), (Names{"中文字"}));
  EXPECT_EQ(Completed(index, "【z"), (Names{"中文", "中午", "zw", "中文字", "Zhong"}));
  // A complete bracketed name is no longer than itself: nothing to complete.
  EXPECT_EQ(Completed(index, "【天气】"), Names{});
  EXPECT_EQ(Completed(index, "【tq"), (Names{"天气"}));
  EXPECT_EQ(Completed(index, "【x"), Names{});
  EXPECT_EQ(Completed(CompletionIndex(), "【"), Names{});
}

TEST(NameCompletionTest, AnswersAsAScanOfEveryName) {
  static const char* const kPieces[] = {"中", "文", "钟", "z", "Z", "w", "a", "】", "【", "天"};
  Random random(7);
  auto text = [&](std::uint64_t max) {
    std::string out;
    const std::uint64_t n = random.Below(max + 1);
    for (std::uint64_t i = 0; i < n; ++i) out += kPieces[random.Below(std::size(kPieces))];
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> names;
    // Sometimes many names, so that the answer comes back through both of its paths.
    const std::uint64_t count = random.Below(4) == 0 ? 400 : random.Below(12);
    for (std::uint64_t i = 0; i < count; ++i) names.push_back(text(4));
    const CompletionIndex index(names);
    for (int probe = 0; probe < 10; ++probe) {
      const std::string fragment = "【" + text(3);
      ASSERT_EQ(index.Complete(fragment), CompleteByScan(names, fragment))
          << "round " << round << ", fragment " << fragment;
    }
  }
}

}  // namespace
}  // namespace brenvo

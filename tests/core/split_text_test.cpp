#include "core/split_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SplitText, FollowsTheSuitesOneSplitRule) {
  struct Case {
    std::string_view text;
    std::string_view separator;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", ",", {}},
      {"abc", "", {"abc"}},
      {"a,b,", ",", {"a", "b"}},  // a trailing separator adds nothing
      {",a", ",", {"", "a"}},     // a leading one gives an empty item
      {"a,,b", ",", {"a", "", "b"}},
      {",", ",", {""}},
      {"甲\r\n乙\r\n", "\r\n", {"甲", "乙"}},
      {"甲\r\n\r\n乙", "\r\n", {"甲", "", "乙"}},
      {"x┊?┊y┊?┊", "┊?┊", {"x", "y"}},
      {"a\nb", "\r\n", {"a\nb"}},  // a lone LF is no CR LF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitText(c.text, c.separator), c.items) << c.text;
  }
}

TEST(SplitText, SeparatorNeverMatchesInsideACharacter) {
  // 「一」 is E4 B8 80 and 「丂」 E4 B8 82: no byte run of one sits inside the other.
  EXPECT_THAT(SplitText("丂一丂", "一"), ElementsAre("丂", "丂"));
  EXPECT_THAT(SplitText("丂丂", "一"), ElementsAre("丂丂"));
}

TEST(JoinAndReplace, Basics) {
  EXPECT_EQ(JoinText({"a", "", "b"}, "┊?┊"), "a┊?┊┊?┊b");
  EXPECT_EQ(JoinText({}, ","), "");
  EXPECT_EQ(ReplaceAll("【A】x【A】", "【A】", "v"), "vxv");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_THAT(SplitText("", ""), IsEmpty());
}

}  // namespace
}  // namespace brenvo

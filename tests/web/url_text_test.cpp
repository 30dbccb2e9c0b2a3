#include "web/url_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace brenvo {
namespace {

TEST(PercentEncodingTest, EveryByteButLettersAndDigits) {
  struct Case {
    std::string text;
    std::string utf8;
    std::string ansi;
  };
  const std::vector<Case> cases = {
      {"aZ09", "aZ09", "aZ09"},
      {"a b+c", "a%20b%2Bc", "a%20b%2Bc"},
      {"中文", "%E4%B8%AD%E6%96%87", "%D6%D0%CE%C4"},
      {"-._~", "%2D%2E%5F%7E", "%2D%2E%5F%7E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncodeUtf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(PercentEncodeAnsi(c.text), c.ansi) << c.text;
  }
}

TEST(UrlEncodeTest, TheUrlToolsRules) {
  struct Case {
    std::string text;
    bool as_utf8;
    bool keep;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a=1&b=中", false, false, "a%3D1%26b%3D%D6%D0"}, {"a=1&b=中", false, true, "a=1&b=%D6%D0"},
      {"a=1&b=中", true, true, "a=1&b=%E4%B8%AD"},      {"x.y_z-w", true, false, "x.y_z-w"},
      {std::string("a\0b", 3), true, false, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.text, c.as_utf8, c.keep), c.expected);
}

TEST(UrlDecodeTest, PercentBytesInEitherCaseAndTheirCodePage) {
  EXPECT_EQ(UrlDecode("%D6%d0%CE%C4+x", false), "中文+x");
  EXPECT_EQ(UrlDecode("%E4%B8%AD%e6%96%87", true), "中文");
  // A "%" without two hexadecimal digits stays, as does a cut-off one at the end.
  EXPECT_EQ(UrlDecode("100%zz%4", true), "100%zz%4");
  // UTF-8 text ends at the first zero character.
  EXPECT_EQ(UrlDecode("ab%00cd", true), "ab");
}

TEST(TextBetweenTest, WalksEveryOccurrenceWithOnePosition) {
  const std::string page = "<p><B>一</b> and <b>二</B></p>";
  std::int64_t position = 1;
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "一");
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "二");
  const std::int64_t after = position;
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "");
  EXPECT_EQ(position, after);  // nothing found: the position stays
}

TEST(TextBetweenTest, MarkersOptionsAndReverse) {
  struct Case {
    std::string name;
    std::string source;
    std::string start;
    std::string end;
    std::int64_t position;
    BetweenOptions options;
    std::string expected;
    std::int64_t position_after;
  };
  const std::vector<Case> cases = {
      {"empty start means the start", "标题：甲|乙", "", "|", 0, {}, "标题：甲", 15},
      {"empty end means the end", "a=甲乙", "=", "", 1, {}, "甲乙", 14},
      {"skip left and trim right",
       "[[甲乙丙]]",
       "[",
       "]",
       1,
       {.skip_left = 1, .trim_right = 1},
       "甲乙",
       7},
      {"too much trimmed gives nothing", "<a>x</a>", "<a>", "</a>", 1, {.trim_right = 5}, "", 9},
      {"quote markers",
       "<div class=\"hd\">你好</div>",
       "<div class=''hd''>",
       "</div>",
       1,
       {.quote_markers = true},
       "你好",
       25},
      {"missing end marker", "<b>x", "<b>", "</b>", 1, {}, "", 1},
      {"reverse from the end finds the last",
       "<b>1</b><b>2</b>",
       "<b>",
       "</b>",
       0,
       {.reverse = true},
       "2",
       9},
      {"reverse from a position", "<b>1</b><b>2</b>", "<b>", "</b>", 8, {.reverse = true}, "1", 1},
      // Counts as large as a settings box can hold.
      {"a trim below any length runs to the end",
       "[甲乙]",
       "[",
       "]",
       1,
       {.trim_right = std::numeric_limits<std::int64_t>::min()},
       "甲乙]",
       5},
      {"a skip beyond any length gives nothing",
       "[甲乙]",
       "[",
       "]",
       1,
       {.skip_left = std::numeric_limits<std::int64_t>::max(), .trim_right = -1},
       "",
       5},
      {"a trim beyond any length gives nothing",
       "[甲乙]",
       "[",
       "]",
       1,
       {.trim_right = std::numeric_limits<std::int64_t>::max()},
       "",
       5},
  };
  for (const Case& c : cases) {
    std::int64_t position = c.position;
    EXPECT_EQ(TextBetween(c.source, c.start, c.end, position, c.options), c.expected) << c.name;
    EXPECT_EQ(position, c.position_after) << c.name;
  }
}

}  // namespace
}  // namespace brenvo

// Bracketing element names must give exactly what one search and replace with the names as
// alternatives gives ("(" + names + ")(?!】)" replaced by "【$1】", case ignored), with the
// names taken literally; random names and texts full of brackets, cases and pattern
// characters check it against the regex service.

#include "composition/name_bracketing.h"

#include <gtest/gtest.h>

#include "core/random.h"
#include "core/utf8.h"
#include "regex/escape.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

std::string ByOneReplace(std::string_view text, const std::vector<std::string>& names) {
  std::string alternatives;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!alternatives.empty()) alternatives += "|";
    alternatives += EscapeLiteral(name);
  }
  if (alternatives.empty()) return std::string(text);
  RegexObject regex;
  regex.Create("(" + alternatives + ")(?!】)");
  EXPECT_TRUE(regex.PatternValid()) << regex.ErrorMessage();
  return regex.Replace(text, "【$1】");
}

TEST(NameBracketingTest, FollowsTheRuleOfOneSearchAndReplace) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string expected;
  };
  const Case kCases[] = {
      {"the longer name first", "今天天气", {"天气", "天"}, "今【天】【天气】"},
      {"the shorter name first wins", "今天天气", {"天", "天气"}, "今【天】【天】气"},
      {"bracketed names stay", "【天气】很好", {"天气"}, "【天气】很好"},
      {"a name followed by 】 gives way to the next", "天气】", {"天气", "天"}, "【天】气】"},
      {"case ignored, the text's case kept", "Abc aBC", {"abc"}, "【Abc】 【aBC】"},
      // As the regex service ignores case: the Kelvin sign and the long s stay apart from k
      // and s, while other letters beyond ASCII meet their other case.
      {"Kelvin sign and long s stay apart", "\u212Ay\u017F ÉTÉ", {"ky", "S", "été"},
       "\u212Ay\u017F 【ÉTÉ】"},
      {"pattern characters are literal", "a.b axb (x) x* $1", {"a.b", "(x)", "x*", "$1"},
       "【a.b】 axb 【(x)】 【x*】 【$1】"},
      {"a bar in a name is no alternative", "a|b a b", {"a|b"}, "【a|b】 a b"},
      {"empty names are left out", "今天", {"", "天", ""}, "今【天】"},
      {"no names change nothing", "今天", {}, "今天"},
      {"across line ends", "天\r\n气天", {"天\r\n气", "气"}, "【天\r\n气】天"},
      {"invalid bytes match nothing", "a\xFF" "b ab", {"a\xFF" "b", "ab"}, "a\xFF" "b 【ab】"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BracketElementNames(c.text, c.names), c.expected) << c.what;
    // The regex service takes no pattern with invalid bytes.
    if (IsValidUtf8(c.text)) {
      EXPECT_EQ(ByOneReplace(c.text, c.names), c.expected) << c.what;
    }
  }
}

TEST(NameBracketingTest, BracketingTwiceChangesNothingTheSecondTime) {
  // (Names inside other names are another matter: the rule brackets 天 inside 【今天天】.)
  const std::vector<std::string> names = {"天气", "很好", "好"};
  const std::string once = BracketElementNames("今天天气很好，天天好天气", names);
  EXPECT_EQ(once, "今天【天气】【很好】，天天【好】【天气】");
  EXPECT_EQ(BracketElementNames(once, names), once);
}

TEST(NameBracketingTest, SaysHowManyItMadeAndWhetherItHasNames) {
  const ElementNameMatcher none({"", ""});
  EXPECT_TRUE(none.empty());
  std::size_t made = 7;
  EXPECT_EQ(none.Bracket("天天", &made), "天天");
  EXPECT_EQ(made, 0u);

  const ElementNameMatcher matcher({"天"});
  EXPECT_FALSE(matcher.empty());
  EXPECT_EQ(matcher.Bracket("天【天】天", &made), "【天】【天】【天】");
  EXPECT_EQ(made, 2u);
}

TEST(NameBracketingTest, HoldsMoreNamesThanOnePatternCan) {
  // 40,000 names of 3 characters make an alternation of over 500 KB.
  std::vector<std::string> names;
  for (char32_t a = 0x4E00; names.size() < 40000; ++a) {
    std::string name;
    AppendUtf8(name, a);
    name += "之";
    AppendUtf8(name, a + 1);
    names.push_back(name);
  }
  const std::string text = "甲" + names[0] + "乙" + names[39999] + names[20000];
  EXPECT_EQ(BracketElementNames(text, names),
            "甲【" + names[0] + "】乙【" + names[39999] + "】【" + names[20000] + "】");
}

TEST(NameBracketingTest, EqualsOneSearchAndReplaceOnRandomNamesAndTexts) {
  // Few distinct characters, so that names overlap, nest and repeat; the folding pairs and
  // pattern characters among them.
  static const char* const kPieces[] = {
      "天", "气", "今", "a", "A", "b", "B", "k", "K", "\u212A", "s", "S", "\u017F", "σ",
      "Σ",  "ς",  "ß",  "ẞ", "Ａ", "ａ", "】", "【", ".",  "*",  "(", ")", "|",  "\\",
      "$",  "?",  "[",  "\r\n"};
  constexpr std::uint64_t kPieceCount = std::size(kPieces);
  Random random(20240611);
  auto text_of = [&](std::uint64_t max_pieces) {
    std::string text;
    const std::uint64_t count = 1 + random.Below(max_pieces);
    for (std::uint64_t i = 0; i < count; ++i) text += kPieces[random.Below(kPieceCount)];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> names;
    const std::uint64_t name_count = random.Below(8);
    for (std::uint64_t i = 0; i < name_count; ++i) names.push_back(text_of(3));
    if (random.Below(10) == 0) names.push_back("");
    const std::string text = text_of(40);
    ASSERT_EQ(BracketElementNames(text, names), ByOneReplace(text, names))
        << "round " << round << ", text " << text;
  }
}

}  // namespace
}  // namespace brenvo

#include "regex/escape.h"

#include <gtest/gtest.h>

#include "regex/regex_object.h"

namespace brenvo {
namespace {

TEST(Escape, EachFunctionEscapesItsOwnSet) {
  const std::string_view all = R"(\^$+.{}[]=()?*|"-/中)";
  EXPECT_EQ(EscapeLiteral(all), R"(\\\^\$\+\.\{\}\[\]\=\(\)\?\*\|\"-/中)");
  EXPECT_EQ(EscapeLiteralAlternatives(all), R"(\\\^\$\+\.\{\}\[\]\=\(\)\?\*|\"-/中)");
  EXPECT_EQ(EscapeWildcard(all), R"(\\\^\$\+\.\{\}\[\]\=\(\).?.*|\"-/中)");
  EXPECT_EQ(WildcardToPattern(all), R"(\\\^\$\+\.\{\}\[\]=()?.*|"-/中)");
}

TEST(Escape, ExamplesOfTheRegexService) {
  EXPECT_EQ(EscapeLiteral(R"(a.b*c|d\e)"), R"(a\.b\*c\|d\\e)");
  EXPECT_EQ(EscapeLiteralAlternatives(R"(a.b*c|d\e)"), R"(a\.b\*c|d\\e)");
  EXPECT_EQ(EscapeWildcard("*.txt"), R"(.*\.txt)");
  EXPECT_EQ(WildcardToPattern("a?b*"), "a?b.*");
  EXPECT_EQ(EscapeLiteral(""), "");
}

TEST(Escape, EscapedTextMatchesItselfLiterally) {
  const std::string_view texts[] = {R"(a.b*c|d\e)", R"($1 (x) [y] {2} ^z? "q" =)", "中。文"};
  for (std::string_view text : texts) {
    RegexObject regex;
    regex.Create(EscapeLiteral(text), false);
    EXPECT_TRUE(regex.PatternValid()) << text;
    EXPECT_TRUE(regex.MatchesWhole(text)) << text;
    regex.Create(EscapeLiteralAlternatives(text), false);
    EXPECT_TRUE(regex.PatternValid()) << text;
  }
  RegexObject regex;
  regex.Create(EscapeLiteralAlternatives("a.b|c"), false);
  EXPECT_EQ(regex.Execute("axb a.b c"), 2);
}

}  // namespace
}  // namespace brenvo

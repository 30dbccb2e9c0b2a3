/*
 * Table-driven checks of RegexObject::Replace with ECMAScript-style replacement tokens, running
 * each pattern once to replace every match and once to replace only the first, plus checks that
 * ReplaceDroppingNul strips NUL characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "regex/regex_object.h"

namespace brenvo {
namespace {

// One row; the two expected results are for replacing all matches and for replacing only the
// first.
struct ReplaceCase {
  std::string_view pattern;
  std::string_view subject;
  std::string_view replacement;
  std::string_view global_result;
  std::string_view first_only_result;
};

// Empty matches count: "x*" on "abc" matches empty at offsets 0, 1, 2 and 3, giving "-a-b-c-",
// while first-only inserts only the leading "-".
TEST(Replace, EcmaScriptReplacementSyntax) {
  const ReplaceCase cases[] = {
      {R"((\d))", "a1b2", "【$1】", "a【1】b【2】", "a【1】b2"},
      {"b", "abcb", "[$`|$&|$']", "a[a|b|cb]c[abc|b|]", "a[a|b|cb]cb"},
      {"b", "abc", "$$", "a$c", "a$c"},
      {"b", "abc", "$$1", "a$1c", "a$1c"},
      // One group: $10 is group 1 then "0"; $2 names no group and stays as written.
      {"(b)", "abc", "$10|$2|$0|$01", "ab0|$2|$0|bc", "ab0|$2|$0|bc"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10$1", "ja", "ja"},
      {"(x)?b", "ab", "[$1]", "a[]", "a[]"},  // a group that took no part is empty
      {"b", "abc", "$x$", "a$x$c", "a$x$c"},
      {"b", "abc", "$<n>", "a$<n>c", "a$<n>c"},
      {"x*", "abc", "-", "-a-b-c-", "-abc"},
      {R"([\u4e00-\u9fa5])", "a中文b", "*", "a**b", "a*文b"},
      {"z", "abc", "$&", "abc", "abc"},       // no match: unchanged
      {"^", "a\nb", ">", ">a\n>b", ">a\nb"},  // multiline by default
  };
  for (const ReplaceCase& c : cases) {
    RegexObject regex;
    regex.Create(c.pattern);
    EXPECT_EQ(regex.Replace(c.subject, c.replacement), c.global_result)
        << c.pattern << " / " << c.replacement;
    // The same object is recreated with these flags, which every row expects to replace only the
    // first match.
    regex.Create(c.pattern, true, true, false);
    EXPECT_EQ(regex.Replace(c.subject, c.replacement), c.first_only_result)
        << c.pattern << " / " << c.replacement << " (first only)";
  }
}

TEST(Replace, DroppingNulRemovesEveryNul) {
  RegexObject regex;
  regex.Create(",");
  const std::string nul(1, '\0');
  // Both the NUL already in the subject and the NUL inserted are dropped, while plain Replace
  // keeps the inserted one.
  EXPECT_EQ(regex.ReplaceDroppingNul("a,b" + nul + "c", nul), "abc");
  EXPECT_EQ(regex.Replace("a,b", nul), "a" + nul + "b");
  EXPECT_EQ(regex.ReplaceDroppingNul("甲,乙", "。"), "甲。乙");
}

}  // namespace
}  // namespace brenvo

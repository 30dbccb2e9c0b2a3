// Where PCRE2's own meaning would leak through, the service follows ECMAScript 3: repeated
// groups, back-references, empty classes, ignore-case, patterns past PCRE2's limits and syntax
// that ECMAScript refuses. The expected values are what Node.js's RegExp gives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stop_flag.h"
#include "core/utf8.h"
#include "regex/canonicalize.h"
#include "regex/ecmascript_matcher.h"
#include "regex/ecmascript_pattern.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

using ::testing::ElementsAre;

struct SemanticsCase {
  std::string_view pattern;
  std::string_view flags;  // i and m; matching is always global
  std::string_view subject;
  std::vector<std::string> matches;
  std::string_view replacement;
  std::string_view replaced;
};

std::vector<std::string> MatchTexts(RegexObject& regex, std::string_view subject) {
  std::vector<std::string> texts;
  const int n = regex.Execute(subject);
  for (int i = 1; i <= n; ++i) texts.push_back(regex.MatchText(i));
  return texts;
}

// The matches of the own matcher alone, whichever path the service takes for the pattern.
std::vector<std::string> OwnMatchTexts(std::string_view pattern, bool ignore_case, bool multiline,
                                       std::string_view subject) {
  const ParsedPattern parsed = ParseEcmaScriptPattern(pattern);
  EcmaScriptMatcher matcher(parsed.tree, ignore_case, multiline, 1'000'000, 1 << 20);
  std::vector<std::size_t> ovector(2 * (matcher.GroupCount() + 1));
  std::vector<std::string> texts;
  std::size_t from = 0;
  while (from <= subject.size() && matcher.Find(subject, from, subject.size(), ovector.data()) ==
                                       EcmaScriptMatcher::Result::kMatch) {
    texts.emplace_back(subject.substr(ovector[0], ovector[1] - ovector[0]));
    from = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    while (from < subject.size() && (static_cast<unsigned char>(subject[from]) & 0xC0) == 0x80) {
      ++from;
    }
  }
  return texts;
}

void ExpectSemantics(const std::vector<SemanticsCase>& cases) {
  for (const SemanticsCase& c : cases) {
    RegexObject regex;
    const bool ignore_case = c.flags.find('i') != std::string_view::npos;
    const bool multiline = c.flags.find('m') != std::string_view::npos;
    regex.Create(c.pattern, ignore_case, multiline, true);
    ASSERT_TRUE(regex.PatternValid()) << c.pattern << ": " << regex.ErrorMessage();
    EXPECT_EQ(MatchTexts(regex, c.subject), c.matches) << c.pattern << " on " << c.subject;
    EXPECT_EQ(OwnMatchTexts(c.pattern, ignore_case, multiline, c.subject), c.matches)
        << c.pattern << " on " << c.subject << " (own matcher)";
    EXPECT_EQ(regex.Replace(c.subject, c.replacement), c.replaced)
        << c.pattern << " on " << c.subject << " with " << c.replacement;
  }
}

TEST(EcmaScriptSemantics, RepeatedGroupsRefuseEmptyIterationsPastTheMinimum) {
  ExpectSemantics({
      {R"((\d*|,)*)", "", "12,34", {"12,34", ""}, "[$1]", "[34][]"},
      {R"((\w*\s*)*)", "", "hello world", {"hello world", ""}, "$1", "world"},
      {R"((a*)*b)", "", "aab", {"aab"}, "[$1]", "[aa]"},
      {R"((a?)*?b)", "", "ab", {"ab"}, "[$1]", "[a]"},
      {R"((?:a{0,2}|b)*c)", "", "aabc", {"aabc"}, "<$&>", "<aabc>"},
      {R"((?:)*x)", "", "x", {"x"}, "<$&>", "<x>"},
      {R"((?=a)*a)", "", "a", {"a"}, "<$&>", "<a>"},
      {R"((?!a)+b)", "", "b", {"b"}, "<$&>", "<b>"},
  });
}

TEST(EcmaScriptSemantics, RepeatedGroupsResetTheirGroupsAtEachIteration) {
  ExpectSemantics({
      {R"((?:(\d+)年|(\d+)月)+)", "", "2024年5月", {"2024年5月"}, "[$1|$2]", "[|5]"},
      {R"((?:a|(b))*\1c)", "", "abac", {"abac"}, "<$&>", "<abac>"},
      {R"((?:(a)|b)+)", "", "ab", {"ab"}, "[$1]", "[]"},
      {R"((z)((a+)?(b+)?(c))*)",
       "",
       "zaacbbbcac",
       {"zaacbbbcac"},
       "[$1|$2|$3|$4|$5]",
       "[z|ac|a||c]"},
      {R"((\2a|(b))+)", "", "bab", {"bab"}, "[$1|$2]", "[b|b]"},
  });
}

TEST(EcmaScriptSemantics, BackReferencesAndLookahead) {
  ExpectSemantics({
      {R"((\d)?x\1+)", "", "x 1x11", {"x", "1x11"}, "<$&>", "<x> <1x11>"},
      {R"((a)?\1+)", "", "x", {"", ""}, "[$&]", "[]x[]"},
      {R"((?=(a+))a*b\1)", "", "baaabac", {"aba"}, "[$1]", "baa[a]c"},
      {R"((.*?)a(?!(a+)b\2c)\2(.*))", "", "baaabaac", {"baaabaac"}, "[$1|$2|$3]", "[ba||abaac]"},
      {R"((a|ab)(c|bcd)(d*))", "", "abcd", {"abcd"}, "[$1|$2|$3]", "[a|bcd|]"},
  });
}

TEST(EcmaScriptSemantics, AtomsRepeatedNoTimeMatchEmptyAndLeaveTheirGroupsUnset) {
  // An anchor or a look-ahead inside such an atom must not keep a match from starting.
  ExpectSemantics({
      {"(?:a|^){0}b", "", "xb", {"b"}, "[$&]", "x[b]"},
      {"(?:a|^){0}b", "", "b", {"b"}, "[$&]", "[b]"},
      {"(?:(?=a)|x){0}b", "", "xb ab", {"b", "b"}, "[$&]", "x[b] a[b]"},
      {"x(?:a|$){0}", "", "axbx", {"x", "x"}, "[$&]", "a[x]b[x]"},
      {R"((?:\b|a){0}b)", "", "ab b", {"b", "b"}, "[$&]", "a[b] [b]"},
      {"^(?:a|^){0}b", "m", "a\nb\nab", {"b"}, "[$&]", "a\n[b]\nab"},
      {"(?:A|^){0}B", "i", "xb", {"b"}, "[$&]", "x[b]"},
      {"(?:a|^){0}?b", "", "xb", {"b"}, "[$&]", "x[b]"},
      {"(?:a|^){0,0}b", "", "xb", {"b"}, "[$&]", "x[b]"},
      {"(?:a|^){0}", "", "xy", {"", "", ""}, "[$&]", "[]x[]y[]"},
      {"(?:甲|^){0}乙", "", "丙乙", {"乙"}, "[$&]", "丙[乙]"},
      {R"((a|^){0}b\1)", "", "xb", {"b"}, "[$1]", "x[]"},
      {R"((a){0}(b)\1\2)", "", "abb", {"bb"}, "[$1|$2]", "a[|b]"},
      {R"((?:(a)|b)(?:c(a)){0}\2)", "", "ab", {"a", "b"}, "[$1|$2]", "[a|][|]"},
  });
}

TEST(EcmaScriptSemantics, LongAlternationsKeepTheOrderOfTheirAlternatives) {
  // From eight alternatives on, the own matcher tries only those that can begin with the
  // character at hand, still in the pattern's order.
  ExpectSemantics({
      {R"((ab|a|abc|b|c|d|e|f|g|h)(?!c))",
       "",
       "abc abd ef",
       {"a", "c", "ab", "d", "e", "f"},
       "[$1]",
       "[a]b[c] [ab][d] [e][f]"},
      {"(?:Ka|kb|K|s|S|é|x|y|z)+", "i", "kAKBÉſsZ", {"kAKBÉ", "sZ"}, "[$&]", "[kAKBÉ]ſ[sZ]"},
      {"(?:a|b|c|d|e|f|g|h|)x", "", "x ax", {"x", "ax"}, "[$&]", "[x] [ax]"},
      {R"((?:a|b|c|d|e|f|g|(h))+\1)", "", "abchh", {"abchh"}, "[$1]", "[h]"},
      {R"((?:[ab]c|[bc]d|e|f|g|h|i|\d)+)", "", "bcbd1x", {"bcbd1"}, "[$&]", "[bcbd1]x"},
  });
}

TEST(EcmaScriptSemantics, RepeatedEmptyClassMatchesEmpty) {
  ExpectSemantics({
      {"a[]*b", "", "ab", {"ab"}, "<$&>", "<ab>"},
      {"a[]?b[]+", "", "ab", {}, "<$&>", "ab"},
      {R"(a[^\s\S]{0,3}b)", "", "ab", {"ab"}, "<$&>", "<ab>"},
  });
}

TEST(EcmaScriptSemantics, IgnoreCaseCanonicalizes) {
  ExpectSemantics({
      {"s", "i", "ſSs", {"S", "s"}, "<$&>", "ſ<S><s>"},
      {"k", "i", "\u212AkK", {"k", "K"}, "<$&>", "\u212A<k><K>"},
      {R"([\u00c0-\u024f]+)", "i", "Café señor", {"é", "ñ"}, "<$&>", "Caf<é> se<ñ>or"},
      {"[^a]", "i", "Aſb", {"ſ", "b"}, "<$&>", "A<ſ><b>"},
      {R"(\u017f)", "i", "sSſ", {"ſ"}, "<$&>", "sS<ſ>"},
      {"ß", "i", "ßẞ", {"ß"}, "<$&>", "<ß>ẞ"},
      {"[a-z]+", "i", "Straße", {"Stra", "e"}, "<$&>", "<Stra>ß<e>"},
      {R"(\u03c9)", "i", "\u03a9\u2126", {"\u03a9"}, "<$&>", "<\u03a9>\u2126"},
      {R"((.)\1)", "i", "sſ sS", {"sS"}, "<$&>", "sſ <sS>"},
      {"Élan|SK", "i", "élan sk ſK", {"élan", "sk"}, "<$&>", "<élan> <sk> ſK"},
  });
}

TEST(Canonicalize, UpperCaseOfOneCharacterNeverIntoAscii) {
  EXPECT_EQ(Canonicalize(U'a'), U'A');
  EXPECT_EQ(Canonicalize(U'é'), U'É');
  EXPECT_EQ(Canonicalize(U'ſ'), U'ſ');            // upper case S is ASCII
  EXPECT_EQ(Canonicalize(U'\u212A'), U'\u212A');  // Kelvin sign is upper case already
  EXPECT_EQ(Canonicalize(U'ß'), U'ß');            // upper case SS is two characters
  EXPECT_EQ(Canonicalize(U'µ'), U'\u039C');
  EXPECT_EQ(Canonicalize(U'中'), U'中');
  EXPECT_EQ(Canonicalize(U'\U00010428'), U'\U00010428');  // outside the BMP: as it is

  CharSet s = CaseClosure(CharSet::Of('s', 's'));
  EXPECT_EQ(s, [] {
    CharSet set = CharSet::Of('S', 'S');
    set.Add('s');
    return set;
  }());
  const CharSet micro = CaseClosure(CharSet::Of(0xB5, 0xB5));
  EXPECT_TRUE(micro.Contains(0x39C));
  EXPECT_TRUE(micro.Contains(0x3BC));
  EXPECT_FALSE(micro.Contains('M'));
}

TEST(EcmaScriptSemantics, PatternsBeyondPcre2sLimitsRun) {
  std::string long_literal;
  for (int i = 0; i < 20000; ++i) AppendUtf8(long_literal, static_cast<char32_t>(0x4E00 + i % 500));
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += '(';
  nested += "a";
  for (int i = 0; i < 300; ++i) nested += ')';

  RegexObject regex;
  regex.Create(R"(\d{1,99999})", false, false, true);
  EXPECT_TRUE(regex.PatternValid()) << regex.ErrorMessage();
  EXPECT_THAT(MatchTexts(regex, "ab123c" + std::string(100000, '7')),
              ElementsAre("123", std::string(99999, '7'), "7"));

  regex.Create(R"(([a-z]+\s){1,1000})", false, false, true);
  EXPECT_TRUE(regex.PatternValid()) << regex.ErrorMessage();
  ASSERT_EQ(regex.Execute("ab cd ef!"), 1);
  EXPECT_EQ(regex.MatchText(1), "ab cd ");
  EXPECT_EQ(regex.SubmatchText(1, 1), "cd ");

  regex.Create(long_literal, true, true, true);
  EXPECT_TRUE(regex.PatternValid()) << regex.ErrorMessage();
  EXPECT_EQ(regex.Execute("前" + long_literal + long_literal.substr(3)), 1);
  EXPECT_EQ(regex.Matches()[0].first_index, 1u);

  regex.Create(nested, true, true, true);
  EXPECT_TRUE(regex.PatternValid()) << regex.ErrorMessage();
  EXPECT_EQ(regex.GroupCount(), 300);
  ASSERT_EQ(regex.Execute("bab"), 1);
  EXPECT_EQ(regex.SubmatchText(1, 300), "a");
}

TEST(EcmaScriptSemantics, OwnMatcherKeepsTheServicesBehaviour) {
  // Patterns that run on the own matcher: UTF-16 offsets, invalid UTF-8 as a barrier,
  // multiline anchors at every line terminator, global off, the backtracking bound.
  RegexObject regex;
  regex.Create(R"((?:(中)|文)+)", false, true, true);
  ASSERT_EQ(regex.Execute("😀中文x中"), 2);
  EXPECT_EQ(regex.Matches()[0].first_index, 2u);
  EXPECT_EQ(regex.Matches()[0].length, 2u);
  EXPECT_EQ(regex.SubmatchText(1, 1), "");
  EXPECT_EQ(regex.SubmatchText(2, 1), "中");

  regex.Create(R"((?:a|b)*)", false, true, true);
  EXPECT_THAT(MatchTexts(regex,
                         "ab\xFF"
                         "ba"),
              ElementsAre("ab", "", "ba", ""));

  regex.Create(R"(^(?:\w|-)*$)", false, true, true);
  EXPECT_THAT(MatchTexts(regex, "a-b\r\nc\u2028d"), ElementsAre("a-b", "", "c", "d"));
  regex.Create(R"(^(?:\w|-)*$)", false, false, true);
  EXPECT_THAT(MatchTexts(regex, "a-b\r\nc"), ElementsAre());

  regex.Create(R"((\d)\1*)", true, true, false);
  EXPECT_EQ(regex.Execute("a11b22"), 1);
  EXPECT_EQ(regex.MatchText(1), "11");

  const std::string runaway = "ab " + std::string(1 << 16, 'a') + "c";
  regex.Create("(a*)*b", false, true, true);
  EXPECT_EQ(regex.Execute(runaway), 1);
  EXPECT_TRUE(regex.LimitReached());
  EXPECT_EQ(regex.MatchText(1), "ab");
  EXPECT_EQ(regex.Execute("aab"), 1);
  EXPECT_FALSE(regex.LimitReached());

  StopFlag stop;
  regex.SetStopFlag(&stop);
  stop.Set();
  EXPECT_EQ(regex.Execute("aab"), 0);
  stop.Clear();
  EXPECT_EQ(regex.Execute("aab ab"), 2);
}

TEST(EcmaScriptSemantics, PathChoice) {
  // The patterns PCRE2 reads as ECMAScript stay on PCRE2; the own matcher takes the rest.
  struct Case {
    std::string_view pattern;
    bool ignore_case;
    bool own;
  };
  const Case cases[] = {
      {R"(【([^【】]+)】)", true, false},
      {R"((?:ab)+|(\d+)?x)", true, false},
      {R"((a)\1)", false, false},
      {R"((a)\1)", true, true},                      // back-reference under ignore-case
      {R"((?:a|b*)+)", false, true},                 // a repeated group that can match empty
      {R"((?:(a)|b){2})", false, true},              // groups inside a repeated group
      {R"((?:(a)|b)?)", false, false},               // ... that repeats at most once
      {R"((a+|(b))+)", false, true},                 // ... where an iteration can leave one unset
      {R"((a+)+b)", false, false},                   // ... that every iteration sets
      {R"((?:(a)(?=(b))c|(a)(d)+)+)", false, true},  // no group is set by both branches
      {R"((?:(a|b)(?=(c))c)+)", false, false},       // every branch sets both
      {R"((?:(\w)|-\1)+)", false, true},             // ... or refer back to one before it is set
      {R"((a)\1{2})", false, true},                  // a repeated back-reference
      {R"((?=a){2})", false, true},                  // a repeated look-ahead
      {"a[]*", false, true},                         // a repeated empty class
      {"a[]", false, false},
      {"(?:a|^){0}b", false, false},  // an atom repeated no time: left out of PCRE2's source
      {"(a|^){0}b", false, true},     // ... unless its groups must keep their numbers
  };
  for (const Case& c : cases) {
    const ParsedPattern parsed = ParseEcmaScriptPattern(c.pattern);
    ASSERT_FALSE(parsed.error) << c.pattern;
    EXPECT_EQ(NeedsOwnMatcher(parsed.tree, c.ignore_case), c.own) << c.pattern;
  }
}

}  // namespace
}  // namespace brenvo

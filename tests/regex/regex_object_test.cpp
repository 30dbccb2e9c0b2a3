#include "regex/regex_object.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/stop_flag.h"
#include "core/utf8.h"
#include "regex/pattern_errors.h"

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Flags {
  bool ignore_case = false;
  bool multiline = false;
};

std::vector<std::string> MatchTexts(RegexObject& regex, std::string_view subject) {
  std::vector<std::string> texts;
  const int n = regex.Execute(subject);
  for (int i = 1; i <= n; ++i) texts.push_back(regex.MatchText(i));
  return texts;
}

std::vector<std::string> AllMatches(std::string_view pattern, std::string_view subject,
                                    Flags flags = {}) {
  RegexObject regex;
  regex.Create(pattern, flags.ignore_case, flags.multiline, true);
  EXPECT_TRUE(regex.PatternValid()) << pattern << ": " << regex.ErrorMessage();
  return MatchTexts(regex, subject);
}

struct MatchCase {
  std::string_view pattern;
  std::string_view subject;
  std::vector<std::string> matches;
  Flags flags = {};
};

void ExpectCases(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    EXPECT_EQ(AllMatches(c.pattern, c.subject, c.flags), c.matches)
        << "pattern " << c.pattern << " on " << c.subject;
  }
}

TEST(EcmaScriptSyntax, EscapesOfCharacters) {
  ExpectCases({
      {R"([\u4e00-\u9fa5]+)", "abc中文def汉字", {"中文", "汉字"}},
      {R"(\u4e2d)", "中国", {"中"}},
      {R"([\u0041-\u0043]+)", "xABCD", {"ABC"}},
      {R"(\u12)", "u12", {"u12"}},  // too few digits: the letter itself
      {R"(\x41\x2e)", "A.A,", {"A."}},
      {R"(\x4g)", "x4g", {"x4g"}},
      {R"(a\11b)", "a\tb", {"a\tb"}},  // octal escape for TAB
      {R"(\101)", "A", {"A"}},
      {R"(\0)", std::string_view("a\0b", 3), {std::string(1, '\0')}},
      {R"(\cJ)", "a\nb", {"\n"}},
      {R"(\c1)", "\\c1", {"\\c1"}},      // no control letter: a literal backslash
      {R"(\v)", "\n\x0B\f", {"\x0B"}},   // VT only, not any vertical space
      {R"([\b])", "a\bb", {"\b"}},       // backspace inside a class
      {R"(\uD83D\uDE00)", "x😀", {"😀"}},  // a surrogate pair is one character
      {R"(\uD83D)", "x😀", {}},           // a lone half matches nothing
      {R"([\uD800-\uDFFF])", "x😀", {}},
  });
}

TEST(EcmaScriptSyntax, LettersPcreWouldReadAsItsOwnEscapesAreLiteral) {
  ExpectCases({
      {R"(\a\e\h\H\K\N\R\X\G\A\Z\z)", "aehHKNRXGAZz", {"aehHKNRXGAZz"}},
      {R"(\Q.\E)", "Q.E", {"Q.E"}},
      {R"(\p{L})", "中p{L}", {"p{L}"}},
      {R"(\g1\k\o\C\V)", "g1koCV", {"g1koCV"}},
      {R"(a\Kb)", "ab aKb", {"aKb"}},
      {R"([\h\p])", "hp x", {"h", "p"}},
  });
}

TEST(EcmaScriptSyntax, CharacterClasses) {
  ExpectCases({
      {"[　 ]+", "甲　 乙", {"　 "}},  // full-width space in a class
      {"[^，。]+", "甲，乙。", {"甲", "乙"}},
      {R"([[:alpha:]])", "a] :]", {"a]", ":]"}},  // no POSIX classes in ECMAScript
      {R"([\d-z]+)", "5-z m", {"5-z"}},           // hyphen next to \d is literal
      {R"([--/]+)", "-./,", {"-./"}},
      {R"(a[]b)", "ab a]b", {}},       // [] matches nothing
      {R"(a[^]b)", "a\nb", {"a\nb"}},  // [^] matches anything
      {R"([\]\\]+)", "x]\\y", {"]\\"}},
      {R"([.$^|]+)", "a.$^|b", {".$^|"}},
  });
}

TEST(EcmaScriptSyntax, ClassEscapesAreEcmaScripts) {
  const std::string spaces = "\t\n\x0B\f\r \u00A0\u1680\u2003\u2028\u2029\u202F\u3000\uFEFF";
  ExpectCases({
      {R"(\s+)", "a" + spaces + "b", {spaces}},
      {R"([\s]+)", "a" + spaces + "b", {spaces}},
      {R"(\S+)", "a" + spaces + "中😀", {"a", "中😀"}},
      {R"([\S]+)", "a" + spaces + "中😀", {"a", "中😀"}},
      {R"([^\s]+)", "a" + spaces + "b", {"a", "b"}},
      {R"(\s)", "\u200B\u0085", {}},       // neither is ECMAScript white space
      {R"(\d+)", "12３４5", {"12", "5"}},  // ASCII digits only
      {R"(\w+)", "ab中c_1", {"ab", "c_1"}},
      {R"(\D+)", "12中文é3", {"中文é"}},
      {R"(\W+)", "ab，中文 cd", {"，中文 "}},
      {R"(\bis\b)", "this is", {"is"}},
      {R"(\B中)", "a中", {}},  // 中 is no word character
      {R"(.+)", "ab\r\ncd\u2028ef\u2029g\x0Bh", {"ab", "cd", "ef", "g\x0Bh"}},
      {R"([.])", "a.", {"."}},
  });
}

TEST(EcmaScriptSyntax, QuantifiersGroupsAndLookahead) {
  ExpectCases({
      {"<.+?>", "<a><b>", {"<a>", "<b>"}},
      {"<.+>", "<a><b>", {"<a><b>"}},
      {R"(<[\s\S]+?>)", "<a\nb><c>", {"<a\nb>", "<c>"}},
      {R"(a{2})", "aaaaa", {"aa", "aa"}},
      {R"(a{2,}?)", "aaaaa", {"aa", "aa"}},
      {R"(a{1,2})", "aaa", {"aa", "a"}},
      {R"(x{,2})", "x{,2}", {"x{,2}"}},  // not a quantifier: literal
      {R"(\d+(?=元))", "12元 34角", {"12"}},
      {R"(【(?!】))", "【】【a】", {"【"}},
      {R"(a(?!b))", "ab ac", {"a"}},
      {R"((?:ab)+)", "ababa", {"abab"}},
      {"cat|dog", "dog cat", {"dog", "cat"}},
  });
}

TEST(EcmaScriptSyntax, BackReferences) {
  ExpectCases({
      {R"((\w)\1)", "hello", {"ll"}},
      {R"(([a-c])x\1)", "axa bxc", {"axa"}},
      {R"((a)|\1b)", "b", {"b"}},        // unset group: matches empty
      {R"(\1(a))", "a", {"a"}},          // forward reference: empty
      {R"((a)\12)", "a\n a2", {"a\n"}},  // \12 with one group is octal LF
      {R"(\8)", "8", {"8"}},
      {R"((a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\10)", "abcdefghijj", {"abcdefghijj"}},
  });
}

TEST(EcmaScriptSyntax, AnchorsWithAndWithoutMultiline) {
  const std::string crlf = "ab\r\ncd\r\n";
  ExpectCases({
      {R"(^\w+$)", crlf, {}},
      {R"(^\w+$)", crlf, {"ab", "cd"}, {.multiline = true}},
      {R"(^\w+)", crlf, {"ab"}},
      {R"(\w+$)", "ab\ncd\n", {}},  // $ is the very end only
      {R"(\w+$)", "ab\ncd", {"cd"}},
      {R"(^.)", "a\u2028b\u2029c", {"a", "b", "c"}, {.multiline = true}},
      {R"(^b)", "ab", {}, {.multiline = true}},
  });
}

TEST(EcmaScriptSyntax, MultilineAnchorsStopAtEachLineTerminator) {
  // ECMAScript line terminators are single characters: between CR and LF a line starts
  // and ends.
  RegexObject regex;
  regex.Create("^", false, true, true);
  ASSERT_EQ(regex.Execute("a\r\nb"), 3);
  EXPECT_EQ(regex.Matches()[0].first_index, 0u);
  EXPECT_EQ(regex.Matches()[1].first_index, 2u);
  EXPECT_EQ(regex.Matches()[2].first_index, 3u);
  regex.Create("$", false, true, true);
  ASSERT_EQ(regex.Execute("a\r\nb"), 3);
  EXPECT_EQ(regex.Matches()[0].first_index, 1u);
  EXPECT_EQ(regex.Matches()[1].first_index, 2u);
  EXPECT_EQ(regex.Matches()[2].first_index, 4u);
}

TEST(EcmaScriptSyntax, IgnoreCase) {
  ExpectCases({
      {"abc", "ABC abc", {"ABC", "abc"}, {.ignore_case = true}},
      {"abc", "ABC abc", {"abc"}},
      {"[a-c]+", "AbC", {"AbC"}, {.ignore_case = true}},
      {"é", "É", {"É"}, {.ignore_case = true}},
      {R"((a)\1)", "aA", {"aA"}, {.ignore_case = true}},
  });
}

TEST(GlobalMatching, EmptyMatchesMoveOnByOneCharacter) {
  ExpectCases({
      {"x*", "abc", {"", "", "", ""}},
      {"a*", "baaac", {"", "aaa", "", ""}},
      {"x*", "中😀", {"", "", ""}},
      {"", "", {""}},
  });
}

TEST(GlobalMatching, GlobalOffGivesAtMostOneMatch) {
  RegexObject regex;
  regex.Create(R"(\d)", true, true, false);
  EXPECT_EQ(regex.Execute("a1b2c3"), 1);
  EXPECT_EQ(regex.MatchText(1), "1");
  EXPECT_EQ(regex.Execute("abc"), 0);
}

TEST(MatchList, OffsetsAreUtf16CodeUnits) {
  RegexObject regex;
  regex.Create(R"([ab]|😀\w)", false, false, true);
  const std::string subject = "😀-a中😀b";
  ASSERT_EQ(regex.Execute(subject), 2);
  const auto& m = regex.Matches();
  EXPECT_EQ(m[0].first_index, 3u);  // 😀 counts two
  EXPECT_EQ(m[0].length, 1u);
  EXPECT_EQ(m[0].byte_offset, 5u);
  EXPECT_EQ(m[1].first_index, 5u);
  EXPECT_EQ(m[1].length, 3u);  // 😀b
  EXPECT_EQ(m[1].byte_offset, 9u);
  EXPECT_EQ(m[1].byte_length, 5u);
}

TEST(MatchList, OffsetsAgreeWithUtf16LengthOverLongStretches) {
  // Matches close together, then stretches of every length up to several kilobytes between
  // them, of one- to four-byte characters.
  std::string close;
  for (int i = 0; i < 200; ++i) {
    close += (i % 7 == 0) ? "x😀中文\r\nabc" : "一二三😀😀。 ";
  }
  std::string far;
  const std::string_view filler[] = {"a", "é", "中", "😀", "b\r\n", "文字"};
  for (std::size_t gap = 0; gap < 9000; gap += 1 + gap / 3) {
    for (std::size_t n = 0; n < gap; ++n) far += filler[(n * 7 + gap) % 6];
    far += "x😀中";
  }
  for (const std::string& subject : {close, far}) {
    RegexObject regex;
    regex.Create("x|😀中");
    ASSERT_GT(regex.Execute(subject), 20);
    for (const RegexMatch& m : regex.Matches()) {
      EXPECT_EQ(m.first_index, Utf16Length(std::string_view(subject).substr(0, m.byte_offset)));
      EXPECT_EQ(m.length,
                Utf16Length(std::string_view(subject).substr(m.byte_offset, m.byte_length)));
    }
  }
}

TEST(MatchList, GroupsAndIndices) {
  RegexObject regex;
  regex.Create(R"(【([^【】]+)】(x)?)");
  ASSERT_EQ(regex.Execute("甲【名字】乙【b c】x"), 2);
  EXPECT_EQ(regex.SubmatchCount(), 2);
  EXPECT_EQ(regex.MatchText(1), "【名字】");
  EXPECT_EQ(regex.SubmatchText(1, 1), "名字");
  EXPECT_EQ(regex.SubmatchText(1, 2), "");  // took no part
  EXPECT_FALSE(regex.Matches()[0].groups[1].matched);
  EXPECT_EQ(regex.SubmatchText(2, 1), "b c");
  EXPECT_EQ(regex.SubmatchText(2, 2), "x");
  // Out-of-range indices give empty texts rather than undefined behaviour.
  EXPECT_EQ(regex.MatchText(0), "");
  EXPECT_EQ(regex.MatchText(3), "");
  EXPECT_EQ(regex.SubmatchText(1, 3), "");
}

TEST(MatchList, TextsOutliveTheSubject) {
  RegexObject regex;
  regex.Create(R"(\d+)");
  {
    std::string subject = "a12b345";
    regex.Execute(subject);
    subject.assign(subject.size(), '#');
  }
  EXPECT_EQ(regex.MatchText(2), "345");
}

TEST(MatchList, ReplaceLeavesTheExecuteListAlone) {
  RegexObject regex;
  regex.Create(R"(\d)");
  regex.Execute("1 2 3");
  regex.Replace("9", "x");
  EXPECT_EQ(regex.MatchCount(), 3);
  EXPECT_EQ(regex.MatchText(3), "3");
}

TEST(MatchList, InvalidUtf8SubjectIsSearchedSafely) {
  RegexObject regex;
  regex.Create("a.");
  EXPECT_THAT(MatchTexts(regex,
                         "\xFF"
                         "ab\xC3"
                         "a\xE4\xB8\xAD"
                         "x"),
              ElementsAre("ab", "a中"));
}

TEST(MatchList, BigSubjectsValidOrNotAreSearchedAlike) {
  // Big valid texts may run other code than texts with invalid bytes; both must find the
  // same, and an invalid byte stays a barrier no match crosses.
  std::string valid;
  for (int i = 0; i < 3000; ++i) valid += "中文Ab，";
  std::string invalid = valid;
  invalid.insert(11 * 1000 + 3, "\xFF");  // between the two characters of the 1001st run
  RegexObject regex;
  regex.Create(R"(([\u4e00-\u9fa5]+)(a)?)");
  for (const std::string* subject : {&valid, &invalid}) {
    const bool broken = subject == &invalid;
    std::vector<std::string> runs;
    const int count =
        regex.ForEachMatch(*subject, [&](const MatchView& m) { runs.emplace_back(m.groups[0]); });
    EXPECT_EQ(count, broken ? 3001 : 3000);
    ASSERT_EQ(regex.Execute(*subject), broken ? 3001 : 3000);
    EXPECT_EQ(regex.MatchText(1), "中文A");  // the flags of Create still hold
    EXPECT_EQ(regex.Matches()[1].first_index, 5u);
    EXPECT_EQ(runs[1000], broken ? "中" : "中文");
    EXPECT_EQ(runs.back(), "中文");
  }
  // The backtracking bound holds on big valid texts as well.
  regex.Create(R"((\w+)+[!?])");
  EXPECT_EQ(regex.Execute(std::string(8192, 'a')), 0);
  EXPECT_TRUE(regex.LimitReached());
}

TEST(Create, DefaultsAndUnchangedPatterns) {
  RegexObject regex;
  // A new object holds the empty pattern, which matches the empty text everywhere.
  EXPECT_EQ(regex.Execute("ab"), 3);
  EXPECT_EQ(regex.PatternText(), "");

  // Omitted flags: case-insensitive, multiline, global.
  EXPECT_TRUE(regex.Create("^b"));
  EXPECT_EQ(regex.Execute("a\nB\nb"), 2);

  // An empty pattern keeps the one before, with the new flags.
  EXPECT_TRUE(regex.Create("", false, true, true));
  EXPECT_EQ(regex.PatternText(), "^b");
  EXPECT_EQ(regex.Execute("a\nB\nb"), 1);

  EXPECT_TRUE(regex.Create("x", false, false, false));
  EXPECT_EQ(regex.Execute("xx"), 1);
}

TEST(Create, SubmatchCountIsZeroWithoutMatch) {
  RegexObject regex;
  regex.Create("(a)(b)");
  EXPECT_EQ(regex.Execute("ab"), 1);
  EXPECT_EQ(regex.SubmatchCount(), 2);
  EXPECT_EQ(regex.Execute("xy"), 0);
  EXPECT_EQ(regex.SubmatchCount(), 0);
}

TEST(InvalidPattern, RareErrorsKeepPcre2sText) {
  EXPECT_EQ(ChinesePatternError(PCRE2_ERROR_MISSING_SQUARE_BRACKET), "缺少右方括号 ]");
  EXPECT_EQ(ChinesePatternError(PCRE2_ERROR_VERB_UNKNOWN), std::nullopt);
  EXPECT_EQ(PatternErrorText(PCRE2_ERROR_VERB_UNKNOWN, "(*VERB) not recognized"),
            "(*VERB) not recognized");
  RegexObject regex;
  regex.Create("a\xFF");  // only a pattern that is not UTF-8 still reaches PCRE2 invalid
  EXPECT_FALSE(regex.PatternValid());
  EXPECT_NE(regex.ErrorMessage().find("UTF-8 error"), std::string::npos) << regex.ErrorMessage();
}

TEST(InvalidPattern, FindsNothingAndTellsWhere) {
  struct Case {
    std::string_view pattern;
    std::size_t offset;  // in characters
    std::string_view message;
  };
  // Users read why in Chinese; rare errors keep PCRE2's own text.
  const Case cases[] = {
      {"(abc", 4, "缺少右括号 )"},
      {"中文(", 3, "缺少右括号 )"},
      {"*a", 0, "限定符前面没有可重复的内容"},
      {"[a", 2, "缺少右方括号 ]"},
      {"a)", 1, "多余的右括号 )，前面没有与之对应的左括号"},
      {R"(。.\s[)", 5, "缺少右方括号 ]"},  // the translation of . and \s does not shift it
      {"[z-a]", 1, "方括号中的范围顺序颠倒，起始字符大于结束字符"},
      {"a{3,1}", 5, "{} 中的次数顺序颠倒，最少次数大于最多次数"},
      {"\\", 1, "表达式以单独的反斜杠 \\ 结尾"},
      // Not ECMAScript 3: later ECMAScript and PCRE2's own syntax.
      {"x(?<n>a)", 1, "不支持命名分组 (?<名字>…)，请使用普通分组 (…)"},
      {"(?<=a+)b", 0, "不支持后行断言 (?<= 和 (?<!"},
      {"(?<!a)b", 0, "不支持后行断言 (?<= 和 (?<!"},
      {"^*a", 1, "限定符前面没有可重复的内容"},
      {"a*+", 2, "限定符前面没有可重复的内容"},
      {"a{2}{3}", 4, "限定符前面没有可重复的内容"},
      {"a???", 3, "限定符前面没有可重复的内容"},
      {R"(\b+)", 2, "限定符前面没有可重复的内容"},
      {"(*ACCEPT)", 1, "限定符前面没有可重复的内容"},
      {"{2}", 0, "限定符前面没有可重复的内容"},
      {"(?i)a", 0, "(? 后面的字符无效"},
      {"(?#x)a", 0, "(? 后面的字符无效"},
      {"a(?>a)", 1, "(? 后面的字符无效"},
      {"(?|a)", 0, "(? 后面的字符无效"},
      {"(?P<n>a)", 0, "(? 后面的字符无效"},
      {"(a)(?1)", 3, "(? 后面的字符无效"},
  };
  for (const Case& c : cases) {
    RegexObject regex;
    regex.Create("b");
    EXPECT_TRUE(regex.Create(c.pattern));
    EXPECT_FALSE(regex.PatternValid()) << c.pattern;
    EXPECT_EQ(regex.ErrorMessage(), c.message) << c.pattern;
    EXPECT_EQ(regex.ErrorOffset(), c.offset) << c.pattern << ": " << regex.ErrorMessage();
    EXPECT_EQ(regex.Execute("ab(abc)"), 0) << c.pattern;  // not the earlier pattern either
    EXPECT_EQ(regex.SubmatchCount(), 0);
    EXPECT_EQ(regex.Replace("ab(abc)", "x"), "ab(abc)") << c.pattern;
    EXPECT_FALSE(regex.MatchesWhole("ab"));
    // A valid pattern afterwards works again.
    regex.Create("b");
    EXPECT_TRUE(regex.PatternValid());
    EXPECT_EQ(regex.ErrorMessage(), "");
    EXPECT_EQ(regex.Execute("abc"), 1);
  }
  // Nesting deep enough to exhaust a stack is refused; what users write (hundreds) is not.
  RegexObject deep;
  deep.Create(std::string(5000, '(') + std::string(5000, ')'));
  EXPECT_FALSE(deep.PatternValid());
  EXPECT_EQ(deep.ErrorMessage(), "括号嵌套太深");
}

TEST(InvalidPattern, NotUtf8) {
  RegexObject regex;
  regex.Create(
      "a\xFF"
      "b");
  EXPECT_FALSE(regex.PatternValid());
  EXPECT_EQ(regex.ErrorOffset(), 1u);
  EXPECT_EQ(regex.Execute("a\xFF"
                          "b"),
            0);
}

TEST(BacktrackingBound, RunawayPatternStopsPromptlyKeepingEarlierMatches) {
  const std::string subject = "ab " + std::string(1 << 20, 'a') + "cb";
  RegexObject regex;
  regex.Create("(a+)+b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(regex.Execute(subject), 1);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(regex.LimitReached());
  EXPECT_EQ(regex.MatchText(1), "ab");
  // Generous: the point is "not exponential", not a speed figure.
  EXPECT_LT(elapsed, std::chrono::seconds(10));

  EXPECT_EQ(regex.Replace(subject, "x").substr(0, 4), "x aa");
  EXPECT_TRUE(regex.LimitReached());

  EXPECT_EQ(regex.Execute("aab"), 1);
  EXPECT_FALSE(regex.LimitReached());
}

TEST(BacktrackingBound, HoldsInSumOverTheStartPositionsOfASearch) {
  // On the suite's own matcher (a repeated group that can match the empty text), every start
  // in a run of twenty letters stays below the bound of one attempt, but one run costs more
  // than that bound in all, and every further run as much again.
  std::string subject;
  for (int run = 0; run < 4; ++run) subject += std::string(20, 'a') + "!";
  RegexObject regex;
  regex.Create(R"((a*)+")", false);
  EXPECT_EQ(regex.Execute(subject), 0);
  EXPECT_TRUE(regex.LimitReached());
  EXPECT_EQ(regex.Execute(std::string(20, 'a') + "\""), 1);
  EXPECT_FALSE(regex.LimitReached());
}

// A line of the numbers 1, 2, 3 ... separated by commas, of about `bytes` bytes.
std::string NumberLine(std::size_t bytes) {
  std::string line;
  for (int i = 1; line.size() < bytes; ++i) line += std::to_string(i) + ",";
  return line;
}

TEST(SearchBound, WorkOfEveryKindCountsOnBothEngines) {
  // Patterns that do work at every start position without many backtracking points, on
  // PCRE2 and on the own matcher: characters compared by back-references, characters run
  // over again from every start. Each search ends at the bound (today's behaviour: no
  // message, LimitReached, the matches found before it stand). Honest searches of the same
  // size stay below it.
  const std::string numbers = NumberLine(100 * 1024);
  const std::string letters(100 * 1024, 'a');
  const std::string megabyte(1 << 20, 'a');
  const std::string letters_b = letters + "b";
  struct Case {
    std::string_view pattern;
    bool ignore_case;  // a back-reference ignoring case runs on the own matcher
    const std::string* subject;
    bool limit;
  };
  const Case cases[] = {
      {R"((.+)\1)", false, &numbers, true},
      {R"((.+)\1)", true, &numbers, true},
      {R"((?=(a+))\1*b)", false, &megabyte, true},
      {R"((?:[a-z]|(-))+\d)", false, &letters, true},
      {R"((\d+),\1)", false, &numbers, false},
      {R"((\d+),\1)", true, &numbers, false},
      {R"((?:(\d+)|,)+)", false, &numbers, false},
      {R"((a)\1*)", false, &letters, false},
      // On PCRE2 without back-references: bounded by the processor time.
      {R"((?:a|c)(?:a|c)*b\d)", false, &letters_b, true},
  };
  for (const Case& c : cases) {
    RegexObject regex;
    regex.Create(c.pattern, c.ignore_case);
    regex.Execute(*c.subject);
    EXPECT_EQ(regex.LimitReached(), c.limit) << c.pattern;
  }
  // The matches found before the bound stand: the first squares of the numbers line.
  RegexObject regex;
  regex.Create(R"((.+)\1)", false);
  const std::string subject = "1,1,2" + numbers;
  ASSERT_GE(regex.Execute(subject), 1);
  EXPECT_TRUE(regex.LimitReached());
  EXPECT_EQ(regex.MatchText(1), "1,1,");
}

TEST(SearchBound, StopFlagEndsASearchInsideOneLongAttempt) {
  // Each of these searches would run to its bound; the flag set meanwhile ends it first.
  const std::string letters(1 << 20, 'a');
  const std::string letters_b = letters + "b";
  const std::string numbers = NumberLine(1 << 20);
  const std::pair<std::string_view, const std::string*> cases[] = {
      {R"((?:[a-z]|(-))+\d)", &letters},
      {R"((.+)\1)", &numbers},
      {R"((?:a|c)(?:a|c)*b\d)", &letters_b}};
  for (const auto& [pattern, subject] : cases) {
    StopFlag stop;
    RegexObject regex;
    regex.SetStopFlag(&stop);
    regex.Create(pattern, false);
    std::thread setter([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      stop.Set();
    });
    regex.Execute(*subject);
    setter.join();
    EXPECT_FALSE(regex.LimitReached()) << pattern;
  }
}

TEST(BacktrackingBound, LongHonestMatchesAreNotCutOff) {
  // One match over a whole megabyte, through an alternation that needs a deep JIT stack.
  const std::string subject(1 << 20, 'a');
  RegexObject regex;
  regex.Create(R"((?:.|\n)*)");
  EXPECT_EQ(regex.Execute(subject), 2);
  EXPECT_FALSE(regex.LimitReached());
  EXPECT_EQ(regex.Matches()[0].byte_length, subject.size());
}

TEST(StopFlag, BigTextsAreSearchedAcrossScanWindows) {
  // A search that finds nothing goes on in windows of a megabyte. Matches at the last start
  // of a window and at the first start of the next one are both found.
  constexpr std::size_t kMiB = 1 << 20;
  std::string subject(3 * kMiB, 'x');
  subject.replace(kMiB, 5, "abcde");          // last start of the first window
  subject.replace(2 * kMiB + 6, 5, "abcde");  // first start after the next window
  subject += "abcde";
  StopFlag stop;  // windows are used only when a run can be stopped
  RegexObject regex;
  regex.SetStopFlag(&stop);
  regex.Create("abcde");
  ASSERT_EQ(regex.Execute(subject), 3);
  EXPECT_EQ(regex.Matches()[0].byte_offset, kMiB);
  EXPECT_EQ(regex.Matches()[1].byte_offset, 2 * kMiB + 6);
  EXPECT_EQ(regex.Matches()[2].byte_offset, 3 * kMiB);

  // A run that ends inside a window (one match wanted) leaves nothing behind for later runs,
  // with the flag or without it.
  regex.Create("abcde", true, true, false);
  EXPECT_EQ(regex.Execute(subject), 1);
  regex.Create("abcde");
  EXPECT_EQ(regex.Execute(subject.substr(kMiB / 2)), 3);
  EXPECT_EQ(regex.Matches()[0].byte_offset, kMiB / 2);
  regex.Create("abcde", true, true, false);
  EXPECT_EQ(regex.Execute(subject), 1);
  regex.SetStopFlag(nullptr);
  regex.Create("abcde");
  EXPECT_EQ(regex.Execute(subject), 3);
}

TEST(StopFlag, SetFlagEndsTheSearch) {
  StopFlag stop;
  RegexObject regex;
  regex.SetStopFlag(&stop);
  regex.Create("a");
  stop.Set();
  EXPECT_EQ(regex.Execute("aaa"), 0);
  EXPECT_FALSE(regex.LimitReached());
  stop.Clear();
  EXPECT_EQ(regex.Execute("aaa"), 3);
}

TEST(MatchesWhole, WholeOrPartial) {
  RegexObject regex;
  regex.Create("b");
  EXPECT_FALSE(regex.MatchesWhole("abc"));
  EXPECT_TRUE(regex.MatchesWhole("abc", true));
  EXPECT_TRUE(regex.MatchesWhole("abc"));  // the partial flag is remembered
  EXPECT_FALSE(regex.MatchesWhole("xyz"));
  EXPECT_FALSE(regex.MatchesWhole("abc", false));
  regex.Create("a+");
  EXPECT_TRUE(regex.MatchesWhole("aA"));  // ignore case by default
  EXPECT_FALSE(regex.MatchesWhole("aab"));
}

TEST(WildcardMatch, FileNameFilters) {
  struct Case {
    std::string_view pattern;
    bool ignore_case;
    bool partial;
    std::string_view subject;
    bool is_regex;
    bool expected;
  };
  const Case cases[] = {
      {"*.txt", true, false, "文章.TXT", false, true},
      {"*.txt", false, false, "文章.TXT", false, false},
      {"*.txt", true, false, "a.txt.bak", false, false},
      {"*.txt", true, true, "a.txt.bak", false, true},
      {"a+b.txt", true, false, "a+b.txt", false, true},  // + and . are literal
      {"a?c", true, false, "c", false, true},            // ? stays a regex quantifier
      {"*.txt", true, false, "", false, true},           // an empty subject always passes
      {R"(\d+\.htm)", true, false, "12.htm", true, true},
      {R"(\d+\.htm)", true, false, "12.htm", false, false},
      {"(", true, false, "(", true, false},  // invalid: no match
  };
  for (const Case& c : cases) {
    RegexObject regex;
    EXPECT_EQ(regex.WildcardMatch(c.pattern, c.ignore_case, c.partial, c.subject, c.is_regex),
              c.expected)
        << c.pattern << " on " << c.subject;
  }
}

// One match as both forms can tell it: offset, text and the groups (unset for a group that
// took no part).
struct SeenMatch {
  std::size_t byte_offset;
  std::string text;
  std::vector<std::optional<std::string>> groups;
  bool operator==(const SeenMatch&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SeenMatch& m) {
  os << m.byte_offset << ":" << m.text;
  for (const auto& g : m.groups) os << "|" << (g ? *g : "(unset)");
  return os;
}

TEST(ForEachMatch, FindsWhatExecuteFinds) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    bool global = true;
    bool multiline = true;
  };
  const Case cases[] = {
      {R"(【([^【】]+)】(x)?)", "甲【名字】乙【b c】x"},  // a group that took no part
      {R"((a)|(b))", "ab"},
      {"x*", "中😀a"},  // empty matches step a character
      {"", ""},
      {R"(\d)", "a1b2c3", false},
      {"^\\w+$", "ab\r\ncd\nef"},
      {"^\\w+$", "ab\ncd", true, false},
      {"a.",
       "\xFF"
       "ab\xC3"
       "a\xE4\xB8\xAD"
       "x"},  // invalid UTF-8
      {"[\\u4e00-\\u9fa5]{2,}", "中文，字。汉字 abc 测试文本"},
      {"q", "no such letter"},
      {"(", "(("},  // invalid pattern
  };
  for (const Case& c : cases) {
    RegexObject regex;
    regex.Create(c.pattern, true, c.multiline, c.global);
    std::vector<SeenMatch> lean;
    const int count = regex.ForEachMatch(c.subject, [&](const MatchView& m) {
      // The views point into the subject itself.
      EXPECT_EQ(m.text.data(), c.subject.data() + m.byte_offset);
      SeenMatch seen{m.byte_offset, std::string(m.text), {}};
      for (std::string_view g : m.groups) {
        seen.groups.push_back(g.data() == nullptr ? std::nullopt : std::optional<std::string>(g));
      }
      lean.push_back(seen);
    });
    EXPECT_EQ(count, static_cast<int>(lean.size()));

    std::vector<SeenMatch> listed;
    regex.Execute(c.subject);
    for (const RegexMatch& m : regex.Matches()) {
      auto text = [&](std::size_t offset, std::size_t length) {
        return std::string(c.subject.substr(offset, length));
      };
      SeenMatch seen{m.byte_offset, text(m.byte_offset, m.byte_length), {}};
      for (const RegexMatch::Group& g : m.groups) {
        seen.groups.push_back(g.matched ? std::optional(text(g.byte_offset, g.byte_length))
                                        : std::nullopt);
      }
      listed.push_back(seen);
    }
    EXPECT_EQ(lean, listed) << "pattern " << c.pattern << " on " << c.subject;
  }
}

TEST(ForEachMatch, LeavesTheExecuteListAlone) {
  RegexObject regex;
  regex.Create(R"(\d)");
  regex.Execute("1 2 3");
  EXPECT_EQ(regex.ForEachMatch("9", [](const MatchView&) {}), 1);
  EXPECT_EQ(regex.MatchCount(), 3);
  EXPECT_EQ(regex.MatchText(3), "3");
}

TEST(ForEachMatch, StopFlagAndBacktrackingBoundAsForExecute) {
  StopFlag stop;
  RegexObject regex;
  regex.SetStopFlag(&stop);
  regex.Create("a");
  int calls = 0;
  stop.Set();
  EXPECT_EQ(regex.ForEachMatch("aaa", [&](const MatchView&) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
  stop.Clear();
  // Setting the flag during the run ends it after the current match.
  EXPECT_EQ(regex.ForEachMatch("aaa", [&](const MatchView&) { stop.Set(); }), 1);
  regex.SetStopFlag(nullptr);

  regex.Create("(a+)+b");
  std::vector<std::string> found;
  const std::string subject = "ab " + std::string(1 << 20, 'a') + "cb";
  EXPECT_EQ(regex.ForEachMatch(subject, [&](const MatchView& m) { found.emplace_back(m.text); }),
            1);
  EXPECT_TRUE(regex.LimitReached());
  EXPECT_THAT(found, ElementsAre("ab"));
}

TEST(GroupCount, CountsCapturingGroupsOfThePattern) {
  const std::pair<std::string_view, int> cases[] = {
      {"(a)(b)?", 2}, {"(?:a)b", 0}, {"(?=(x))x", 1}, {R"(\((a)\))", 1}, {"(", 0}, {"[(]", 0},
  };
  for (const auto& [pattern, groups] : cases) {
    RegexObject regex;
    regex.Create(pattern);
    EXPECT_EQ(regex.GroupCount(), groups) << pattern;
  }
  // A new object holds the empty pattern.
  RegexObject fresh;
  EXPECT_EQ(fresh.GroupCount(), 0);
}

}  // namespace
}  // namespace brenvo

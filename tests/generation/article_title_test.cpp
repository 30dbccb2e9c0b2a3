/*
 * Tests the article-title helpers and the title deriver with their outcomes fixed in advance. For
 * helpers that draw from a seeded Random, most tests call them many times and compare the set of
 * results with the set of allowed ones, so the tests do not depend on any one draw.
 * TitleDeriver::Derive takes the article by reference and may change it, either by removing the
 * first line or by inserting decorated phrases. For that reason each derive case checks both the
 * returned title and the article left behind.
 */
#include "generation/article_title.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "generation/elapsed.h"
#include "core/utf8.h"

namespace brenvo {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;

// Builds text longer than the title limits; for example, Repeat("长", 300) gives 300 characters,
// which is more than the 212-character cut.
std::string Repeat(std::string_view piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// A negative count drops that many characters from the right, so "你好世界" with -1 gives the first 3.
// A count of -4 or lower gives "", and a count past the end gives the whole text. CR LF counts as
// one character, so 2 characters of "a\r\nb" end after the LF.
TEST(LeftCharsTest, CountsCharactersWithCrLfAsOne) {
  struct Case {
    std::string text;
    std::int64_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"你好世界", 2, "你好"},    {"你好世界", 0, ""},       {"你好世界", 9, "你好世界"},
      {"你好世界", -1, "你好世"}, {"你好世界", -4, ""},      {"你好世界", -9, ""},
      {"a\r\nb", 2, "a\r\n"},     {"a\r\nbc", -1, "a\r\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftChars(c.text, c.n), c.expected) << c.text << " " << c.n;
  }
}

TEST(FileNameSafeTest, ReplacesWhatWindowsRefusesAndDropsBreaks) {
  EXPECT_EQ(FileNameSafe("a/b:c?"), "a／b：c？");
  EXPECT_EQ(FileNameSafe("\\*|<>"), "＼＊｜＜＞");
  EXPECT_EQ(FileNameSafe("\"x\"\r\ny\tz\rw\n"), "xyzw");
}

// With "ab" the only insertion points are after a and after b. In "a\r\nb" there is no point
// between CR and LF, so 200 draws show exactly those outcomes.
TEST(InsertAtRandomPositionsTest, NeverBeforeTheFirstCharacterNorInsideCrLf) {
  Random random(1);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(InsertAtRandomPositions("ab", "X", 1, random));
  EXPECT_EQ(seen, (std::set<std::string>{"aXb", "abX"}));

  seen.clear();
  for (int i = 0; i < 200; ++i) seen.insert(InsertAtRandomPositions("a\r\nb", "X", 1, random));
  EXPECT_EQ(seen, (std::set<std::string>{"aX\r\nb", "a\r\nXb", "a\r\nbX"}));

  // Distinct positions while the count allows, repeats once it exceeds the length.
  EXPECT_EQ(InsertAtRandomPositions("你好", "X", 2, random), "你X好X");
  // A count of 5 is more than the 2 positions in "你好", so positions repeat: 2 original characters
  // plus 5 inserted gives 7.
  EXPECT_EQ(CharCount(InsertAtRandomPositions("你好", "X", 5, random)), 7u);
  // Empty text has no position after a first character, so nothing is inserted.
  EXPECT_EQ(InsertAtRandomPositions("", "X", 3, random), "");
}

TEST(PickSentenceTest, SplitsAtTheDefaultSeparators) {
  Random random(2);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(PickSentence("你好，世界。再见", "", 0, "", random));
  EXPECT_EQ(seen, (std::set<std::string>{"你好", "世界", "再见"}));

  seen.clear();
  // The ASCII full stop is also a default separator, so a decimal number splits into its two
  // digits.
  for (int i = 0; i < 100; ++i) seen.insert(PickSentence("3.5", "", 0, "", random));
  EXPECT_EQ(seen, (std::set<std::string>{"3", "5"}));

  // Markup, blank lines and the blanks around lines go first; lone CR and LF break too.
  seen.clear();
  for (int i = 0; i < 100; ++i) {
    // After the markup is removed, the blank line is dropped and the spaces around 甲乙 are trimmed.
    // The CR LF, the lone LF and the lone CR each end a sentence.
    seen.insert(PickSentence("<p>  甲乙 </p>\r\n   \r\n丙丁\n戊己\r庚辛", "", 0, "", random));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"甲乙", "丙丁", "戊己", "庚辛"}));
}

TEST(PickSentenceTest, TakesTheFirstQualifyingSentenceElseAnyAtRandom) {
  Random random(3);
  for (int i = 0; i < 50; ++i) {
    // 短句 has 2 characters and is below the minimum of 5, so the 8-character second sentence is the
    // first that qualifies. It is chosen on all 50 draws, not at random.
    EXPECT_EQ(PickSentence("短句，这是很长的一句话，又短", "", 5, "", random), "这是很长的一句话");
    // The fourth argument is matched by the only sentence containing 丁, which is picked every
    // time.
    EXPECT_EQ(PickSentence("甲乙，丙丁，戊己", "", 0, "丁", random), "丙丁");
  }
  // Minimum 5 with only sentences of 3 characters: one of them anyway.
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(PickSentence("一二三，四五六", "", 5, "", random));
  EXPECT_EQ(seen, (std::set<std::string>{"一二三", "四五六"}));
  EXPECT_EQ(PickSentence("", "", 0, "", random), "");
  // Own separators.
  EXPECT_THAT(PickSentence("a-b+c", "+", 0, "", random), AnyOf(Eq("a-b"), Eq("c")));
}

// Expected result of one derive case. A title of nullopt means Derive rejects the article.
// article_after is what the article holds after Derive returns.
struct TitleCase {
  std::string name;
  TitleSettings settings;
  std::string article;
  std::optional<std::string> title;  // nothing: skipped
  std::string article_after;
};

TitleSettings FirstLine() { return TitleSettings{}; }

TEST(DeriveTitleTest, RulesInOrder) {
  const std::string long_line = Repeat("长", 300);
  std::vector<TitleCase> cases;
  {
    TitleSettings s;
    s.remove_first_line = true;
    // Removing the first line also removes its CR LF. For an article with one line, the article is
    // left empty.
    cases.push_back({"first line removed", s, "第一行\r\n第二行", "第一行", "第二行"});
    cases.push_back({"one line removed", s, "只有一行", "只有一行", ""});
  }
  cases.push_back({"first line kept", FirstLine(), "第一行\n第二行", "第一行", "第一行\n第二行"});
  cases.push_back(
      {"markup and entities go", FirstLine(), "<b>标&nbsp;题</b>", "标题", "<b>标&nbsp;题</b>"});
  cases.push_back({"file name safe", FirstLine(), "a/b:c?", "a／b：c？", "a/b:c?"});
  cases.push_back({"spaces trimmed", FirstLine(), "　 标题 　", "标题", "　 标题 　"});
  {
    TitleSettings s;
    s.clean_symbols = true;
    cases.push_back({"symbols cleaned", s, "a/b:c?", "abc", "a/b:c?"});
    cases.push_back(
        {"symbols cleaned keep stops", s, "《标题》v1.5！", "标题v1.5", "《标题》v1.5！"});
  }
  // With default settings a 300-character line becomes a 212-character title.
  cases.push_back({"cut to 212", FirstLine(), long_line, Repeat("长", 212), long_line});
  {
    TitleSettings s;
    s.check_too_long = true;
    s.too_long_chars = 200;
    s.keep_chars = 100;
    // 300 characters is more than too_long_chars (200), so the title keeps its left 100
    // characters. With skip_too_long set instead, the article is rejected. Exactly 200 characters
    // is not too long.
    cases.push_back({"kept left 100", s, long_line, Repeat("长", 100), long_line});
    s.skip_too_long = true;
    cases.push_back({"too long skipped", s, long_line, std::nullopt, long_line});
    cases.push_back({"not too long", s, Repeat("长", 200), Repeat("长", 200), Repeat("长", 200)});
  }
  {
    TitleSettings s;
    s.check_minimum = true;
    s.minimum_chars = 5;
    // The minimum is inclusive: 4 characters are rejected and 5 pass. A minimum of 0 turns the
    // check off, so an empty article still gives an empty title.
    cases.push_back({"too short skipped", s, "四个字呀", std::nullopt, "四个字呀"});
    cases.push_back({"long enough", s, "五个字的呀", "五个字的呀", "五个字的呀"});
    s.minimum_chars = 0;
    cases.push_back({"minimum 0 is off", s, "", "", ""});
  }
  {
    TitleSettings s;
    s.random_length = true;
    s.random_length_min = 3;
    s.random_length_max = 3;
    cases.push_back({"random length", s, "一二三四五", "一二三", "一二三四五"});
  }
  {
    TitleSettings s;
    s.side_phrases = true;
    s.left_phrases = "【";
    s.right_phrases = "】";
    cases.push_back({"both sides", s, "x", "【x】", "x"});
  }
  for (const TitleCase& c : cases) {
    // The Random is reseeded for each case, so the random-length case gives the same draw whatever
    // cases come before it.
    Random random(4);
    TitleDeriver deriver(c.settings, random);
    std::string article = c.article;
    EXPECT_EQ(deriver.Derive(article), c.title) << c.name;
    EXPECT_EQ(article, c.article_after) << c.name;
  }
}

TEST(DeriveTitleTest, OneSideOnlyGivesEitherSide) {
  TitleSettings s;
  s.side_phrases = true;
  s.one_side_only = true;
  s.left_phrases = "【";
  s.right_phrases = "】";
  Random random(5);
  TitleDeriver deriver(s, random);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string article = "x";
    seen.insert(*deriver.Derive(article));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"【x", "x】"}));
}

TEST(DeriveTitleTest, PhrasesGoRoundOnceEachBeforeRepeating) {
  TitleSettings s;
  s.side_phrases = true;
  // Phrases are split at CR LF. Three derives use each of the three phrases once before any
  // repeats.
  s.left_phrases = "甲\r\n乙\r\n丙";
  Random random(6);
  TitleDeriver deriver(s, random);
  std::multiset<std::string> first_round;
  for (int i = 0; i < 3; ++i) {
    std::string article = "x";
    first_round.insert(*deriver.Derive(article));
  }
  EXPECT_EQ(first_round, (std::multiset<std::string>{"甲x", "乙x", "丙x"}));
}

TEST(DeriveTitleTest, PositionPhraseGoesIntoTitleAndDecoratedIntoArticle) {
  struct Case {
    std::string decoration;
    std::string inserted;
  };
  // A decoration with ? has the phrase put in place of the ?. A decoration without ? has the
  // phrase put after it, as in #好.
  for (const Case& c : {Case{"【?】", "【好】"}, Case{"#", "#好"}, Case{"<b>?</b>", "<b>好</b>"}}) {
    TitleSettings s;
    s.insert_at_position = true;
    s.position_phrases = "好";
    s.insert_into_article = true;
    s.decoration = c.decoration;
    s.article_insertions_min = 2;
    s.article_insertions_max = 2;
    Random random(7);
    TitleDeriver deriver(s, random);
    std::string article = "标题\r\n正文";
    const auto title = deriver.Derive(article);
    ASSERT_TRUE(title);
    EXPECT_THAT(*title, AnyOf(Eq("标好题"), Eq("标题好"))) << c.decoration;
    std::string without = article;
    std::size_t found = 0;
    // Counts and erases every decorated insertion. With the minimum and maximum both 2 there must
    // be exactly two, and removing them must restore the original article.
    for (std::size_t at; (at = without.find(c.inserted)) != std::string::npos; ++found) {
      without.erase(at, c.inserted.size());
    }
    EXPECT_EQ(found, 2u) << article;
    EXPECT_EQ(without, "标题\r\n正文");
  }
}

TEST(DeriveTitleTest, RandomSentenceSkipsMarkupAndHonoursTheMinimum) {
  TitleSettings s;
  s.source = TitleSource::kRandomSentence;
  s.check_minimum = true;
  s.minimum_chars = 4;
  Random random(8);
  TitleDeriver deriver(s, random);
  for (int i = 0; i < 30; ++i) {
    std::string article = "<p>短。</p>这一句够长了。&amp;好";
    // 短 has 1 character, below the minimum of 4, and markup does not count as a sentence. So the
    // one 6-character sentence is picked on all 30 draws.
    EXPECT_EQ(deriver.Derive(article), "这一句够长了");
  }
}

TEST(FormatElapsedTest, LargestUnitTwoDecimals) {
  struct Case {
    std::int64_t ms;
    std::string text;
  };
  // The largest whole unit is used, with up to two decimals and trailing zeros dropped: 1234 ms
  // gives 1.23 秒 and 2500 ms gives 2.5 秒. 45 days reading as 1.5 月 means a 30-day month, and 540
  // days reading as 1.5 年 means a 360-day year.
  const Case cases[] = {
      {0, "0 毫秒"},
      {12, "12 毫秒"},
      {999, "999 毫秒"},
      {1000, "1 秒"},
      {2500, "2.5 秒"},
      {1234, "1.23 秒"},
      {90000, "1.5 分"},
      {3600000, "1 时"},
      {86400000LL * 3, "3 天"},
      {86400000LL * 45, "1.5 月"},
      {86400000LL * 30 * 18, "1.5 年"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElapsed(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace brenvo

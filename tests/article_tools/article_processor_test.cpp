/*
 * Tests the article processor's text operations with fixed seeds so random choices repeat: word
 * insertion, sentence shuffling, turning titles into file names, and ArticleProcessor. An
 * ArticleProcessor is built once from ProcessorSettings by Prepare and then edits a title and body
 * in place on each Process call, keeping state such as its place in the keyword list between
 * calls. Prepare is where settings are refused, so a missing keyword list or a bad pattern is
 * caught before any article is touched.
 */
#include "article_tools/article_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace brenvo {
namespace {

// Runs InsertWords once per seed 1..rounds with a count of 1 and gathers the distinct results; a
// case's expected set must match exactly, so every listed place has to turn up and no other.
std::set<std::string> Outcomes(std::string_view text, std::string_view piece, int rounds = 200) {
  std::set<std::string> seen;
  for (int seed = 1; seed <= rounds; ++seed) {
    Random random(static_cast<std::uint64_t>(seed));
    seen.insert(InsertWords(text, piece, 1, random));
  }
  return seen;
}

TEST(InsertWordsTest, PlacesFollowTheWordsAndCharacters) {
  struct Case {
    std::string text;
    std::set<std::string> outcomes;
  };
  const std::vector<Case> cases = {
      // Inside "hello" the nearer space is the one after the word; inside "world" there is
      // no space after, so the piece goes first.
      {"hello world", {"hello X world", "X hello world"}},
      // After one of the characters, never before the first.
      {"你好世界", {"你X好世界", "你好X世界", "你好世X界", "你好世界X"}},
      // Never between CR and LF.
      {"中\r\n文", {"中X\r\n文", "中\r\nX文", "中\r\n文X"}},
      {"", {""}},
  };
  // The empty text has one outcome, itself: no piece is added.
  for (const Case& c : cases) {
    EXPECT_EQ(Outcomes(c.text, "X"), c.outcomes) << c.text;
  }
}

TEST(InsertWordsTest, CountPiecesGoIn) {
  Random random(3);
  // Four pieces go in, and even then none lands before the first character.
  const std::string out = InsertWords("一二三四五六", "X", 4, random);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'X'), 4);
  EXPECT_FALSE(out.starts_with("X"));
}

TEST(ShuffleSentencesTest, KeepsEverySentenceOnce) {
  for (int seed = 1; seed <= 20; ++seed) {
    Random random(static_cast<std::uint64_t>(seed));
    const std::string out = ShuffleSentences("甲。乙。丙。丁", "。", random);
    // Shuffling only reorders, so the byte length holds and each sentence is still present once.
    ASSERT_EQ(out.size(), std::string("甲。乙。丙。丁").size()) << out;
    for (const char* s : {"甲", "乙", "丙", "丁"}) EXPECT_NE(out.find(s), std::string::npos);
  }
  Random random(1);
  EXPECT_EQ(ShuffleSentences("", "。", random), "");
}

TEST(BatchFileNameTest, MakesTitlesNames) {
  // Characters not allowed in file names become their full-width forms, quotes and line breaks are
  // dropped, and a tag pair like <b>…</b> is stripped while a bare "<>" stays: "say \"hi\"\r\nnow"
  // gives "say hinow".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\b/c:d*e?f|g", "a＼b／c：d＊e？f｜g"},
      {"say \"hi\"\r\nnow", "say hinow"},
      {"<b>粗</b>体", "粗体"},
      {"a<>b", "a<>b"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(BatchFileName(title), name) << title;
}

ProcessorSettings Keyword(std::string keywords) {
  ProcessorSettings s;
  s.keywords = std::move(keywords);
  return s;
}

// Process edits title and body through references, so the pair is read after the call.
std::pair<std::string, std::string> Processed(const ProcessorSettings& settings, std::string title,
                                              std::string body, std::uint64_t seed = 1) {
  auto processor = ArticleProcessor::Prepare(settings, seed);
  EXPECT_TRUE(processor.ok());
  (*processor)->Process(title, body);
  return {title, body};
}

TEST(ProcessArticleTest, KeywordsAroundParagraphs) {
  ProcessorSettings s = Keyword("【k】");
  s.body_insert = true;
  // With whole_body off the keyword goes around each line of the body rather than around the body
  // once.
  s.whole_body = false;
  struct Case {
    ParagraphMode mode;
    std::string body;
  };
  const std::vector<Case> cases = {
      {ParagraphMode::kAround, "【k】a【k】\r\n【k】b【k】"},
      {ParagraphMode::kBefore, "【k】a\r\n【k】b"},
      {ParagraphMode::kAfter, "a【k】\r\nb【k】"},
  };
  for (const Case& c : cases) {
    s.paragraph = c.mode;
    EXPECT_EQ(Processed(s, "t", "a\r\nb").second, c.body);
  }
  // A line of blanks is emptied and gets no keyword.
  s.paragraph = ParagraphMode::kAround;
  EXPECT_EQ(Processed(s, "t", "a\r\n \t\r\nb").second, "【k】a【k】\r\n\r\n【k】b【k】");
}

TEST(ProcessArticleTest, PlainReplacementPairs) {
  ProcessorSettings s;
  s.replace = true;
  s.pattern = "甲|乙";
  s.replacement = "1|2";
  // Patterns and replacements pair up on |: 甲→1, 乙→2. With one replacement, 乙 has no partner and
  // is removed, so "甲乙丙甲" gives "1丙1".
  EXPECT_EQ(Processed(s, "t", "甲乙丙甲").second, "12丙1");
  s.replacement = "1";
  EXPECT_EQ(Processed(s, "t", "甲乙丙甲").second, "1丙1");
  s.pattern = "ab";
  s.replacement = "x";
  s.ignore_case = true;
  EXPECT_EQ(Processed(s, "t", "AB ab aB").second, "x x x");
  // In regex mode $1 stands for the first group: "3元" becomes "3块".
  s.regex = true;
  s.pattern = "(\\d+)元";
  s.replacement = "$1块";
  EXPECT_EQ(Processed(s, "t", "3元和10元").second, "3块和10块");
}

TEST(ProcessArticleTest, KeywordIntoTitle) {
  ProcessorSettings s = Keyword("新");
  s.title_insert = true;
  s.title_place = TitlePlace::kBefore;
  for (int seed = 1; seed < 20; ++seed) {
    const std::string title = Processed(s, "旧标题", "", static_cast<std::uint64_t>(seed)).first;
    // With the default separators the one used is comma, exclamation mark, space or question mark,
    // chosen by the seed.
    EXPECT_TRUE(title == "新，旧标题" || title == "新！旧标题" || title == "新 旧标题" ||
                title == "新？旧标题")
        << title;
  }
  s.title_place = TitlePlace::kAfter;
  s.separators = "";
  s.prefix = "[";
  s.suffix = "]";
  EXPECT_EQ(Processed(s, "旧", "").first, "旧[新]");
  // clear_title drops the old title, leaving only the wrapped keyword.
  s.clear_title = true;
  EXPECT_EQ(Processed(s, "旧", "").first, "[新]");
}

TEST(ProcessArticleTest, SequentialKeywordsGoRound) {
  ProcessorSettings s = Keyword("a\r\nb");
  s.title_insert = true;
  s.title_place = TitlePlace::kAfter;
  s.separators = "";
  s.call = KeywordCall::kSequential;
  auto processor = ArticleProcessor::Prepare(s, 1);
  ASSERT_TRUE(processor.ok());
  std::string titles;
  // The processor keeps its place in the keyword list between Process calls: a, b, then round to
  // a.
  for (int i = 0; i < 3; ++i) {
    std::string title, body;
    (*processor)->Process(title, body);
    titles += title;
  }
  EXPECT_EQ(titles, "aba");
}

TEST(ProcessArticleTest, TitleIntoBodyUsesTheEntryTitleWhenAsked) {
  ProcessorSettings s = Keyword("K");
  s.title_insert = true;
  s.title_place = TitlePlace::kBefore;
  s.separators = "-";
  s.title_into_body = true;
  s.title_min = s.title_max = 1;
  s.original_title = true;
  // title_min and title_max of 1 put one title into the body after a character; original_title
  // picks the entry's "T" rather than the processed "K-T".
  auto [title, body] = Processed(s, "T", "正文");
  EXPECT_EQ(title, "K-T");
  EXPECT_TRUE(body == "正T文" || body == "正文T") << body;
  s.original_title = false;
  body = Processed(s, "T", "正文").second;
  EXPECT_TRUE(body == "正K-T文" || body == "正文K-T") << body;
}

TEST(ProcessArticleTest, NoKeywordsNoBatch) {
  ProcessorSettings s;
  s.body_insert = true;
  const auto processor = ArticleProcessor::Prepare(s, 1);
  // Body insertion with no keywords is refused at Prepare; with no insertion no keywords are
  // needed.
  ASSERT_FALSE(processor.ok());
  EXPECT_EQ(processor.error().message, kNoKeywordsMessage);
  s.body_insert = false;
  EXPECT_TRUE(ArticleProcessor::Prepare(s, 1).ok());
}

TEST(ProcessArticleTest, AnInvalidPatternRunsNothingAndSaysWhere) {
  ProcessorSettings s;
  s.replace = true;
  s.regex = true;
  s.pattern = "(秋天";
  const auto processor = ArticleProcessor::Prepare(s, 1);
  ASSERT_FALSE(processor.ok());
  // The position counts characters: "(秋天" is three characters long, and the missing parenthesis is
  // reported at its end.
  EXPECT_EQ(processor.error().message, "表达式有误：缺少右括号 )（位置 3）");
  s.pattern = "(秋天)";
  EXPECT_TRUE(ArticleProcessor::Prepare(s, 1).ok());
}

}  // namespace
}  // namespace brenvo

// The three language tools against a stand-in for the language service on 127.0.0.1.

#include <gtest/gtest.h>

#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "language_service_fixture.h"
#include "language_tools/character_dictionary.h"
#include "language_tools/essay_collector.h"
#include "language_tools/language_service.h"
#include "language_tools/word_library.h"
#include "support/temp_dir_test.h"

namespace brenvo {
namespace {

using testing_support::LanguageServiceFixture;

// Each test gets its own LanguageServiceFixture, so the request targets it records begin empty.
// The shared stop flag is never reset between calls, so a test that sets it must clear it before
// querying again.
class LanguageToolsTest : public testing_support::TempDirTest {
 protected:
  LanguageServiceFixture service_;
  StopFlag stop_;
  PageFetcher fetch_ = ServicePageFetcher();
};

// Gathers every row SearchEssays reports. With stop_after_first set, the callback sets the flag
// during the first row, which tests whether a stop raised mid-walk ends the search. The flag is
// left set for the caller to clear.
std::vector<EssayRow> Search(const LanguageServiceFixture& service, const char* keyword,
                             std::int64_t limit, const PageFetcher& fetch, StopFlag& stop,
                             bool stop_after_first = false) {
  std::vector<EssayRow> rows;
  SearchEssays(service.Base(), keyword, limit, fetch, stop, [&](const EssayRow& row) {
    rows.push_back(row);
    if (stop_after_first) stop.Set();
  });
  return rows;
}

TEST(LanguageServiceTest, CleansEntitiesBreaksAndTags) {
  // A named entity with or without its semicolon is replaced, so both "&nbsp;" and "&nbsp" become
  // a space. A <br> becomes CRLF and other tags vanish. "&amp;" and "&quot;" are dropped rather
  // than decoded, which is why "e…&amp;&quot;f" ends as "ef".
  EXPECT_EQ(CleanServiceText("a&nbsp;b&nbspc&mdash;d<br><p class=\"x\">e</p>&amp;&quot;f"),
            "a b c—d\r\nef");
  // Only breaks and tags are handled here; the entity "&nbsp;" stays as written.
  EXPECT_EQ(BreaksAndNoTags("hǎo<br><b>好</b>&nbsp;"), "hǎo\r\n好&nbsp;");
}

TEST_F(LanguageToolsTest, EssaySearchWalksEveryPageIntoRows) {
  // A limit of 0 means no limit, so both result pages are read: three rows from the first and two
  // from the second.
  const std::vector<EssayRow> rows = Search(service_, "春天", 0, fetch_, stop_);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(rows[0].title, "春天1");
  // The word count stays text. It is read from "[400字]", which the fixture builds as 300 + 1 *
  // 100.
  EXPECT_EQ(rows[0].word_count, "400");
  // The two tag links on each item are joined with a single space.
  EXPECT_EQ(rows[0].tags, "春天 写景");
  EXPECT_EQ(rows[0].summary, "春天 来了—\r\n花开了");
  // The item's relative href "/zw/1.html" is resolved against the service base.
  EXPECT_EQ(rows[0].address, service_.Base() + "/zw/1.html");
  EXPECT_EQ(rows[4].number, 5);
  EXPECT_EQ(rows[4].title, "春/天?5");
  EXPECT_EQ(rows[4].word_count, "900");
}

TEST_F(LanguageToolsTest, EssaySearchEndsAtTheLimitAStopOrNoPages) {
  EXPECT_EQ(Search(service_, "春天", 2, fetch_, stop_).size(), 2u);
  // Both rows come from the first page, so only that one request is recorded.
  EXPECT_EQ(service_.Targets().size(), 1u);  // the second page was never asked for
  // A limit of 4 needs the second page and takes one of its two rows.
  EXPECT_EQ(Search(service_, "春天", 4, fetch_, stop_).size(), 4u);
  // The page for 冬天 reports 0 pages and holds no items.
  EXPECT_EQ(Search(service_, "冬天", 0, fetch_, stop_).size(), 0u);
  // The flag set in the first callback ends the walk after exactly one row.
  EXPECT_EQ(Search(service_, "春天", 0, fetch_, stop_, true).size(), 1u);
  // The flag is still set from the previous call and would end every later search at once.
  stop_.Clear();
  // A service that cannot be reached gives no rows.
  std::vector<EssayRow> none;
  SearchEssays("http://127.0.0.1:1", "春天", 0, fetch_, stop_,
               [&](const EssayRow& row) { none.push_back(row); });
  EXPECT_TRUE(none.empty());
}

TEST_F(LanguageToolsTest, ExportWritesTheChosenEssaysAsSafeFiles) {
  const std::vector<EssayRow> rows = Search(service_, "春天", 0, fetch_, stop_);
  // The folder is the file's parent. The extension is the text after the last dot, so "随便.名字.htm"
  // gives "htm", and a name without a dot falls back to "txt".
  const EssayExportTarget target = ExportTargetOf(dir_ / "随便.名字.htm");
  EXPECT_EQ(target.folder, dir_);
  EXPECT_EQ(target.extension, "htm");
  EXPECT_EQ(ExportTargetOf(dir_ / "无后缀").extension, "txt");

  std::vector<std::int64_t> counts;
  // ExportEssays returns how many files it wrote and reports the running count after each one,
  // giving 1 and then 2.
  EXPECT_EQ(ExportEssays({rows[0], rows[4]}, target, fetch_, stop_,
                         [&](std::int64_t n) { counts.push_back(n); }),
            2);
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2}));
  // The file is named from the row title and the target extension. It holds the essay body,
  // cleaned like the summaries and encoded with ToAnsiBytes.
  EXPECT_EQ(ReadFileBytes(dir_ / "春天1.htm"), ToAnsiBytes("第1篇正文 \r\n第二行"));
  // The title's separator and question mark cannot leave the folder or break the name.
  EXPECT_EQ(ReadFileBytes(dir_ / "春／天？5.htm"), ToAnsiBytes("第5篇正文 \r\n第二行"));

  // With the stop already raised, nothing is fetched or written and the count is 0.
  stop_.Set();
  EXPECT_EQ(ExportEssays({rows[1]}, target, fetch_, stop_), 0);
  EXPECT_FALSE(IsExistingFile(dir_ / "春天2.htm"));
}

TEST(EssayListTest, SortsNumberColumnsByValue) {
  // Columns 0 and 2 (number and word count) compare by value, so 9 < 10. Column 1, the title,
  // compares as text, so "9" is not below "10".
  EXPECT_TRUE(EssayCellLess(0, "9", "10"));
  EXPECT_TRUE(EssayCellLess(2, "900", "1200"));
  EXPECT_FALSE(EssayCellLess(1, "9", "10"));
}

TEST(WordLibraryTest, FormatsResultListsWithTheTemplate) {
  const WordFormat custom{std::string(kDefaultWordTemplate), std::string(kDefaultWordSeparator)};
  // Each result line is placed in the template around the query word and joined with the
  // separator.
  EXPECT_EQ(FormatWordList("美丽\r\n漂亮", custom, "好看"), "好看{美丽|漂亮}");
  // Breaks at the ends go; an empty line between two words keeps them apart.
  EXPECT_EQ(FormatWordList("\r\n美丽\r\n\r\n漂亮\r\n", WordFormat{}, "好看"), "美丽\r\n漂亮");
  EXPECT_EQ(FormatWordList("\r\n美丽\r\n\r\n漂亮\r\n", custom, "好看"), "好看{美丽|漂亮}");
  // An empty result still yields the template, with nothing between the braces.
  EXPECT_EQ(FormatWordList("", custom, "好看"), "好看{}");
  // The path uses the toneless pinyin of the word. Try 0 adds no suffix and try n adds n, so "快乐"
  // on try 2 gives "kuaile2".
  EXPECT_EQ(WordEntryPath("好看", 0), "/jfyc/result_haokan.html");
  EXPECT_EQ(WordEntryPath("快乐", 2), "/jfyc/result_kuaile2.html");
}

TEST_F(LanguageToolsTest, WordQueryGivesABlockPerWord) {
  const WordFormat custom{std::string(kDefaultWordTemplate), std::string(kDefaultWordSeparator)};
  // 好看 is found on try 0. For 快乐, try 0's page is headed 快活 and try 1 has no page, so its entry
  // comes from try 2.
  const WordQueryResult result = QueryWords(service_.Base(), "好看|快乐", custom, true, fetch_, stop_);
  EXPECT_EQ(result.synonyms, "好看{美丽|漂亮}\r\n快乐{高兴|愉快|欢乐}\r\n");
  EXPECT_EQ(result.antonyms, "好看{难看}\r\n快乐{悲伤|痛苦}\r\n");
  // Spaces inside a related word are removed, so "好 看 的" becomes "好看的".
  EXPECT_EQ(result.related, "好看{好看的|中看}\r\n快乐{快乐人生}\r\n");
  EXPECT_TRUE(result.not_found.empty());

  service_.ClearTargets();
  // Clearing first makes the count below cover only this query. With related words off, the
  // related-word page is never asked for.
  const WordQueryResult plain =
      QueryWords(service_.Base(), "好看", WordFormat{}, false, fetch_, stop_);
  EXPECT_EQ(plain.synonyms, "美丽\r\n漂亮\r\n");
  EXPECT_EQ(plain.related, "");
  EXPECT_EQ(service_.Targets().size(), 1u);  // no related-word page
}

TEST_F(LanguageToolsTest, AWordWithoutEntryEndsTheWholeQuery) {
  // The callback keeps the latest try number. 丑陋 has no entry on any try, so the query ends before
  // 好看 is asked for.
  int tries = 0;
  const WordQueryResult result = QueryWords(service_.Base(), "丑陋|好看", WordFormat{}, true,
                                            fetch_, stop_, [&](int n) { tries = n; });
  EXPECT_EQ(result.not_found, "丑陋");
  EXPECT_EQ(tries, kWordEntryTries);
  EXPECT_TRUE(result.synonyms.empty());
  const std::vector<std::string> targets = service_.Targets();
  // Every request went to 丑陋's tries, and the last try's path ends in 9.
  EXPECT_EQ(targets.size(), static_cast<std::size_t>(kWordEntryTries));
  EXPECT_EQ(targets.back(), "/jfyc/result_choulou9.html");
}

TEST_F(LanguageToolsTest, NearSynonymsAreLinesOrNothing) {
  // Each synonym is followed by CRLF, and a word without an entry gives an empty string.
  EXPECT_EQ(NearSynonyms(service_.Base(), "好看", fetch_, stop_), "美丽\r\n漂亮\r\n");
  EXPECT_EQ(NearSynonyms(service_.Base(), "快乐", fetch_, stop_), "高兴\r\n愉快\r\n欢乐\r\n");
  EXPECT_EQ(NearSynonyms(service_.Base(), "丑陋", fetch_, stop_), "");
}

TEST_F(LanguageToolsTest, CharacterLookupReadsExplanationsRelatedAndHomophones) {
  std::vector<std::string> stages;
  // The options {true, true} ask for related characters and homophones. Each stage name is
  // reported before that stage is fetched.
  const CharacterLookup lookup =
      LookUpCharacter(service_.Base(), "好", {true, true}, fetch_, stop_,
                      [&](std::string_view stage) { stages.emplace_back(stage); });
  ASSERT_TRUE(lookup.found);
  // The basic text comes from con_answer_1 and the detailed text from con_answer_2, each with
  // breaks as CRLF and tags dropped.
  EXPECT_EQ(lookup.page.basic, "hǎo\r\n优点多的");
  EXPECT_EQ(lookup.page.detailed, "详细：\r\n好，美也");
  // Only links in the list after the 相关热字 heading count, so the link "外" after the clear div is
  // left out.
  EXPECT_EQ(lookup.page.related, (std::vector<std::string>{"她", "妙"}));
  // Homophones are gathered across both homophone pages, and the "首页" link is skipped.
  EXPECT_EQ(lookup.homophones, (std::vector<std::string>{"号", "豪", "浩"}));
  EXPECT_EQ(stages, (std::vector<std::string>{"字义..", "同音.."}));

  service_.ClearTargets();
  const CharacterLookup plain = LookUpCharacter(service_.Base(), "好", {}, fetch_, stop_);
  EXPECT_TRUE(plain.page.related.empty());
  EXPECT_TRUE(plain.homophones.empty());
  // Two requests were made, the character search and the character page.
  EXPECT_EQ(service_.Targets().size(), 2u);  // no homophone page

  // 乙 has no search page, so the lookup reports not found.
  EXPECT_FALSE(LookUpCharacter(service_.Base(), "乙", {true, true}, fetch_, stop_).found);
  EXPECT_FALSE(LookUpCharacter("http://127.0.0.1:1", "好", {}, fetch_, stop_).found);
}

TEST(CharacterDictionaryTest, ReadingsLoseTheirToneMarks) {
  // From "字 hǎo\r\nhào" the reading is "hǎo". The label before it and the second line's reading
  // are not used.
  EXPECT_EQ(ReadingOf("字 hǎo\r\nhào"), "hǎo");
  // ǜ and ǚ become v, and ê becomes e.
  EXPECT_EQ(WithoutToneMarks("lǜ nǚ hǎo ê"), "lv nv hao e");
  EXPECT_EQ(HomophonePath("hao", 2), "/zd/py_h_hao_2.html");
}

}  // namespace
}  // namespace brenvo

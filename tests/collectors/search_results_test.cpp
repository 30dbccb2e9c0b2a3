/*
 * Tests the search-result collectors: page addresses, result blocks cut from fixture pages, the
 * user's replacement filter, and runs of the title and description collectors against
 * FixtureServices and HostileSite. RecordingEvents keeps statuses, appended text and problems so
 * each run's reports can be compared. Runs are shaped by page ranges, article and page counts,
 * pacing and a StopFlag. The hostile runs check that error answers become failed pages with their
 * reason, not results.
 */
#include "collectors/search_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "collector_fixtures.h"
#include "hostile_site.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "support/temp_dir_test.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

struct RecordingEvents : SearchRunEvents {
  void Status(std::string_view text) override { statuses.emplace_back(text); }
  void Append(std::string_view text) override { appended += text; }
  void Problem(std::string_view text) override { problems.emplace_back(text); }
  std::vector<std::string> statuses;
  std::string appended;
  std::vector<std::string> problems;
};

TEST(SearchResultsTest, PageAddressCarriesEncodedKeywordAndOffset) {
  // Page n asks for offset (n-1)*10: page 3 gives pn=20 and page 1 gives pn=0.
  EXPECT_EQ(SearchPageUrl("http://h:1/", "减肥 a", 3), "http://h:1/s?wd=%E5%87%8F%E8%82%A5%20a&pn=20");
  EXPECT_EQ(SearchPageUrl("http://h", "x", 1), "http://h/s?wd=x&pn=0");
}

TEST(SearchResultsTest, BlocksWithoutTheirNumberArePassedOver) {
  // PageResults looks for blocks numbered from the given first one.
  const auto results = PageResults(ReadCollectorFixture("search_page_1.html"), 1);
  ASSERT_EQ(results.size(), 3u);  // the advertisement block between 1 and 2 holds no id
  EXPECT_EQ(results[0].number, 1);
  // RemoveTitleTags strips the markup held in the raw title.
  EXPECT_EQ(RemoveTitleTags(results[0].title), "减肥食谱-健康-问答M站");
  EXPECT_EQ(RemoveAllTags(results[0].description), "第一条描述");
  EXPECT_EQ(results[1].title, "运动减肥");
  EXPECT_EQ(results[2].number, 3);
  // The second page's results are numbered from 11; asked from 1 it finds none.
  EXPECT_TRUE(PageResults(ReadCollectorFixture("search_page_2.html"), 1).empty());
  EXPECT_EQ(PageResults(ReadCollectorFixture("search_page_2.html"), 11).size(), 2u);
}

TEST(SearchResultsTest, UserFilterReplacesAndAnEmptyPatternKeepsTheText) {
  // $1 and $2 refer to the groups, so whatever follows M is dropped.
  EXPECT_EQ(ApplyUserFilter("减肥食谱-健康-问答M站", "(.*?-.*?-.*?)(Ｍ|M).*", "$1$2"),
            "减肥食谱-健康-问答M");
  EXPECT_EQ(ApplyUserFilter("a|b", "", "x"), "a|b");
  // Every match is replaced, not just the first.
  EXPECT_EQ(ApplyUserFilter("ab", "a|b", "-"), "--");
}

TEST(TitleCollectorTest, ListsTitlesOfThePageRange) {
  FixtureServices services;
  StopFlag stop;
  RecordingEvents events;
  TitleRunOptions options;
  options.search_base = services.Base();
  options.keyword = "减肥";
  options.filter_pattern = "(.*?-.*?-.*?)(Ｍ|M).*";
  options.filter_replacement = "$1$2";
  options.first_page = 1;
  options.last_page = 2;
  // Titles are joined with \r\n after filtering, and &amp; stays as it was on the page.
  const TitleRunSummary summary = RunTitleCollector(options, stop, events);
  EXPECT_EQ(summary.titles,
            "减肥食谱-健康-问答M\r\n运动减肥\r\n减肥茶&amp;饮食\r\n第二页一\r\n第二页二\r\n");
  EXPECT_EQ(events.appended, summary.titles);
  EXPECT_EQ(events.statuses,
            (std::vector<std::string>{"正在采集第 1 页", "正在采集第 2 页", "采集完成"}));
  // Parameters appear ordered by key because FixtureServices notes them from httplib's map.
  EXPECT_EQ(services.Requests(),
            (std::vector<std::string>{"/s?pn=0&wd=减肥", "/s?pn=10&wd=减肥"}));
}

TEST(TitleCollectorTest, ReversedRangeFetchesNothing) {
  FixtureServices services;
  StopFlag stop;
  RecordingEvents events;
  TitleRunOptions options;
  options.search_base = services.Base();
  options.first_page = 2;
  options.last_page = 1;
  // With first_page above last_page no page is fetched, and only the completion status is
  // reported.
  EXPECT_EQ(RunTitleCollector(options, stop, events).pages, 0);
  EXPECT_TRUE(services.Requests().empty());
  EXPECT_EQ(events.statuses, std::vector<std::string>{"采集完成"});
}

TEST(TitleCollectorTest, StopDuringThePauseEndsBeforeTheNextPage) {
  FixtureServices services;
  StopFlag stop;
  RecordingEvents events;
  TitleRunOptions options;
  options.search_base = services.Base();
  options.first_page = 1;
  options.last_page = 5;
  options.pacing.delay_from = 30;  // a pause of 30 seconds that the stop cuts short
  options.pacing.delay_to = 30;
  // Waits for the first request, then sets stop 100 ms later, inside the 30-second pause before
  // page 2.
  std::thread stopper([&] {
    while (services.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.Set();
  });
  const auto started = std::chrono::steady_clock::now();
  const TitleRunSummary summary = RunTitleCollector(options, stop, events);
  stopper.join();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(services.Requests().size(), 1u);
  // Finishing well under 30 seconds shows that the stop cut the pause short rather than waiting it
  // out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

class DescriptionCollectorTest : public TempDirTest {};

TEST_F(DescriptionCollectorTest, JoinsDescriptionsOfItsPagesIntoNumberedFiles) {
  FixtureServices services;
  StopFlag stop;
  RecordingEvents events;
  DescriptionRunOptions options;
  options.search_base = services.Base();
  options.keyword = "减肥";
  options.articles = 2;
  options.pages_per_article = 3;
  // A nested folder that does not exist yet.
  options.directory = File("描述/深");
  options.include_titles = true;
  const DescriptionRunSummary summary = RunDescriptionCollector(options, stop, events);
  // Two articles of three pages each: article 1 reads pn 0, 10 and 20, and article 2 reads pn 30,
  // 40 and 50.
  EXPECT_EQ(summary.written, 1);
  EXPECT_EQ(summary.pages, 6);
  std::vector<std::string> offsets;
  for (const std::string& request : services.Requests()) offsets.push_back(request.substr(0, 10));
  EXPECT_EQ(offsets, (std::vector<std::string>{"/s?pn=0&wd", "/s?pn=10&w", "/s?pn=20&w",
                                               "/s?pn=30&w", "/s?pn=40&w", "/s?pn=50&w"}));
  // Written in the system code page, titles before their descriptions.
  EXPECT_EQ(ReadFileBytes(File("描述/深/1.htm")).value_or(""),
            ToAnsiBytes("减肥食谱-健康-问答M站\r\n第一条描述<br>\r\n运动减肥\r\n第二条描述<br>\r\n"
                        "减肥茶&amp;饮食\r\n第三条描述<br>\r\n第二页一\r\n第十一条描述<br>\r\n"
                        "第二页二\r\n第十二条描述<br>\r\n"));
  // The second article's pages hold no result: no empty file for it.
  EXPECT_FALSE(IsExistingFile(File("描述/深/2.htm")));
  // Four pages fail: pn=20 and all three pages of article 2 get the no-result page. Article 1 is
  // still written from its first two pages.
  EXPECT_EQ(summary.failed_articles, 1);
  EXPECT_EQ(DescriptionRunMessage(summary),
            "采集完成：已保存 1 篇，失败 1 篇，4 页失败（页面中没有结果）");
}

TEST_F(DescriptionCollectorTest, ErrorPagesOfAHostileServerMakeNoArticles) {
  HostileSite site;
  StopFlag stop;
  RecordingEvents events;
  DescriptionRunOptions options;
  options.search_base = site.Url("");
  options.keyword = "x";
  options.articles = 3;
  options.pages_per_article = 1;
  options.directory = dir_;
  // A short retry pause keeps the repeated 503 attempts fast.
  options.pacing.retry_pause_ms = 10;
  const DescriptionRunSummary summary = RunDescriptionCollector(options, stop, events);
  // Page 1 is busy (503) three times, page 2 is good, page 3 is refused (404) at once.
  EXPECT_EQ(site.RequestsOf("/s?wd=x&pn=0"), 3);
  EXPECT_EQ(site.RequestsOf("/s?wd=x&pn=20"), 1);
  // Only the pn=10 page has results, which gives 描述11 and 描述12 in file 1.
  EXPECT_EQ(summary.written, 1);
  EXPECT_EQ(summary.failed_articles, 2);
  EXPECT_EQ(ReadFileBytes(File("1.htm")).value_or(""), ToAnsiBytes("描述11<br>\r\n描述12<br>\r\n"));
  EXPECT_FALSE(IsExistingFile(File("2.htm")));
  // The summary message carries the 404 reason, while the 503 reason is reported among the
  // problems.
  EXPECT_EQ(DescriptionRunMessage(summary),
            "采集完成：已保存 1 篇，失败 2 篇，2 页失败（服务器返回错误 404）");
  EXPECT_NE(std::find(events.problems.begin(), events.problems.end(),
                      "第 1 页读取失败：服务器返回错误 503"),
            events.problems.end());
}

TEST(TitleCollectorTest, ErrorPagesAreFailedPagesNotTitles) {
  HostileSite site;
  StopFlag stop;
  RecordingEvents events;
  TitleRunOptions options;
  options.search_base = site.Url("");
  options.keyword = "x";
  options.first_page = 1;
  options.last_page = 3;
  options.pacing.retry_pause_ms = 10;
  const TitleRunSummary summary = RunTitleCollector(options, stop, events);
  // Of pages 1 to 3 only page 2 answers 200. Its two titles are the only ones stored, and the 503
  // and 404 pages are the two failed pages.
  EXPECT_EQ(summary.titles, "标题11\r\n标题12\r\n");
  EXPECT_EQ(summary.stored, 2);
  EXPECT_EQ(summary.failed_pages, 2);
  EXPECT_EQ(TitleRunMessage(summary), "采集完成：已采集 2 条标题，2 页失败（服务器返回错误 404）");
}

TEST_F(DescriptionCollectorTest, AFileThatCannotBeWrittenIsReportedAndEndsTheRun) {
  FixtureServices services;
  StopFlag stop;
  RecordingEvents events;
  DescriptionRunOptions options;
  options.search_base = services.Base();
  options.articles = 3;
  options.pages_per_article = 1;
  options.directory = dir_;
  // A folder named 1.htm makes the first file write fail.
  std::filesystem::create_directories(File("1.htm"));  // a folder where the file should go
  const DescriptionRunSummary summary = RunDescriptionCollector(options, stop, events);
  EXPECT_EQ(summary.written, 0);
  // write_failure names the file that could not be written.
  EXPECT_NE(summary.write_failure.find("1.htm："), std::string::npos);
  ASSERT_FALSE(events.problems.empty());
  // A single request shows the run ended after the first article instead of going on to the other
  // two.
  EXPECT_EQ(services.Requests().size(), 1u);
}

}  // namespace
}  // namespace brenvo

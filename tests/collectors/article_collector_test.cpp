/*
 * Tests the article collector in two layers. Rule helpers are called directly: list page
 * enumeration, the body filter pattern, link resolution, output placement and the rule file round
 * trip. Whole runs go through RunArticleCollector against fixture servers, with files written
 * under a temporary directory. ArticleRunTest gives each test one FixtureServices, WebSession,
 * StopFlag and RecordingEvents, and Run fills the options for them. Runs are judged by the summary
 * counts, the exact event log, the files written and how often each server path was requested.
 * StallingSite and HostileSite serve pages that stall or misbehave, so timeouts, stops, retries
 * and skipped links can be traced.
 */
#include "collectors/article_collector.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "collector_fixtures.h"
#include "hostile_site.h"
#include "collectors/collect_rule.h"
#include "collectors/page_text.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "library/declaration.h"
#include "library/library_store.h"
#include "mdb/access_table.h"
#include "settings/settings_store.h"
#include "support/raw_http_server.h"
#include "regex/regex_object.h"
#include "support/temp_dir_test.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

// The first `most` list pages of a rule.
std::vector<std::string> ListPages(const CollectRule& rule, std::size_t most = 5) {
  std::vector<std::string> pages;
  // ForEachListPage stops once the callback returns false.
  ForEachListPage(rule, [&](const std::string& address) {
    pages.push_back(address);
    // The callback returns false once `most` pages are gathered, so an endless counter still
    // yields at most five pages here.
    return pages.size() < most;
  });
  return pages;
}

TEST(ArticleRuleTest, ListPagesByCounterAndFixedList) {
  struct Case {
    bool counter;
    std::string first, last, fixed;
    std::vector<std::string> pages;
  };
  // Leading zeros of the first number set the width: "09".."11" gives p_09, p_10, p_11, while
  // "9".."11" gives p_9 and p_10 unpadded. First above last gives no pages. The last counter case
  // yields just two pages although five are allowed, because 9223372036854775807 is the largest
  // signed 64-bit value and counting ends there. Fixed lines are trimmed and blank lines dropped.
  const Case cases[] = {
      {true, "02", "04", "", {"p_02.htm", "p_03.htm", "p_04.htm"}},
      {true, "9", "11", "", {"p_9.htm", "p_10.htm", "p_11.htm"}},
      {true, "09", "11", "", {"p_09.htm", "p_10.htm", "p_11.htm"}},
      {true, "5", "4", "", {}},
      // Counters to the largest number there is: pages are made as they are visited, and the
      // count ends at the largest number instead of wrapping around.
      {true,
       "1",
       "99999999999999999999",
       "",
       {"p_1.htm", "p_2.htm", "p_3.htm", "p_4.htm", "p_5.htm"}},
      {true,
       "9223372036854775806",
       "99999999999999999999",
       "",
       {"p_9223372036854775806.htm", "p_9223372036854775807.htm"}},
      {false, "", "", " http://a/1 \r\n\r\nhttp://a/2\r\n", {"http://a/1", "http://a/2"}},
  };
  for (const Case& c : cases) {
    CollectRule rule;
    rule.counter = c.counter;
    rule.prefix = "p_";
    rule.suffix = ".htm";
    rule.first = c.first;
    rule.last = c.last;
    rule.fixed = c.fixed;
    EXPECT_EQ(ListPages(rule), c.pages) << c.first << ".." << c.last;
  }
  CollectRule fixed;
  fixed.counter = false;
  fixed.fixed = "http://a/1\r\nhttp://a/2\r\nhttp://a/3";
  // A fixed list is cut short as soon as the callback declines.
  EXPECT_EQ(ListPages(fixed, 2), (std::vector<std::string>{"http://a/1", "http://a/2"}));
}

TEST(ArticleRuleTest, BodyFilterRemovesListedTextsLiterally) {
  struct Case {
    bool tags, texts;
    std::string list, body, filtered;
  };
  // Entries split on a single "|", and each is matched literally: "a.b" removes only "a.b" and
  // leaves "axb". "||" is a literal bar inside an entry, so "a||b" is the one text "a|b": "a|b ab
  // a" becomes " ab a". Brackets in "(注)" are also literal. With both flags off the pattern is
  // empty and the body is kept as is.
  const Case cases[] = {
      {false, true, "1|2|a.b", "x1y2a.b axb", "xy axb"}, {false, true, "a||b", "a|b ab a", " ab a"},
      {true, true, "(注)", "<p>正文(注)</p>", "正文"},   {true, false, "x", "<b>x</b>", "x"},
      {false, false, "x", "<b>x</b>", "<b>x</b>"},
  };
  for (const Case& c : cases) {
    CollectRule rule;
    rule.remove_tags = c.tags;
    rule.remove_texts = c.texts;
    rule.removed_texts = c.list;
    EXPECT_EQ(BodyFilterPattern(rule).empty(), !c.tags && !c.texts);
    std::string body = c.body;
    // An empty pattern means no filtering, so the regex is only built when one of the flags is on.
    if (!BodyFilterPattern(rule).empty()) {
      RegexObject regex;
      regex.Create(BodyFilterPattern(rule), false, true, true);
      // Replacing each match with nothing deletes every tag and listed text in one pass.
      body = regex.Replace(body, "");
    }
    EXPECT_EQ(body, c.filtered) << c.list;
  }
}

TEST(ArticleRuleTest, LinksResolveAgainstTheirListPage) {
  struct Case {
    std::string prefix, link, address;
  };
  const std::string list = "http://h:81/news/list_1.htm";
  // A path with one leading slash resolves against the host, "&amp;" is decoded, and "../" climbs
  // above the folder. Non-ASCII path text is percent-encoded as UTF-8, and a protocol-relative
  // link takes http. A url_prefix replaces the list page as the base.
  const Case cases[] = {
      {"", "a1.htm", "http://h:81/news/a1.htm"},
      {"", "/news/1.htm", "http://h:81/news/1.htm"},  // one slash, as the browser has it
      {"", "a.php?x=1&amp;y=2", "http://h:81/news/a.php?x=1&y=2"},
      {"", "../top.htm", "http://h:81/top.htm"},
      {"", "https://other/x.htm", "https://other/x.htm"},
      {"", "//cdn/x.htm", "http://cdn/x.htm"},
      {"http://o/", "p/1.htm", "http://o/p/1.htm"},
      {"", "文章 1.htm", "http://h:81/news/%E6%96%87%E7%AB%A0%201.htm"},
      // A fragment or a query alone stays on the list page, as in a browser.
      {"", "#top", "http://h:81/news/list_1.htm#top"},
      {"", "?page=2", "http://h:81/news/list_1.htm?page=2"},
      {"", "?page=2#x", "http://h:81/news/list_1.htm?page=2#x"},
      // International host names in their DNS form, whatever the locale.
      {"", "http://中文.测试/文.htm", "http://xn--fiq228c.xn--0zwm56d/%E6%96%87.htm"},
      {"", "//中文。测试/a", "http://xn--fiq228c.xn--0zwm56d/a"},
      // Other schemes resolve to themselves, which the run skips.
      {"", "file:///etc/passwd", "file:///etc/passwd"},
      {"", "FILE:///etc/passwd", "file:///etc/passwd"},
      {"", "javascript:alert(1)", "javascript:alert(1)"},
  };
  for (const Case& c : cases) {
    CollectRule rule;
    rule.url_prefix = c.prefix;
    EXPECT_EQ(ArticleAddress(rule, list, c.link), c.address) << c.link;
  }
  // On a page of an international host, relative links keep the host.
  EXPECT_EQ(ArticleAddress(CollectRule{}, "http://中文.测试/list.htm", "#a"),
            "http://xn--fiq228c.xn--0zwm56d/list.htm#a");
  // Links of a local list page are local: the run skips them.
  EXPECT_EQ(ArticleAddress(CollectRule{}, "/tmp/list.htm", "a.htm"), "file:///tmp/a.htm");
}

TEST(ArticleRuleTest, OutputPlaceByExtension) {
  // The extension is lower-cased, and a path without one falls back to ".txt". ".mdb" selects
  // Access output and ".edb" selects library output.
  EXPECT_EQ(OutputPlaceOf("/o/a.TXT", "/home/u").extension, ".txt");
  EXPECT_EQ(OutputPlaceOf("/o/a.htm", "/home/u").directory, "/o");
  EXPECT_EQ(OutputPlaceOf("/o/a", "/home/u").extension, ".txt");
  EXPECT_EQ(OutputPlaceOf("/o/a.mdb", "/home/u").kind, ArticleOutputKind::kAccess);
  EXPECT_EQ(OutputPlaceOf("/o/库.edb", "/home/u").kind, ArticleOutputKind::kLibrary);
  // A Windows drive path is rebuilt under the user home: the drive is dropped and the folders are
  // kept.
  EXPECT_EQ(OutputPlaceOf("C:\\采集\\a.htm", "/home/u").directory, PathFromUtf8("/home/u/采集"));
}

class RuleFileTest : public TempDirTest {};

// The rule is written, read back and compared field by field through RuleFieldText. It is then
// written again from what was read, and the second file must match the first byte for byte.
TEST_F(RuleFileTest, RuleFilesReadAndWrittenAgainKeepTheirBytes) {
  CollectRule rule = DefaultCollectRule();
  rule.counter = false;
  rule.fixed = "http://a/1.htm\r\nhttp://a/2.htm";
  rule.article_start = "<a href=\"";
  rule.removed_texts = "广告||";
  rule.remove_texts = true;
  rule.charset = 2;
  {
    SettingsStore store;
    store.Open(File("规则.ini"));
    ASSERT_TRUE(WriteCollectRule(store, rule));
  }
  SettingsStore reread;
  reread.Open(File("规则.ini"));
  const CollectRule back = ReadCollectRule(reread, DefaultCollectRule());
  for (const CollectRuleField& field : CollectRuleFields()) {
    EXPECT_EQ(RuleFieldText(back, field), RuleFieldText(rule, field)) << field.key;
  }
  {
    SettingsStore again;
    again.Open(File("再次.ini"));
    WriteCollectRule(again, back);
  }
  EXPECT_EQ(ReadFileBytes(File("再次.ini")), ReadFileBytes(File("规则.ini")));
  const std::string bytes = ReadFileBytes(File("规则.ini")).value_or("");
  // The file is in ANSI bytes with CRLF line ends and starts with its section header. A false flag
  // is written as a word, and fixed-list lines are joined by the "┊*┊" separator rather than by
  // line breaks.
  EXPECT_TRUE(bytes.starts_with(ToAnsiBytes("[文章采集器]\r\n")));
  EXPECT_NE(bytes.find(ToAnsiBytes("\r\n递进=假")), std::string::npos);
  EXPECT_NE(bytes.find(ToAnsiBytes("\r\n固定网址=http://a/1.htm┊*┊http://a/2.htm\r\n")),
            std::string::npos);
}

// Log and Logged share the mutex, so a check made while a run is still logging sees whole lines.
// Stored records the running count followed by the title, for example "1" plus the first title.
struct RecordingEvents : ArticleRunEvents {
  void Log(std::string_view message) override {
    std::lock_guard lock(mutex);
    log.emplace_back(message);
  }
  void Stored(std::int64_t count, std::string_view title) override {
    stored.push_back(std::to_string(count) + std::string(title));
  }
  bool Logged(std::string_view part) {
    std::lock_guard lock(mutex);
    for (const std::string& line : log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<std::string> stored;
};

// The rule of the sample site: list pages news/list_N.htm.
CollectRule SiteRule(const std::string& base, const std::string& save_path) {
  // A counter of 1..1 visits only news/list_1.htm. The removed-texts list holds a single entry.
  CollectRule rule = DefaultCollectRule();
  rule.counter = true;
  rule.prefix = base + "/news/list_";
  rule.first = "1";
  rule.last = "1";
  rule.suffix = ".htm";
  rule.list_start = "<ul class=\"list\">";
  rule.list_end = "</ul>";
  rule.article_start = "<a href=\"";
  rule.article_end = "\"";
  rule.title_start = "<h1>";
  rule.title_end = "</h1>";
  rule.body_start = "<div id=\"content\">";
  rule.body_end = "</div>";
  rule.remove_texts = true;
  rule.removed_texts = "删除我";
  rule.save_path = save_path;
  return rule;
}

class ArticleRunTest : public TempDirTest {
 protected:
  ArticleRunSummary Run(const CollectRule& rule, bool new_database = false) {
    ArticleRunOptions options;
    options.rule = rule;
    options.new_database = new_database;
    options.user_home = Dir();
    // A 10 ms retry pause and a 5 s timeout keep retried and failing fetches quick.
    options.retry_pause_ms = 10;
    options.timeout_seconds = 5;
    return RunArticleCollector(options, session_, stop_, events_);
  }
  std::size_t RequestsOf(const std::string& path) { return services_.RequestsOf(path); }

  FixtureServices services_;
  WebSession session_;
  StopFlag stop_;
  RecordingEvents events_;
};

TEST_F(ArticleRunTest, ArticlesOfGbkAndUtf8PagesBecomeFiles) {
  // A save path ending in ".htm" gives each article file the title as its name with ".htm" as the
  // extension.
  const ArticleRunSummary summary = Run(SiteRule(services_.Base(), Dir("out/文章.htm")));
  EXPECT_EQ(summary.stored, 2);
  EXPECT_EQ(ReadFileBytes(File("out/国标文章.htm")).value_or(""),
            ToAnsiBytes("<p>国标编码的正文，第一段。</p><p>第二段</p>"));
  EXPECT_EQ(ReadFileBytes(File("out/统一码文章.htm")).value_or(""), ToAnsiBytes("<p>统一码的正文。</p>"));
  // The link a.php?x=1&amp;y=2 of the folder's list has no page: the server's "not found"
  // is asked once and the article counted as failed, with no file.
  EXPECT_EQ(RequestsOf("/news/a.php"), 1u);
  EXPECT_FALSE(std::filesystem::exists(File("out/无标题.htm")));
  EXPECT_EQ(summary.failed_articles, 1);
  const std::string base = services_.Base();
  // The log is compared whole, so both the order and the wording of every line are fixed. The
  // decoded "&" appears in the article address.
  const std::vector<std::string> expected = {
      "开始任务 ",
      "进入列表页 " + base + "/news/list_1.htm",
      "读取文章 " + base + "/news/a1.htm",
      "读取文章 " + base + "/news/a2.htm",
      "读取文章 " + base + "/news/a.php?x=1&y=2",
      "【文章页】读取失败：服务器返回错误 404 " + base + "/news/a.php?x=1&y=2",
      "【文章页】未保存：服务器返回错误 404 " + base + "/news/a.php?x=1&y=2",
      "【列表页】提取文章URL开始和结束段失败，请检查拼接代码！",
      "结束任务",
  };
  EXPECT_EQ(events_.log, expected);
  EXPECT_EQ(events_.stored, (std::vector<std::string>{"1国标文章", "2统一码文章"}));
  // The closing message combines the stored and failed counts with the first fetch failure and its
  // address.
  EXPECT_EQ(ArticleRunMessage(summary),
            "采集完毕！\n\n已保存 2 篇，失败 1 篇。\n\n有 1 篇文章未能读取：服务器返回错误 404 " +
                base + "/news/a.php?x=1&y=2");
}

TEST_F(ArticleRunTest, SameTitleKeepsBothAndAMissingListGoesOn) {
  // A save path that is only a folder gives ".txt" files. Pages 2 and 3 both serve an article with
  // the same title, and one of the list pages yields no list.
  CollectRule rule = SiteRule(services_.Base(), Dir("out/"));
  rule.first = "2";
  rule.last = "3";
  const ArticleRunSummary summary = Run(rule);
  EXPECT_EQ(summary.stored, 2);
  EXPECT_EQ(summary.renamed, 1);
  EXPECT_EQ(ReadFileBytes(File("out/统一码文章.txt")).value_or(""),
            ToAnsiBytes("<p>统一码的正文。</p>"));
  EXPECT_EQ(ReadFileBytes(File("out/统一码文章1.txt")).value_or(""), ToAnsiBytes("同名的第二篇。"));
  // The second file of a repeated title gets "1" appended before the extension, and the run counts
  // it as renamed.
  EXPECT_TRUE(events_.Logged("【保存】标题重复，另存为 统一码文章1.txt"));
  EXPECT_TRUE(events_.Logged("【列表页】提取列表的开始和结束段失败，请检查拼接代码！"));
  EXPECT_EQ(events_.log.back(), "结束任务");
}

TEST_F(ArticleRunTest, LimitStopsInTheMiddleOfAListPage) {
  CollectRule rule = SiteRule(services_.Base(), Dir("out/"));
  // The limit ends the run after the second stored article, before the third link of the same page
  // is fetched.
  rule.limit = "2";
  const ArticleRunSummary summary = Run(rule);
  EXPECT_EQ(summary.stored, 2);
  EXPECT_TRUE(summary.limit_reached);
  EXPECT_EQ(RequestsOf("/news/a.php"), 0u);
}

TEST_F(ArticleRunTest, ACounterToTheLargestNumberRunsUntilTheLimit) {
  CollectRule rule = SiteRule(services_.Base(), Dir("out/"));
  // The counter itself would run almost without end; only the limit stops it, still on the first
  // list page.
  rule.last = "99999999999999999999";
  rule.limit = "2";
  const ArticleRunSummary summary = Run(rule);
  EXPECT_EQ(summary.stored, 2);
  EXPECT_TRUE(summary.limit_reached);
  EXPECT_EQ(summary.list_pages, 1);
}

TEST_F(ArticleRunTest, AFileThatCannotBeWrittenIsReported) {
  // A directory at the file's path makes that write fail while the other article is still saved.
  std::filesystem::create_directories(File("out/国标文章.txt"));  // a folder in the file's place
  const ArticleRunSummary summary = Run(SiteRule(services_.Base(), Dir("out/")));
  EXPECT_EQ(summary.stored, 1);
  EXPECT_EQ(summary.failed_writes, 1);
  EXPECT_TRUE(events_.Logged("【保存】失败：" + Dir("out/国标文章.txt") + "："));
  const std::string message = ArticleRunMessage(summary);
  // Failed is 2 here: one write failure plus the 404 fetch failure. The message then names the
  // unwritable path separately.
  EXPECT_TRUE(message.starts_with("采集完毕！\n\n已保存 1 篇，失败 2 篇。")) << message;
  EXPECT_NE(message.find("\n\n有 1 篇文章未能保存：" + Dir("out/国标文章.txt")), std::string::npos)
      << message;
}

TEST_F(ArticleRunTest, AccessOutputReadsBackThroughOurReaderAndMdbTools) {
  const std::string path = Dir("库/采集.mdb");
  ASSERT_EQ(Run(SiteRule(services_.Base(), path)).stored, 2);
  // Without a new database the next run adds to the one there.
  ASSERT_EQ(Run(SiteRule(services_.Base(), path)).stored, 2);
  std::string error;
  auto table = AccessTable::OpenForReading(File("库/采集.mdb"), kBuiltInTableName, &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->RecordCount(), 4u);
  std::string text;
  // Record 2 is the second article stored, with the title in field 2 and the body in field 3.
  ASSERT_TRUE(table->ReadField(2, 2, &text, &error));
  EXPECT_EQ(text, "统一码文章");
  ASSERT_TRUE(table->ReadField(2, 3, &text, &error));
  EXPECT_EQ(text, "<p>统一码的正文。</p>");
  // The reader is released before the next run replaces the file it has open.
  table.reset();
  // A new database replaces the file.
  ASSERT_EQ(Run(SiteRule(services_.Base(), path), true).stored, 2);
  table = AccessTable::OpenForReading(File("库/采集.mdb"), kBuiltInTableName, &error);
  EXPECT_EQ(table->RecordCount(), 2u);
  // It was filled under a temporary name, moved into place when the run ended.
  EXPECT_FALSE(std::filesystem::exists(MdbDatabase::UnpublishedPath(File("库/采集.mdb"))));
  // The cross-check with mdb-export is optional and is skipped when the tool is not installed.
  if (std::system("command -v mdb-export >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mdb-export";
  const std::string command = "mdb-export '" + path + "' Brenvo";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string csv;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    csv.append(buffer, got);
  ::pclose(pipe);
  EXPECT_NE(csv.find("\"国标文章\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"<p>统一码的正文。</p>\""), std::string::npos) << csv;
}

TEST_F(ArticleRunTest, LibraryOutputGoesIntoTheLibraryTheRunNames) {
  // The folder of the save path holds the library, and the file stem names it.
  ASSERT_EQ(Run(SiteRule(services_.Base(), Dir("库/采集文章.edb"))).stored, 2);
  LibraryStore store;
  ASSERT_TRUE(store.SetDirectory(File("库")));
  ASSERT_TRUE(store.OpenLibrary("采集文章"));
  ASSERT_EQ(store.RecordCount(), 2u);
  // In the library, field 1 holds the title and field 2 the body of the current record.
  ASSERT_TRUE(store.GoToRecord(1));
  EXPECT_EQ(store.ReadText(1), "国标文章");
  EXPECT_EQ(store.ReadText(2), "<p>国标编码的正文，第一段。</p><p>第二段</p>");
}

TEST_F(ArticleRunTest, AnAccessFileThatIsNoDatabaseStopsTheStart) {
  std::filesystem::create_directories(File("x"));
  std::FILE* file = std::fopen(File("x/坏.mdb").c_str(), "wb");
  std::fputs("not a database", file);
  std::fclose(file);
  // Opening the output fails before any list page is requested, and the error is returned in
  // open_error instead of starting the run.
  const ArticleRunSummary summary = Run(SiteRule(services_.Base(), Dir("x/坏.mdb")));
  EXPECT_TRUE(summary.open_error.starts_with("连接 Access 数据库失败！")) << summary.open_error;
  EXPECT_EQ(services_.RequestCount(), 0u);
}

// A site whose list links to one article that never answers.
class StallingSite {
 public:
  StallingSite()
      : server_([this](RawConnection& connection) {
          const std::string head = connection.ReadRequestHead();
          if (head.starts_with("GET /list")) {
            const std::string body = "<body><ul class=\"list\"><a href=\"stall.htm\"></ul></body>";
            connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            return;
          }
          ++stalled_;
          connection.Sleep(60'000);
        }) {}
  std::string Base() const { return server_.Url(""); }
  int stalled() const { return stalled_.load(); }

 private:
  // The counter is atomic because the server thread writes it while the test thread polls it.
  std::atomic<int> stalled_{0};
  RawHttpServer server_;
};

TEST_F(ArticleRunTest, AStopDuringAStalledRequestEndsTheRunAtOnce) {
  StallingSite site;
  CollectRule rule = SiteRule(site.Base(), Dir("out/"));
  rule.prefix = site.Base() + "/list";
  // The stopper waits until the article request is stalling, gives it 50 ms more, then sets the
  // stop.
  std::thread stopper([&] {
    while (site.stalled() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop_.Set();
  });
  ArticleRunOptions options;
  options.rule = rule;
  options.user_home = Dir();
  const auto started = std::chrono::steady_clock::now();
  const ArticleRunSummary summary = RunArticleCollector(options, session_, stop_, events_);
  stopper.join();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.stored, 0);
  EXPECT_EQ(site.stalled(), 1);
  // The run must return well before the 60 s stall ends, so the stop has to break the pending
  // request rather than wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(events_.log.back(), "结束任务");
}

TEST_F(ArticleRunTest, AStalledArticleEndsInItsTimeLimitAndTheLogSaysSo) {
  StallingSite site;
  CollectRule rule = SiteRule(site.Base(), Dir("out/"));
  rule.prefix = site.Base() + "/list";
  ArticleRunOptions options;
  options.rule = rule;
  options.user_home = Dir();
  // With a 1 s timeout each try ends, and three tries give three stalled requests, three failed
  // fetches and one failed article.
  options.timeout_seconds = 1;
  options.retry_pause_ms = 10;
  const ArticleRunSummary summary = RunArticleCollector(options, session_, stop_, events_);
  EXPECT_EQ(site.stalled(), 3);
  EXPECT_EQ(summary.failed_fetches, 3);
  EXPECT_TRUE(events_.Logged("【文章页】读取失败：超时"));
  EXPECT_EQ(summary.stored, 0);  // nothing after the third try: counted as failed
  EXPECT_EQ(summary.failed_articles, 1);
  EXPECT_TRUE(events_.Logged("【文章页】未保存：超时"));
  EXPECT_EQ(events_.log.back(), "结束任务");
}


bool Put(const std::filesystem::path& file, const std::string& bytes) {
  // The bytes are written in binary mode, and the stream state tells whether the write succeeded.
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// The rule of the hostile site: one list page, links in href="...", title and body marked.
CollectRule HostileRule(const std::string& list, const std::string& save_path) {
  // The list comes from the fixed list as a single address, and tag removal is on.
  CollectRule rule = DefaultCollectRule();
  rule.counter = false;
  rule.fixed = list;
  rule.list_start = "<ul>";
  rule.list_end = "</ul>";
  rule.article_start = "href=\"";
  rule.article_end = "\"";
  rule.title_start = "<h1>";
  rule.title_end = "</h1>";
  rule.body_start = "<div id=\"content\">";
  rule.body_end = "</div>";
  rule.remove_tags = true;
  rule.save_path = save_path;
  return rule;
}

TEST_F(ArticleRunTest, AHostileSiteStoresOnlyTheArticlesItReallyServes) {
  HostileSite site;
  // A link planted in the output folder that leads out of it.
  std::filesystem::create_directories(File("out"));
  std::filesystem::create_directories(File("outside"));
  ASSERT_TRUE(Put(File("outside/target.txt"), "original"));
  // The symlink inside the output folder points at a file outside it.
  std::filesystem::create_symlink(File("outside/target.txt"), File("out/planted.txt"));

  const ArticleRunSummary summary = Run(HostileRule(site.Url("/list.htm"), Dir("out/")));

  // Links to local files and other schemes are skipped with their reason; nothing local is
  // read or stored.
  EXPECT_EQ(summary.skipped_links, 6);
  EXPECT_TRUE(events_.Logged("【列表页】跳过非网页链接（file:） file:///etc/passwd"));
  EXPECT_TRUE(events_.Logged("【列表页】跳过非网页链接（javascript:） javascript:alert(1)"));
  // Stored: the good page, the charset lie read right, the hidden name made visible, the
  // planted link replaced, the server error that went away on the second try, the tag bomb.
  EXPECT_EQ(summary.stored, 6);
  EXPECT_EQ(ReadFileBytes(File("out/好文章.txt")).value_or(""), ToAnsiBytes("第一篇的正文"));
  EXPECT_EQ(ReadFileBytes(File("out/谎报编码.txt")).value_or(""), ToAnsiBytes("国标编码的正文"));
  // A title starting with "." is saved under a fullwidth dot, so no hidden file is created.
  EXPECT_EQ(ReadFileBytes(File("out/．bashrc.txt")).value_or(""), ToAnsiBytes("点开头的标题"));
  EXPECT_FALSE(std::filesystem::exists(File("out/.bashrc.txt")));
  EXPECT_EQ(ReadFileBytes(File("outside/target.txt")).value_or(""), "original");
  // The planted link is replaced by a regular file with the article, and the file it pointed to
  // keeps its bytes.
  EXPECT_FALSE(std::filesystem::is_symlink(File("out/planted.txt")));
  EXPECT_EQ(ReadFileBytes(File("out/planted.txt")).value_or(""), ToAnsiBytes("新的正文"));
  EXPECT_EQ(ReadFileBytes(File("out/重试成功.txt")).value_or(""), ToAnsiBytes("第二次读到的正文"));
  // The 503 page succeeds on its second request.
  EXPECT_EQ(site.RequestsOf("/e503.htm"), 2);
  EXPECT_TRUE(ReadFileBytes(File("out/标签炸弹.txt")).value_or("").ends_with(ToAnsiBytes("炸弹后的正文")));
  // Failed, and stored nowhere: server errors after three tries, a refusal at once, a
  // server that says nothing, a page without title and body, the list's own fragment.
  EXPECT_EQ(summary.failed_articles, 5);
  // A 500 gets three tries, a 404 only one, and the silent and empty pages three each.
  EXPECT_EQ(site.RequestsOf("/e500.htm"), 3);
  EXPECT_EQ(site.RequestsOf("/e404.htm"), 1);
  EXPECT_EQ(site.RequestsOf("/silent.htm"), 3);
  EXPECT_EQ(site.RequestsOf("/empty.htm"), 3);
  EXPECT_TRUE(events_.Logged("【文章页】未保存：服务器返回错误 500 " + site.Url("/e500.htm")));
  EXPECT_TRUE(events_.Logged("【文章页】未保存：页面中找不到标题和正文 " + site.Url("/empty.htm")));
  // "#top" is the list page itself, not the folder.
  EXPECT_EQ(site.RequestsOf("/"), 0);
  // "#top" resolves to list.htm#top, so list.htm is fetched twice: once as the list and once as an
  // article whose body comes out empty.
  EXPECT_EQ(site.RequestsOf("/list.htm"), 2);
  EXPECT_TRUE(events_.Logged("【文章页】未保存：正文为空 " + site.Url("/list.htm#top")));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(File("out"))) {
    (void)entry;
    ++files;
  }
  // Six entries in the folder match the six stored articles, the replaced planted file among them.
  EXPECT_EQ(files, 6u);
  const std::string message = ArticleRunMessage(summary);
  EXPECT_TRUE(message.starts_with("采集完毕！\n\n已保存 6 篇，失败 5 篇。")) << message;
  EXPECT_NE(message.find("跳过了 6 个不是网页地址的链接。"), std::string::npos) << message;
}

TEST_F(ArticleRunTest, TypedLocalListPagesAreReadOnlyWhenTheyAreFilesOfBoundedSize) {
  HostileSite site;
  // A saved list page whose links are one web address and one local (relative) file.
  ASSERT_TRUE(Put(File("列表.htm"), "<ul><a href=\"" + site.Url("/good.htm") +
                                                  "\"><a href=\"secret.htm\"></ul>"));
  ASSERT_TRUE(Put(File("secret.htm"), "<h1>秘密</h1><div id=\"content\">本机文件</div>"));
  ASSERT_EQ(::mkfifo(File("管道").c_str(), 0600), 0);
  std::filesystem::create_directories(File("文件夹"));
  const std::string fixed = Dir("管道") + "\n/dev/zero\n" + Dir("文件夹") + "\nfile://localhost" +
                            Dir("列表.htm") + "\nfile://elsewhere/etc/passwd";
  const ArticleRunSummary summary = Run(HostileRule(fixed, Dir("out/")));
  // A FIFO, a device and a directory are each refused before reading, so none of them blocks or
  // reads without end.
  EXPECT_TRUE(events_.Logged("【列表页】读取失败：不是普通文件 " + Dir("管道")));
  EXPECT_TRUE(events_.Logged("【列表页】读取失败：不是普通文件 /dev/zero"));
  EXPECT_TRUE(events_.Logged("【列表页】读取失败：不是普通文件 " + Dir("文件夹")));
  EXPECT_TRUE(events_.Logged("【列表页】读取失败：不是本机文件 file://elsewhere/etc/passwd"));
  EXPECT_EQ(summary.stored, 1);
  EXPECT_EQ(summary.skipped_links, 1);
  EXPECT_EQ(ReadFileBytes(File("out/好文章.txt")).value_or(""), ToAnsiBytes("第一篇的正文"));
  EXPECT_FALSE(std::filesystem::exists(File("out/秘密.txt")));
  // All five fixed entries count as list pages, including the four that failed to read.
  EXPECT_EQ(summary.list_pages, 5);
}

TEST(ArticleRuleTest, TagRemovalOfAPageOfUnclosedTagsEndsAtAStop) {
  std::string bomb;
  // 400,000 unclosed "<b" make a page in which no tag ever ends.
  for (int i = 0; i < 400'000; ++i) bomb += "<b";
  StopFlag stop;
  stop.Set();
  // With the stop already set, the removal gives up and returns an empty string.
  EXPECT_EQ(RemoveTagsAndTexts(bomb, true, {}, &stop), "");
  // Without a stop the scan ends, and as the search does: the first "<" reaches the ">".
  StopFlag go_on;
  // The first "<" pairs with the ">" of "<i>", so the whole run of "<b" and the tag are removed,
  // leaving "x".
  EXPECT_EQ(RemoveTagsAndTexts(bomb + "<i>x", true, {}, &go_on), "x");
  // A tag does not span a line break: the "<b" run before "\n" stays, and only "<i>" is removed.
  EXPECT_EQ(RemoveTagsAndTexts(bomb + "\n<i>x", true, {}, &go_on), bomb + "\nx");
}

}  // namespace
}  // namespace brenvo

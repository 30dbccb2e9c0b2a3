/*
 * Tests the long-tail collector: suggestions cut from search and shopping pages, request
 * addresses, word-list and seed tests, and whole runs. SuggestingServer answers every /s query
 * with a related-search table holding the phrase plus 甲, the phrase plus 乙, and 共同, and records
 * each phrase searched. RecordingEvents gathers what a run logs, accepts and tells the user. The
 * run tests compare the order of searched phrases and accepted suggestions against fixed lists.
 */
#include "collectors/long_tail.h"

#include <gtest/gtest.h>

#include "collector_fixtures.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

TEST(LongTailTest, SuggestionsAreCutFromTheirSections) {
  EXPECT_EQ(SearchSuggestions(ReadCollectorFixture("related_search.html")),
            (std::vector<std::string>{"女装品牌", "女装搭配", "男装"}));
  // The shopping suggestion keeps its trailing space, so suggestions are not trimmed.
  EXPECT_EQ(ShoppingSuggestions(ReadCollectorFixture("shopping_suggest.html")),
            (std::vector<std::string>{"女装 ", "女装外套"}));
  EXPECT_TRUE(SearchSuggestions("<html>no section</html>").empty());
}

TEST(LongTailTest, RequestAddresses) {
  // Search requests percent-encode the phrase's UTF-8 bytes, with the space as %20, and add the tn
  // parameter that the fixture server answers with related searches.
  EXPECT_EQ(SearchSuggestionUrl("http://h", "女 装"), "http://h/s?wd=%E5%A5%B3%20%E8%A3%85&tn=sogouie_dg");
  // Shopping requests write 中 as two bytes rather than UTF-8, and keep 'a' as is.
  EXPECT_EQ(ShoppingSuggestionUrl("http://t/", "中a"), "http://t/search?q=%D6%D0a");
}

TEST(LongTailTest, WordListsMatchAnywhereWithWildcards) {
  struct Case {
    std::string list, phrase;
    bool matches;
  };
  const Case cases[] = {
      {"女装|男装", "时尚女装品牌", true},  {"女*牌", "女装品牌", true},
      {"女?品", "女装品牌", true},  // ? keeps its pattern meaning         {"ABC", "xabcx", true},
      {"a.b", "axb", false},                {"a.b", "a.b", true},
  };
  // The cases show '|' separating words, '*' matching any run of characters, and '.' matching only
  // itself.
  for (const Case& c : cases) {
    EXPECT_EQ(WordListFilter(c.list).Matches(c.phrase), c.matches) << c.list << " " << c.phrase;
  }
  // An empty list makes an inactive filter.
  EXPECT_FALSE(WordListFilter("").active());
  EXPECT_FALSE(WordListFilter("a(").active());  // not a pattern: the filter is off
}

TEST(LongTailTest, SeedTestWithAndWithoutSplitting) {
  EXPECT_TRUE(ContainsSeed("时尚女装", "女装", false));
  EXPECT_FALSE(ContainsSeed("女士外套", "女装", false));
  // With splitting, one character of the seed is enough: 女 is in 女士外套, while 男士外套 shares none.
  EXPECT_TRUE(ContainsSeed("女士外套", "女装", true));
  EXPECT_FALSE(ContainsSeed("男士外套", "女装", true));
  // The whole-seed test ignores case.
  EXPECT_TRUE(ContainsSeed("Big SALE", "sale", false));
}

// A search service whose related searches for a phrase are the phrase followed by 甲 and 乙,
// and nothing for phrases listed as empty.
class SuggestingServer {
 public:
  // Phrases in `empty` get a page with no table, which the run sees as zero suggestions.
  explicit SuggestingServer(std::vector<std::string> empty = {}) : empty_(std::move(empty)) {
    server_.server().Get("/s", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string phrase = request.get_param_value("wd");
      {
        std::lock_guard lock(mutex_);
        // Recorded under the lock before answering, so Searched() lists phrases in the order the
        // run asked for them.
        searched_.push_back(phrase);
      }
      std::string page = "<html><body>";
      if (std::find(empty_.begin(), empty_.end(), phrase) == empty_.end()) {
        // 共同 is the same for every phrase and holds no seed, which lets the tests see the seed
        // test, duplicate handling and the fast filter at work.
        page += "<table><tr><th>相关搜索</th><td><a href=\"/1\">" + phrase + "甲</a></td><td><a href=\"/2\">" +
                phrase + "乙</a></td><td><a href=\"/3\">共同</a></td></tr></table>";
      }
      response.set_content(page + "</body></html>", "text/html; charset=utf-8");
    });
    server_.Start();
  }
  std::string Base() const { return server_.Url(""); }
  std::vector<std::string> Searched() {
    std::lock_guard lock(mutex_);
    return searched_;
  }

 private:
  std::vector<std::string> empty_;
  HttpTestServer server_;
  std::mutex mutex_;
  std::vector<std::string> searched_;
};

// Collects the run's callbacks. NoSuggestions also checks that the run set paused before telling
// the user, then clears it.
struct RecordingEvents : LongTailEvents {
  explicit RecordingEvents(LongTailControl& c) : control(c) {}
  void Log(std::string_view message) override { log.emplace_back(message); }
  void Accepted(std::string_view phrase) override { accepted.emplace_back(phrase); }
  void NoSuggestions(std::string_view message) override {
    told.emplace_back(message);
    EXPECT_TRUE(control.paused.load());
    control.paused.store(false);  // the user's OK
  }
  LongTailControl& control;
  std::vector<std::string> log, accepted, told;
};

// A limit of 0 means no limit: only the case with a limit expects summary.stopped.
struct LayerCase {
  std::string name;
  std::int64_t layers;
  bool fast_filter;
  std::int64_t limit;
  std::vector<std::string> searched;
  std::vector<std::string> accepted;
};

TEST(LongTailRunTest, LayersFiltersAndLimit) {
  const std::vector<std::string> two_layers = {"女甲", "女乙", "女甲甲", "女甲乙", "女乙甲", "女乙乙",
                                               "男甲", "男乙", "男甲甲", "男甲乙", "男乙甲", "男乙乙"};
  // Every phrase's suggestions are itself + 甲, itself + 乙, and 共同, which lacks the seed.
  const std::vector<LayerCase> cases = {
      {"one layer searches only the seeds", 1, false, 0, {"女", "男"}, {"女甲", "女乙", "男甲", "男乙"}},
      // Without the fast filter the rejected 共同 is searched in the next layer too.
      {"rejected ones searched next", 2, false, 0,
       {"女", "女甲", "女乙", "共同", "男", "男甲", "男乙", "共同"}, two_layers},
      {"fast filter searches accepted ones only", 2, true, 0,
       {"女", "女甲", "女乙", "男", "男甲", "男乙"}, two_layers},
      {"the limit ends the run", 3, false, 4, {"女", "女甲"}, {"女甲", "女乙", "女甲甲", "女甲乙"}},
  };
  // In the limit case, 女 gives 女甲 and 女乙, and 共同 lacks the seed. Layer two's search of 女甲 adds 女甲甲
  // and 女甲乙, and that fourth acceptance ends the run before 女乙 or 男 is searched.
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server, session and control for each case, so searched phrases and paused state do
    // not carry over.
    SuggestingServer server;
    WebSession session;
    StopFlag stop;
    LongTailControl control;
    RecordingEvents events(control);
    LongTailOptions options;
    options.search_base = server.Base();
    options.seeds = {"女", "男"};
    options.layers = c.layers;
    options.fast_filter = c.fast_filter;
    options.limit = c.limit;
    options.must_hold_seed = true;
    const LongTailSummary summary = RunLongTailCollector(options, session, stop, control, events);
    EXPECT_EQ(server.Searched(), c.searched);
    EXPECT_EQ(events.accepted, c.accepted);
    EXPECT_EQ(summary.found, static_cast<std::int64_t>(c.accepted.size()));
    EXPECT_EQ(summary.stopped, c.limit > 0);
    // The completion line is logged last even when the limit ended the run.
    EXPECT_EQ(events.log.back(), "采集完成！");
  }
}

TEST(LongTailRunTest, SeedTestAndMustNotListReject) {
  SuggestingServer server;
  WebSession session;
  StopFlag stop;
  LongTailControl control;
  RecordingEvents events(control);
  LongTailOptions options;
  options.search_base = server.Base();
  options.seeds = {"女"};
  options.layers = 1;
  options.must_hold_seed = true;
  options.must_not_contain = true;
  options.must_not_contain_list = "*乙";
  RunLongTailCollector(options, session, stop, control, events);
  // 共同 lacks the seed, 女乙 is on the must-not list.
  EXPECT_EQ(events.accepted, std::vector<std::string>{"女甲"});
  // The run opens its log with the option and engine lines, then a line per seed layer with its
  // phrase count; log[3] is not checked.
  EXPECT_EQ(events.log[0], "【必须包含】 假");
  EXPECT_EQ(events.log[1], "【不能包含】 真");
  EXPECT_EQ(events.log[2], "【工作引擎】百度");
  EXPECT_EQ(events.log[4], "已进入“女”层次 1 搜索词数 1");
}

TEST(LongTailRunTest, ASuggestionAcceptedForAnEarlierSeedIsNotAcceptedAgain) {
  SuggestingServer server;
  WebSession session;
  StopFlag stop;
  LongTailControl control;
  RecordingEvents events(control);
  LongTailOptions options;
  options.search_base = server.Base();
  options.seeds = {"女", "男"};
  options.layers = 1;
  RunLongTailCollector(options, session, stop, control, events);
  // 共同 is accepted once for 女 and dropped for 男, so acceptances stay unique across seeds. With
  // must_hold_seed not set, suggestions lacking the seed are accepted.
  EXPECT_EQ(events.accepted, (std::vector<std::string>{"女甲", "女乙", "共同", "男甲", "男乙"}));
}

TEST(LongTailRunTest, NoSuggestionsPausesForTheMessageOrLogsWhenQuiet) {
  // Each pass uses a fresh server whose phrase 空 gets no table. One pass shows the message, the
  // other only logs it.
  for (const bool quiet : {false, true}) {
    SuggestingServer server({"空"});
    WebSession session;
    StopFlag stop;
    LongTailControl control;
    RecordingEvents events(control);
    LongTailOptions options;
    options.search_base = server.Base();
    options.seeds = {"空", "女"};
    options.layers = 1;
    options.quiet_on_zero = quiet;
    RunLongTailCollector(options, session, stop, control, events);
    const std::string said = "词语【空】获取长尾词数为 0 个！";
    if (quiet) {
      EXPECT_TRUE(events.told.empty());
      EXPECT_NE(std::find(events.log.begin(), events.log.end(), said), events.log.end());
    } else {
      ASSERT_EQ(events.told.size(), 1u);
      // The message goes on past the zero count with more text, so only its start is checked.
      EXPECT_TRUE(events.told[0].starts_with(said + "很可能是搜索引擎禁止了频繁的访问"));
    }
    EXPECT_EQ(server.Searched().size(), 2u);  // the run went on with the next seed
  }
}

TEST(LongTailRunTest, BothEnginesAskSearchThenShopping) {
  FixtureServices services;
  WebSession session;
  StopFlag stop;
  LongTailControl control;
  RecordingEvents events(control);
  LongTailOptions options;
  options.search_base = services.Base();
  options.shopping_base = services.Base();
  options.seeds = {"女装"};
  options.layers = 1;
  options.engine = SuggestionEngine::kBoth;
  RunLongTailCollector(options, session, stop, control, events);
  // With both engines the related searches come first, then the shopping suggestions. 男装 is
  // accepted because no seed test was asked for.
  EXPECT_EQ(events.accepted,
            (std::vector<std::string>{"女装品牌", "女装搭配", "男装", "女装 ", "女装外套"}));
  // Requests() holds decoded parameter values, so the shopping query shows as raw bytes.
  const auto requests = services.Requests();
  // One request per engine, for the one seed in one layer.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("/s?"));
  EXPECT_EQ(requests[1], "/search?q=\xC5\xAE\xD7\xB0");  // the GBK bytes of 女装
}

}  // namespace
}  // namespace brenvo

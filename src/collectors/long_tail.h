#ifndef BRENVO_COLLECTORS_LONG_TAIL_H_
#define BRENVO_COLLECTORS_LONG_TAIL_H_

// The long-tail word collector: from each seed keyword, layer by layer, the related-search
// suggestions of the web search and the did-you-mean suggestions of the shopping search,
// filtered by the must / must-not lists, the seed test and the run's accepted set.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"

namespace brenvo {

class RegexObject;
class WebSession;

enum class SuggestionEngine { kSearch = 0, kShopping = 1, kBoth = 2, kEither = 3 };

// The suggestions on a web-search page: in the part between ">相关搜索<" and "</table>",
// each text between "\">" and the next "</a>".
std::vector<std::string> SearchSuggestions(std::string_view page);
// The suggestions on a shopping-search page: in the part between
// <div class="hd">你是不是想找:</div> and "</ul>", the text of each link.
std::vector<std::string> ShoppingSuggestions(std::string_view page);

// The request paths: "/s?wd=" + phrase + "&tn=sogouie_dg" (the phrase percent-encoded in
// UTF-8) and "/search?q=" + the phrase's system-code-page bytes percent-encoded.
std::string SearchSuggestionUrl(std::string_view search_base, std::string_view phrase);
std::string ShoppingSuggestionUrl(std::string_view shopping_base, std::string_view phrase);

// A word list of the filters ("a|b*", * and ? wildcards) and whether a phrase matches it
// anywhere, without regard to case. An empty list, or one that is no valid pattern, is
// inactive.
class WordListFilter {
 public:
  explicit WordListFilter(std::string_view list);
  ~WordListFilter();
  bool active() const { return active_; }
  bool Matches(std::string_view phrase) const;

 private:
  std::unique_ptr<RegexObject> regex_;  // Matches() runs it; the filter is used by one run
  bool active_ = false;
};

// Whether a suggestion passes the seed test: it contains the seed (ignoring case), or with
// `split` any single character of it.
bool ContainsSeed(std::string_view suggestion, std::string_view seed, bool split);

struct LongTailOptions {
  std::string search_base;
  std::string shopping_base;
  std::vector<std::string> seeds;  // lines of the seed box, trimmed, empty ones left out
  std::int64_t layers = 5;         // below 1 counts as 1
  std::int64_t limit = 1000;       // 0: no limit
  SuggestionEngine engine = SuggestionEngine::kSearch;
  bool must_contain = false;
  std::string must_contain_list;
  bool must_not_contain = false;
  std::string must_not_contain_list;
  bool must_hold_seed = false;  // "结果必含关键词"
  bool split_seed = false;      // "智能拆分字匹配"
  bool quiet_on_zero = false;   // "获取为0时不提示"
  bool fast_filter = false;     // "高速筛选"
  bool delay = false;           // "每次搜索延时"
  std::int64_t delay_min_ms = 1500;
  std::int64_t delay_max_ms = 1600;
  double timeout_seconds = 0;   // of each request; 0: 40 seconds
};

// What the run tells its window; called on the run's thread.
class LongTailEvents {
 public:
  virtual ~LongTailEvents() = default;
  virtual void Log(std::string_view message) = 0;
  // An accepted suggestion, for the result box.
  virtual void Accepted(std::string_view phrase) = 0;
  // A phrase gave no suggestion and the user is to be told; the run has set `paused` and
  // waits until the window clears it (after its message).
  virtual void NoSuggestions(std::string_view message) = 0;
};

// Shared between the run and its window: the pause button's state.
struct LongTailControl {
  std::atomic<bool> paused{false};
};

struct LongTailSummary {
  std::int64_t found = 0;
  std::int64_t searched = 0;
  std::int64_t failed_requests = 0;
  std::string failure;  // the reason of the last failed request
  bool stopped = false;
};

// The text of the engine choice, for the log.
std::string_view EngineText(SuggestionEngine engine);

LongTailSummary RunLongTailCollector(const LongTailOptions& options, WebSession& session,
                                     StopFlag& stop, LongTailControl& control,
                                     LongTailEvents& events);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_LONG_TAIL_H_

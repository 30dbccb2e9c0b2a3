/*
 * Gathers long-tail search phrases layer by layer. From each seed it fetches suggestion pages of a
 * search service, a shopping service or both, and cuts out the suggested phrases. It filters them
 * and feeds them back as the next layer, up to the layer count. LongTailRun keeps the phrases
 * searched for the current seed, the phrases accepted over the whole run (ASCII lower case) and
 * the summary. Between phrases it waits while the shared control is paused, and it ends on the
 * stop flag or at the found limit.
 */
#include "collectors/long_tail.h"

#include <memory>
#include <unordered_set>

#include "core/random.h"
#include "core/utf8.h"
#include "regex/escape.h"
#include "regex/regex_object.h"
#include "web/pause.h"
#include "web/url_text.h"
#include "web/web_services.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Only ASCII letters are folded; other characters compare byte for byte.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  return AsciiLower(text).find(AsciiLower(part)) != std::string::npos;
}

std::string_view BoolText(bool value) { return value ? "真" : "假"; }

}  // namespace

std::vector<std::string> SearchSuggestions(std::string_view page) {
  std::vector<std::string> found;
  std::int64_t position = 1;
  const std::string section = TextBetween(page, ">相关搜索<", "</table>", position);
  // Each suggestion is the text between "\">" and "</a>" in the related-search section; the first
  // empty piece ends the list.
  BetweenWalk walk(section, "\">", "</a>");
  for (;;) {
    std::string suggestion = walk.Next();
    if (suggestion.empty()) break;
    found.push_back(std::move(suggestion));
  }
  return found;
}

std::vector<std::string> ShoppingSuggestions(std::string_view page) {
  std::vector<std::string> found;
  std::int64_t position = 1;
  const std::string section = TextBetween(page, "<div class=''hd''>你是不是想找:</div>", "</ul>",
                                          position, BetweenOptions{.quote_markers = true});
  BetweenWalk walk(section, "<a", "</a>");
  for (;;) {
    std::string link = walk.Next();
    if (link.empty()) break;
    // The piece from the walk ends right after the link text, with no '<'; appending one gives the
    // inner cut its end marker, so `href=...>phrase` yields "phrase".
    link += "<";
    std::int64_t inner = 1;
    std::string suggestion = TextBetween(link, ">", "<", inner);
    if (suggestion.empty()) break;
    found.push_back(std::move(suggestion));
  }
  return found;
}

std::string SearchSuggestionUrl(std::string_view search_base, std::string_view phrase) {
  // The search service gets the phrase percent-encoded as UTF-8, the shopping service (below) as
  // ANSI.
  return ServiceUrl(search_base, "/s?wd=" + PercentEncodeUtf8(phrase) + "&tn=sogouie_dg");
}

std::string ShoppingSuggestionUrl(std::string_view shopping_base, std::string_view phrase) {
  return ServiceUrl(shopping_base, "/search?q=" + PercentEncodeAnsi(phrase));
}

WordListFilter::WordListFilter(std::string_view list) {
  // An empty list, like an invalid pattern below, leaves the filter inactive, and an inactive
  // filter matches no phrase.
  if (list.empty()) return;
  regex_ = std::make_unique<RegexObject>();
  regex_->Create(WildcardToPattern(list), true);
  active_ = regex_->PatternValid();
}

WordListFilter::~WordListFilter() = default;

bool WordListFilter::Matches(std::string_view phrase) const {
  return active_ && regex_->MatchesWhole(phrase, true);
}

bool ContainsSeed(std::string_view suggestion, std::string_view seed, bool split) {
  // With `split`, any single UTF-8 character of the seed found in the suggestion is enough; for
  // example, seed "ab" accepts "xbx".
  if (ContainsNoCase(suggestion, seed)) return true;
  if (!split) return false;
  std::size_t pos = 0;
  while (pos < seed.size()) {
    const std::size_t start = pos;
    DecodeUtf8At(seed, pos);
    if (ContainsNoCase(suggestion, seed.substr(start, pos - start))) return true;
  }
  return false;
}

std::string_view EngineText(SuggestionEngine engine) {
  switch (engine) {
    case SuggestionEngine::kSearch:
      return "百度";
    case SuggestionEngine::kShopping:
      return "淘宝";
    case SuggestionEngine::kBoth:
      return "百度和淘宝";
    case SuggestionEngine::kEither:
      return "百度或淘宝";
  }
  // Reached only for a value outside the four named ones.
  return "百度";
}

namespace {

class LongTailRun {
 public:
  LongTailRun(const LongTailOptions& options, WebSession& session, StopFlag& stop,
              LongTailControl& control, LongTailEvents& events)
      : options_(options),
        session_(session),
        stop_(stop),
        control_(control),
        events_(events),
        must_(options.must_contain ? options.must_contain_list : std::string()),
        must_not_(options.must_not_contain ? options.must_not_contain_list : std::string()) {
    random_.SeedFromClock();
  }

  LongTailSummary Run() {
    events_.Log(std::string("【必须包含】 ") + std::string(BoolText(must_.active())));
    events_.Log(std::string("【不能包含】 ") + std::string(BoolText(must_not_.active())));
    events_.Log(std::string("【工作引擎】") + std::string(EngineText(options_.engine)));
    events_.Log("开始采集..");
    // A layer count below 1 still searches the seed itself once.
    const std::int64_t layers = std::max<std::int64_t>(1, options_.layers);
    for (const std::string& seed : options_.seeds) {
      if (seed.empty()) continue;
      // Searched phrases are forgotten for each seed, so a phrase may be searched again under
      // another seed; `found_` is kept, so a phrase is accepted at most once a run.
      searched_.clear();
      std::vector<std::string> layer_list{seed};
      // Layer 1 searches the seed, and each later layer searches what the one before gathered.
      // With layers 2, the seed and its suggestions are searched; the phrases gathered in layer 2
      // are never searched.
      for (std::int64_t layer = 1;; ++layer) {
        events_.Log("已进入“" + seed + "”层次 " + std::to_string(layer) + " 搜索词数 " +
                    std::to_string(layer_list.size()));
        std::vector<std::string> next;
        for (const std::string& phrase : layer_list) {
          Process(phrase, seed, next);
          // Checked after each phrase, so a stop, pause or limit takes effect between requests.
          // Accepted suggestions are added per page, so with limit 10 and 8 found, a page with 5
          // accepted leaves found at 13.
          if (!Continue()) {
            summary_.stopped = true;
            events_.Log("采集完成！");
            return summary_;
          }
        }
        if (layer >= layers) break;
        layer_list = std::move(next);
      }
    }
    events_.Log("采集完成！");
    return summary_;
  }

 private:
  // Waits while paused; false when the run is to end.
  bool Continue() {
    while (control_.paused.load() && !stop_.IsSet()) PauseWithStop(10, stop_);
    if (stop_.IsSet()) return false;
    // A limit of 0 or less means no limit.
    return options_.limit <= 0 || summary_.found < options_.limit;
  }

  std::string Fetch(const std::string& url) {
    SessionRequest request;
    request.url = url;
    request.timeout_seconds = options_.timeout_seconds;
    FetchOutcome outcome;
    std::string page = session_.RequestText(request, 0, &stop_, &outcome);
    // A request ended by the stop flag is not counted; `failure` keeps only the latest reason.
    if (!outcome.ok() && outcome.failure != FetchFailure::kStopped) {
      ++summary_.failed_requests;
      summary_.failure = outcome.Reason();
      events_.Log("读取失败：" + url + " " + outcome.Reason());
    }
    return page;
  }

  std::vector<std::string> Suggestions(const std::string& phrase) {
    SuggestionEngine engine = options_.engine;
    if (engine == SuggestionEngine::kEither) {
      // With kEither, each phrase goes to one of the two services, picked at random.
      engine = random_.Below(2) == 1 ? SuggestionEngine::kShopping : SuggestionEngine::kSearch;
    }
    std::vector<std::string> list;
    if (engine == SuggestionEngine::kSearch || engine == SuggestionEngine::kBoth) {
      list = SearchSuggestions(Fetch(SearchSuggestionUrl(options_.search_base, phrase)));
    }
    // A stop during the search request skips the shopping request.
    if ((engine == SuggestionEngine::kShopping || engine == SuggestionEngine::kBoth) &&
        !stop_.IsSet()) {
      for (std::string& s :
           ShoppingSuggestions(Fetch(ShoppingSuggestionUrl(options_.shopping_base, phrase)))) {
        list.push_back(std::move(s));
      }
    }
    return list;
  }

  bool Accepts(const std::string& suggestion, const std::string& seed) const {
    if (must_.active() && !must_.Matches(suggestion)) return false;
    if (must_not_.active() && must_not_.Matches(suggestion)) return false;
    if (options_.must_hold_seed && !ContainsSeed(suggestion, seed, options_.split_seed)) {
      return false;
    }
    // Duplicates are tested in ASCII lower case, so case variants of a phrase count once.
    return found_.count(AsciiLower(suggestion)) == 0;
  }

  void Process(const std::string& phrase, const std::string& seed, std::vector<std::string>& next) {
    // A phrase already searched for this seed, in any ASCII case, costs no request and no delay.
    if (!searched_.insert(AsciiLower(phrase)).second) return;
    const std::vector<std::string> list = Suggestions(phrase);
    // A stop during the fetches drops this phrase uncounted.
    if (stop_.IsSet()) return;
    ++summary_.searched;
    if (list.empty()) {
      const std::string said = "词语【" + phrase + "】获取长尾词数为 0 个！";
      if (!options_.quiet_on_zero) {
        // The run pauses itself through the shared control and returns before the delay, so the
        // next Continue() waits until the window clears the pause or a stop is set.
        control_.paused.store(true);
        events_.NoSuggestions(said +
                              "很可能是搜索引擎禁止了频繁的访问，请歇息一会，或请换下 IP "
                              "再确定以便继续读取！");
        return;
      }
      events_.Log(said);
    } else {
      std::int64_t accepted = 0;
      for (const std::string& suggestion : list) {
        if (!Accepts(suggestion, seed)) continue;
        found_.insert(AsciiLower(suggestion));
        events_.Accepted(suggestion);
        ++accepted;
        // With fast_filter only accepted suggestions feed the next layer; otherwise every
        // suggestion does, rejected ones included, and repeats are skipped when processed.
        if (options_.fast_filter) next.push_back(suggestion);
      }
      if (accepted > 0) {
        summary_.found += accepted;
        events_.Log("已获取 " + std::to_string(summary_.found) + " 条");
      }
      if (!options_.fast_filter) next.insert(next.end(), list.begin(), list.end());
    }
    if (options_.delay) {
      // This wait ends on a stop too: a stop click should not sit out the delay.
      PauseWithStop(random_.IntBetween(options_.delay_min_ms, options_.delay_max_ms), stop_);
    }
  }

  // Held by reference: the caller's options must outlive the run.
  const LongTailOptions& options_;
  WebSession& session_;
  StopFlag& stop_;
  LongTailControl& control_;
  LongTailEvents& events_;
  WordListFilter must_;
  WordListFilter must_not_;
  Random random_;
  std::unordered_set<std::string> searched_;  // phrases searched for the current seed
  std::unordered_set<std::string> found_;     // accepted this run
  LongTailSummary summary_;
};

}  // namespace

LongTailSummary RunLongTailCollector(const LongTailOptions& options, WebSession& session,
                                     StopFlag& stop, LongTailControl& control,
                                     LongTailEvents& events) {
  // The run works on the caller's thread and returns when it ends.
  LongTailRun run(options, session, stop, control, events);
  return run.Run();
}

}  // namespace brenvo

#ifndef BRENVO_COLLECTORS_SEARCH_RESULTS_H_
#define BRENVO_COLLECTORS_SEARCH_RESULTS_H_

// The title and description collectors: result pages of the web search, ten results a page,
// the k-th result of a run being the "<table" block that holds id="k". The title collector
// lists the result titles of a range of pages; the description collector joins the result
// descriptions of several pages into one numbered article file. Both run on a background
// job: they block on their requests and test the stop flag between steps.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"

namespace brenvo {

// The web-search page `page` (from 1) for a keyword: "/s?wd=" + the keyword percent-encoded
// in UTF-8 + "&pn=" + the offset (page - 1) * 10, on the service at `search_base`.
std::string SearchPageUrl(std::string_view search_base, std::string_view keyword,
                          std::int64_t page);

// One result of a page: its title (tags left in) and its description (tags left in).
struct SearchResult {
  std::int64_t number = 0;  // k
  std::string title;
  std::string description;
};

// The results of a page whose first result is number `first` ((page - 1) * 10 + 1): the
// blocks between "<table" and "</table>" in order; a block without id="k" is passed over and
// the same k is tried on the next block.
std::vector<SearchResult> PageResults(std::string_view page, std::int64_t first);

// Tag removal of the two collectors: "<.*?>" (titles) and "<[\s\S]+?>" (descriptions), in
// time linear in the text.
std::string RemoveTitleTags(std::string_view text, const StopFlag* stop = nullptr);
std::string RemoveAllTags(std::string_view text, const StopFlag* stop = nullptr);

// The user's filter: every match of `pattern` (ignore case, multiline, global) replaced by
// `replacement` ($1.. allowed). An empty pattern leaves the text as it is.
std::string ApplyUserFilter(std::string_view text, std::string_view pattern,
                            std::string_view replacement);

// What a run tells its window; called on the run's thread.
class SearchRunEvents {
 public:
  virtual ~SearchRunEvents() = default;
  virtual void Status(std::string_view text) = 0;
  // Text for the result box (the title collector's lines).
  virtual void Append(std::string_view text) { (void)text; }
  // A line of what went wrong (a page that could not be fetched, a file not written).
  virtual void Problem(std::string_view text) { (void)text; }
};

// The time limit of one request, and the pause between pages (seconds, a random whole
// number of milliseconds from delay_from * 1000 to delay_to * 1000).
struct SearchPacing {
  int timeout_seconds = 0;  // 0: 90 seconds
  // The pause before a page is asked for again after a server error (three tries in all).
  std::int64_t retry_pause_ms = 500;
  std::int64_t delay_from = 0;
  std::int64_t delay_to = 0;
};

// --- Title collector ---

struct TitleRunOptions {
  std::string search_base;
  std::string keyword;
  std::string filter_pattern;  // "编辑框替换掉"
  std::string filter_replacement;
  std::int64_t first_page = 1;
  std::int64_t last_page = 3;
  SearchPacing pacing;
};

struct TitleRunSummary {
  std::string titles;       // each title followed by CR LF
  std::int64_t stored = 0;  // titles listed
  std::int64_t pages = 0;
  // Pages that could not be fetched, that were the server's error page or held no result.
  std::int64_t failed_pages = 0;
  std::string failure;  // the reason of the last failed page
  bool stopped = false;
};

// Status "正在采集第 n 页" per page, then "采集完成".
TitleRunSummary RunTitleCollector(const TitleRunOptions& options, StopFlag& stop,
                                  SearchRunEvents& events);
// The status at the end: how many titles, how many pages failed and why.
std::string TitleRunMessage(const TitleRunSummary& summary);

// --- Description collector ---

struct DescriptionRunOptions {
  std::string search_base;
  std::string keyword;
  std::string filter_pattern;
  std::string filter_replacement;
  std::int64_t articles = 3;
  std::int64_t pages_per_article = 3;
  std::filesystem::path directory;
  std::string joiner = "<br>\r\n";
  bool include_titles = false;
  SearchPacing pacing;
};

struct DescriptionRunSummary {
  std::int64_t written = 0;
  // Articles whose pages gave nothing: no file is written for them.
  std::int64_t failed_articles = 0;
  std::int64_t pages = 0;
  std::int64_t failed_pages = 0;
  std::string failure;        // the reason of the last failed page
  std::string write_failure;  // the file that could not be written and why; ends the run
  bool stopped = false;
};

// The article files are directory/1.htm, 2.htm, ... in the system code page, numbered by
// the articles written. An article whose pages gave nothing is counted as failed and
// writes no file. A file that cannot be written ends the run (the next would fail the same
// way) and is reported.
DescriptionRunSummary RunDescriptionCollector(const DescriptionRunOptions& options, StopFlag& stop,
                                              SearchRunEvents& events);
// The status at the end: how many articles were stored, how many failed and why.
std::string DescriptionRunMessage(const DescriptionRunSummary& summary);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_SEARCH_RESULTS_H_

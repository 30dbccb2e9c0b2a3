#ifndef BRENVO_COLLECTORS_ARTICLE_COLLECTOR_H_
#define BRENVO_COLLECTORS_ARTICLE_COLLECTOR_H_

// The directed article collector: visits the list pages of a rule, cuts the article links
// out of each list, reads every article page, cuts its title and body, filters the body and
// stores the article as a file, as a record of an Access database or as a record of a
// library. It runs on a background job and tests its stop flag between requests and during
// its pauses, so that a stop ends the run before the next request.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/collect_rule.h"
#include "core/stop_flag.h"

namespace brenvo {

class WebSession;

// The list pages of a rule, in order, each handed to `visit` as it is made, until `visit`
// returns false: counter mode pads each number with "0" to the width of the first number as
// typed ("02" to "11" gives 02, 03 … 11); fixed mode takes each line, trimmed. Empty
// addresses are left out. A counter may run to the largest number there is: no page is made
// before it is visited.
void ForEachListPage(const CollectRule& rule,
                     const std::function<bool(const std::string& address)>& visit);

// The body filter's pattern: "<.*?>" for tags, then "|" and the texts to remove with every
// special character escaped ("||" stands for a "|" itself). Empty when neither is chosen.
std::string BodyFilterPattern(const CollectRule& rule);

// The address of a link found on a list page: URL prefix + link + URL suffix, "&amp;" read
// as "&", resolved against the list page's own address as a browser resolves it (a link of
// a fragment or a query alone stays on that page). The run fetches only http and https
// addresses: a link to a local file or of another scheme is skipped.
std::string ArticleAddress(const CollectRule& rule, std::string_view list_page,
                           std::string_view link);
// A link resolved against a base address ("" when neither makes an address).
std::string ResolveLink(std::string_view base, std::string_view link);

// Where the articles go, by the save path's extension: ".mdb" an Access database, ".edb" a
// library (named by the file's stem, in the file's folder), anything else files in the
// save path's folder with that extension (".txt" when there is none).
enum class ArticleOutputKind { kFiles, kAccess, kLibrary };
struct ArticleOutputPlace {
  ArticleOutputKind kind = ArticleOutputKind::kFiles;
  std::filesystem::path path;       // the database or library file
  std::filesystem::path directory;  // the folder of the files (or of the library)
  std::string extension;            // ".txt", ".htm", ... lower case
};
// `user_home` stands in for a drive or "~" at the start of a path typed in Windows form.
ArticleOutputPlace OutputPlaceOf(std::string_view save_path, std::string_view user_home);

struct ArticleRunOptions {
  CollectRule rule;
  // With an Access output: a new empty database replaces the file ("采集到Access库"); else
  // records are added to the database there, created when missing.
  bool new_database = false;
  std::string user_home;
  double timeout_seconds = 0;  // of each request; 0: 40 seconds
  std::int64_t retry_pause_ms = 500;
};

// What the run tells its windows; called on the run's thread.
class ArticleRunEvents {
 public:
  virtual ~ArticleRunEvents() = default;
  // A line of the log (without time; the log window stamps it).
  virtual void Log(std::string_view message) = 0;
  // An article was stored; `count` is the run's count so far.
  virtual void Stored(std::int64_t count, std::string_view title) = 0;
};

struct ArticleRunSummary {
  // Why the output could not be prepared (then nothing was fetched).
  std::string open_error;
  std::int64_t stored = 0;
  std::int64_t list_pages = 0;
  std::int64_t failed_fetches = 0;  // requests (and local list pages) that gave no page
  // Articles stored nowhere: no page after three tries, an error page of the server, or
  // neither title nor body.
  std::int64_t failed_articles = 0;
  std::string first_article_failure;  // why, and the address
  std::int64_t failed_writes = 0;
  std::string first_write_failure;  // the file or record and why
  std::int64_t skipped_links = 0;   // links that are no web address (file:, javascript:, ...)
  std::int64_t renamed = 0;         // articles stored under a numbered name
  bool stopped = false;
  bool limit_reached = false;
};

ArticleRunSummary RunArticleCollector(const ArticleRunOptions& options, WebSession& session,
                                      StopFlag& stop, ArticleRunEvents& events);

// The message at the end of a run: "采集完毕！", how many articles were stored and how many
// failed, and why.
std::string ArticleRunMessage(const ArticleRunSummary& summary);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_ARTICLE_COLLECTOR_H_

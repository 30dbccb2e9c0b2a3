/*
 * Fetches web-search result pages, cuts them into numbered results and drives the title and
 * description collectors. Each page goes through FetchResultPage, then PageResults, then tag
 * removal and the user filter. RunTitleCollector does this for a range of pages and lists each
 * title. RunDescriptionCollector groups consecutive pages into articles, joins their descriptions
 * and writes one numbered file per article. Both test the stop flag after each fetch and each
 * pause, and report through SearchRunEvents; TitleRunMessage and DescriptionRunMessage turn the
 * summaries into the closing status line.
 */
#include "collectors/search_results.h"

#include "core/file_io.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "generation/output_targets.h"
#include "collectors/page_text.h"
#include "regex/regex_object.h"
#include "web/inet_fetch.h"
#include "web/pause.h"
#include "web/url_text.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

// The 1-based character position of a byte offset.
std::int64_t CharPosition(std::string_view text, std::size_t byte_offset) {
  // Counts the characters in the bytes before the offset and adds one, so byte offset 0 gives
  // position 1.
  return static_cast<std::int64_t>(CharCount(text.substr(0, byte_offset))) + 1;
}

// The page's text, or "" with the reason in `failure`. A server's error page is no result
// page: one of status 500 and above is asked for again (three times in all, a short pause
// apart), one below 500 fails at once.
std::string FetchResultPage(const std::string& url, const SearchPacing& pacing, StopFlag& stop,
                            std::string* failure) {
  InetRequest request;
  request.url = url;
  request.timeout_seconds = pacing.timeout_seconds;
  // Attempts 1 and 2 may each be followed by a pause and a new fetch; a third error status gives
  // up.
  for (int attempt = 1;; ++attempt) {
    const FetchOutcome outcome = InetFetch(request, &stop);
    // A request that got no answer at all is not tried again.
    if (!outcome.ok()) {
      *failure = outcome.Reason();
      return {};
    }
    if (!outcome.ErrorStatus()) {
      failure->clear();
      // The body is read as UTF-8 whatever charset the page declares.
      return DecodeBytes(outcome.body, CharsetCode::kUtf8).text;
    }
    *failure = ErrorStatusText(outcome.status);
    // PauseWithStop gives false when the stop flag ended the pause, which also returns "" with the
    // error status text kept.
    if (!outcome.ServerErrorStatus() || attempt == 3 ||
        !PauseWithStop(pacing.retry_pause_ms, stop)) {
      return {};
    }
  }
}

// False when the stop flag ended the pause.
bool PauseBetweenPages(const SearchPacing& pacing, StopFlag& stop) {
  Random random;
  random.SeedFromClock();
  // Seconds become milliseconds: delay_from 1 and delay_to 2 pause between 1000 and 2000 ms.
  const std::int64_t ms = random.IntBetween(pacing.delay_from * 1000, pacing.delay_to * 1000);
  return PauseWithStop(ms, stop);
}

constexpr std::string_view kNoResults = "页面中没有结果";

std::string PageStatus(std::int64_t page) { return "正在采集第 " + std::to_string(page) + " 页"; }

}  // namespace

std::string SearchPageUrl(std::string_view search_base, std::string_view keyword,
                          std::int64_t page) {
  // Ten results a page: page 3 gives pn=20.
  std::string path =
      "/s?wd=" + PercentEncodeUtf8(keyword) + "&pn=" + std::to_string((page - 1) * 10);
  return ServiceUrl(search_base, path);
}

std::vector<SearchResult> PageResults(std::string_view page, std::int64_t first) {
  std::vector<SearchResult> results;
  // k advances only on a block that holds id="k", so the returned results are numbered without
  // gaps.
  std::int64_t k = first;
  BetweenWalk blocks(page, "<table", "</table>");
  for (;;) {
    const std::string block = blocks.Next();
    // An empty string from Next ends the walk.
    if (block.empty()) break;
    const std::string id = "id=\"" + std::to_string(k) + "\"";
    const std::size_t at = block.find(id);
    if (at == std::string::npos) continue;
    SearchResult result;
    result.number = k;
    std::int64_t from = CharPosition(block, at);
    std::string piece = TextBetween(block, "<a ", "</a>", from);
    // The appended "</a>" lets the inner search close the title even when the piece has no end tag
    // of its own.
    piece += "</a>";
    std::int64_t inner = 1;
    // The title is the text after the first ">" of the link, i.e. after its opening tag.
    result.title = TextBetween(piece, ">", "</a>", inner);
    // The description is searched from the id again, not from where the title ended.
    from = CharPosition(block, at);
    result.description = TextBetween(block, "</h3>", "<span", from);
    results.push_back(std::move(result));
    ++k;
  }
  return results;
}

std::string RemoveTitleTags(std::string_view text, const StopFlag* stop) {
  return RemoveLineTags(text, stop);
}
std::string RemoveAllTags(std::string_view text, const StopFlag* stop) {
  return RemoveAnyTags(text, stop);
}

std::string ApplyUserFilter(std::string_view text, std::string_view pattern,
                            std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  RegexObject regex;
  regex.Create(pattern);
  return regex.Replace(text, replacement);
}

TitleRunSummary RunTitleCollector(const TitleRunOptions& options, StopFlag& stop,
                                  SearchRunEvents& events) {
  TitleRunSummary summary;
  for (std::int64_t page = options.first_page; page <= options.last_page; ++page) {
    events.Status(PageStatus(page));
    std::string failure;
    const std::string text = FetchResultPage(
        SearchPageUrl(options.search_base, options.keyword, page), options.pacing, stop, &failure);
    // A stop during the fetch ends the run before the page is counted.
    if (stop.IsSet()) {
      summary.stopped = true;
      break;
    }
    ++summary.pages;
    // The first result number of page 2 is 11.
    const std::vector<SearchResult> results = PageResults(text, (page - 1) * 10 + 1);
    // A page that came back but holds no result counts as failed.
    if (failure.empty() && results.empty()) failure = kNoResults;
    if (!failure.empty()) {
      ++summary.failed_pages;
      summary.failure = failure;
      events.Problem("第 " + std::to_string(page) + " 页读取失败：" + failure);
    }
    for (const SearchResult& result : results) {
      std::string line = ApplyUserFilter(RemoveTitleTags(result.title, &stop),
                                         options.filter_pattern, options.filter_replacement);
      line += "\r\n";
      summary.titles += line;
      ++summary.stored;
      events.Append(line);
    }
    // No pause follows the last page.
    if (page < options.last_page && !PauseBetweenPages(options.pacing, stop)) {
      summary.stopped = true;
      break;
    }
    if (stop.IsSet()) {
      summary.stopped = true;
      break;
    }
  }
  events.Status("采集完成");
  return summary;
}

DescriptionRunSummary RunDescriptionCollector(const DescriptionRunOptions& options, StopFlag& stop,
                                              SearchRunEvents& events) {
  DescriptionRunSummary summary;
  std::error_code error;
  std::filesystem::create_directories(options.directory, error);
  std::int64_t page = 0;
  // Every article asked for is tried once: it is written or it fails.
  while (summary.written + summary.failed_articles < options.articles && !stop.IsSet()) {
    std::string article;
    for (std::int64_t i = 0; i < options.pages_per_article; ++i) {
      // The page number runs on across articles: with 3 pages per article, article 2 reads pages 4
      // to 6.
      ++page;
      events.Status(PageStatus(page) + "  已生成篇数：" + std::to_string(summary.written));
      std::string failure;
      const std::string text =
          FetchResultPage(SearchPageUrl(options.search_base, options.keyword, page), options.pacing,
                          stop, &failure);
      if (stop.IsSet()) break;
      ++summary.pages;
      const std::vector<SearchResult> results = PageResults(text, (page - 1) * 10 + 1);
      if (failure.empty() && results.empty()) failure = kNoResults;
      if (!failure.empty()) {
        ++summary.failed_pages;
        summary.failure = failure;
        events.Problem("第 " + std::to_string(page) + " 页读取失败：" + failure);
      }
      for (const SearchResult& result : results) {
        if (options.include_titles) article += RemoveAnyTags(result.title, &stop) + "\r\n";
        article += RemoveAnyTags(result.description, &stop) + options.joiner;
      }
      // The pause also follows an article's last page, since the next article's first page comes
      // next.
      if (!PauseBetweenPages(options.pacing, stop)) break;
    }
    if (stop.IsSet()) {
      // A stop keeps the pages already joined, as an article of its own, and ends the run.
      summary.stopped = true;
      if (article.empty()) break;
    }
    if (article.empty()) {
      // Pages that gave nothing make no article: an empty file would count as one.
      ++summary.failed_articles;
      events.Problem("第 " + std::to_string(summary.written + summary.failed_articles) +
                     " 篇文章未保存：" +
                     (summary.failure.empty() ? std::string(kNoResults) : summary.failure));
      continue;
    }
    article = ApplyUserFilter(article, options.filter_pattern, options.filter_replacement);
    const std::filesystem::path file =
        options.directory / (std::to_string(summary.written + 1) + ".htm");
    int write_error = 0;
    // ToAnsiBytes gives the article in the system code page.
    if (WriteWholeFile(file, ToAnsiBytes(article), false, &write_error) !=
        FileWriteResult::kWritten) {
      summary.write_failure = PathToUtf8(file) + "：" + WriteErrorText(write_error);
      events.Problem("文件写入失败：" + summary.write_failure);
      break;
    }
    ++summary.written;
    // An article kept at a stop is written, then the run ends.
    if (summary.stopped) break;
  }
  events.Status("采集完成");
  return summary;
}

}  // namespace brenvo

namespace brenvo {

std::string TitleRunMessage(const TitleRunSummary& summary) {
  std::string text = "采集完成：已采集 " + std::to_string(summary.stored) + " 条标题";
  // Only the reason of the last failed page is shown.
  if (summary.failed_pages > 0) {
    text += "，" + std::to_string(summary.failed_pages) + " 页失败（" + summary.failure + "）";
  }
  return text;
}

std::string DescriptionRunMessage(const DescriptionRunSummary& summary) {
  std::string text = "采集完成：已保存 " + std::to_string(summary.written) + " 篇，失败 " +
                     std::to_string(summary.failed_articles) + " 篇";
  // failed_pages counts pages, failed_articles counts articles; a page can fail while its article
  // is still written from the other pages.
  if (summary.failed_pages > 0) {
    text += "，" + std::to_string(summary.failed_pages) + " 页失败（" + summary.failure + "）";
  }
  return text;
}

}  // namespace brenvo

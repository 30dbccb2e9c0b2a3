/*
 * Turns the language service's essay search pages into EssayRow values and writes chosen essays
 * out as files. SearchEssays fetches page 1, reads the page count from it, then walks the
 * remaining pages. It hands each page to ParseEssayRows with the running count, so numbering
 * continues across pages. ExportEssays fetches each row's address, cleans the page with EssayText
 * and writes it under the folder and extension that ExportTargetOf picked. All network access goes
 * through the caller's PageFetcher, and both loops test the StopFlag between items.
 */
#include "language_tools/essay_collector.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/number_text.h"
#include "encoding/text_encoding.h"
#include "generation/output_targets.h"
#include "web/url_text.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

// Returns the text without leading and trailing spaces, tabs, CR and LF; text made only of these
// gives an empty string.
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlank) - first + 1));
}

}  // namespace

std::string EssaySearchPath(std::string_view keyword, std::int64_t page) {
  return "/zw/search_" + PercentEncodeUtf8(keyword) + "_" + std::to_string(page) + ".html";
}

std::int64_t EssayPageCount(std::string_view page) {
  // The number after "共<span>" on the page, never below 0, so a count that is missing or not a
  // number means no pages.
  return std::max<std::int64_t>(0, LeadingNumber(FirstBetween(page, "共<span>", "</span>页")));
}

std::vector<EssayRow> ParseEssayRows(std::string_view page, std::string_view base,
                                     std::int64_t last_number) {
  std::vector<EssayRow> rows;
  const std::string area = FirstBetween(page, "<div class=''box_lby p_box''>", "</div>");
  // TextBetween moves position past each match; an unchanged position means there are no more
  // essay blocks, which ends the loop.
  std::int64_t position = 1;
  while (true) {
    const std::int64_t before = position;
    const std::string essay = TextBetween(area, "<dl class=''lby fix''>", "</dl>", position, QuotedMarkers());
    if (position == before) break;
    EssayRow row;
    // Numbers go on from the caller's last number: with last_number 10, this page's rows are 11,
    // 12, and so on.
    row.number = ++last_number;
    const std::string head = FirstBetween(essay, "<dt>", "</dt>");
    row.title = FirstBetween(head, ">", "<");
    row.address = ServiceUrl(base, FirstBetween(head, "<a href=''", "''"));
    row.word_count = FirstBetween(essay, "<span>[", "字]</span>");
    std::string tags = FirstBetween(essay, "<p class=''bq_lby''>标签：", "</dd>");
    // A space after each tag's opening, so that the words stay apart once the tags go.
    for (std::size_t at = tags.find("\">"); at != std::string::npos; at = tags.find("\">", at + 3))
      tags.insert(at + 2, " ");
    // For example `<a href="x">春天</a><a href="y">花</a>` becomes `...> 春天...> 花`, so RemoveTags
    // gives " 春天 花", which is trimmed to "春天 花".
    row.tags = Trimmed(RemoveTags(tags));
    row.summary = Trimmed(CleanServiceText(FirstBetween(essay, "<dd class=''h_44''>", "......<span>")));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string EssayText(std::string_view page) {
  return CleanServiceText(FirstBetween(page, "<div class=''conent''>", "</div>"));
}

std::int64_t SearchEssays(std::string_view base, std::string_view keyword, std::int64_t limit,
                          const PageFetcher& fetch, const StopFlag& stop,
                          const std::function<void(const EssayRow&)>& on_row) {
  std::int64_t count = 0;
  std::int64_t pages = 0;
  // Page 1 is always fetched, because the page count is only known from it; later pages run up to
  // that count.
  for (std::int64_t p = 1; p == 1 || p <= pages; ++p) {
    const std::string page = fetch(ServiceUrl(base, EssaySearchPath(keyword, p)), stop);
    if (p == 1) {
      pages = EssayPageCount(page);
      if (pages == 0) break;
    }
    // Passing count keeps numbers running across pages, and count grows in step with the rows
    // handed on.
    for (const EssayRow& row : ParseEssayRows(page, base, count)) {
      ++count;
      on_row(row);
      // With limit 3 the search returns right after the third row, even in the middle of a page; a
      // limit of 0 or less sets no bound.
      if ((limit > 0 && count >= limit) || stop.IsSet()) return count;
    }
    // Also catches a stop raised while a page with no rows was being fetched.
    if (stop.IsSet()) break;
  }
  return count;
}

EssayExportTarget ExportTargetOf(const std::filesystem::path& chosen_file) {
  EssayExportTarget target;
  target.folder = chosen_file.parent_path();
  const std::string name = PathToUtf8(chosen_file.filename());
  const std::size_t dot = name.rfind('.');
  // "a/essays.htm" gives "htm", while "notes" and "notes." both give "txt". Only the file name is
  // searched, so dots in folder names don't count.
  target.extension = dot == std::string::npos || dot + 1 == name.size() ? "txt" : name.substr(dot + 1);
  return target;
}

std::int64_t ExportEssays(const std::vector<EssayRow>& rows, const EssayExportTarget& target,
                          const PageFetcher& fetch, const StopFlag& stop,
                          const std::function<void(std::int64_t)>& on_done) {
  std::int64_t done = 0;
  for (const EssayRow& row : rows) {
    if (stop.IsSet()) break;
    const std::string text = EssayText(fetch(row.address, stop));
    // An empty text after a stop is taken as a cut-off fetch and is not written; if a stop still
    // left text, this essay is written.
    if (stop.IsSet() && text.empty()) break;
    const std::optional<std::string> name = ArticleFileName(row.title, "", target.extension);
    // A row whose title yields no file name is skipped and not counted.
    if (!name) continue;
    if (WriteWholeFile(target.folder / PathFromUtf8(*name), ToAnsiBytes(text), false) ==
        FileWriteResult::kWritten) {
      // done counts only files written, so on_done hears 1, 2, ... for successful writes only.
      ++done;
      if (on_done) on_done(done);
    }
  }
  return done;
}

bool EssayCellLess(int column, std::string_view a, std::string_view b) {
  // The number and word-count columns compare as numbers: "95" sorts before "120", which plain
  // text order would reverse.
  if (column == 0 || column == 2) return LeadingNumber(a) < LeadingNumber(b);
  return a < b;
}

}  // namespace brenvo

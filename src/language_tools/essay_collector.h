#ifndef BRENVO_LANGUAGE_TOOLS_ESSAY_COLLECTOR_H_
#define BRENVO_LANGUAGE_TOOLS_ESSAY_COLLECTOR_H_

// The essay material collector: essays searched by keyword on the language service, page
// after page, as rows of a list; one essay's text; the chosen essays written as files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "language_tools/language_service.h"

namespace brenvo {

// One row of the essay list, in the order of its columns.
struct EssayRow {
  std::int64_t number = 0;  // running number from 1
  std::string title;
  std::string word_count;
  std::string tags;     // the tag words separated by spaces
  std::string summary;  // cleaned
  std::string address;  // of the essay's page
};

// The path of result page `page` (from 1) of a keyword search.
std::string EssaySearchPath(std::string_view keyword, std::int64_t page);
// The number of result pages a first page announces (0 when it says none).
std::int64_t EssayPageCount(std::string_view page);
// The rows of one result page, numbered on from `last_number`; addresses below `base`.
std::vector<EssayRow> ParseEssayRows(std::string_view page, std::string_view base,
                                     std::int64_t last_number);
// The cleaned text of an essay's page.
std::string EssayText(std::string_view page);

// A keyword search. Each row goes to `on_row` as it is found; the search ends after
// `limit` rows (when above 0), after the last page, or at a stop (tested after every row).
// Returns the number of rows.
std::int64_t SearchEssays(std::string_view base, std::string_view keyword, std::int64_t limit,
                          const PageFetcher& fetch, const StopFlag& stop,
                          const std::function<void(const EssayRow&)>& on_row);

// Where chosen essays go: the folder of a chosen file name and its extension (the text after
// its last "."; "txt" when it has none).
struct EssayExportTarget {
  std::filesystem::path folder;
  std::string extension;
};
EssayExportTarget ExportTargetOf(const std::filesystem::path& chosen_file);

// Fetches each essay, cleans it and writes it in the system code page to folder + title +
// "." + extension (the title made a safe file name). `on_done` hears the count after each
// one; a stop ends the export after the current essay. Returns the number written.
std::int64_t ExportEssays(const std::vector<EssayRow>& rows, const EssayExportTarget& target,
                          const PageFetcher& fetch, const StopFlag& stop,
                          const std::function<void(std::int64_t)>& on_done = {});

// The list's sort order: columns 0 and 2 by their numbers, the others as text.
bool EssayCellLess(int column, std::string_view a, std::string_view b);

}  // namespace brenvo

#endif  // BRENVO_LANGUAGE_TOOLS_ESSAY_COLLECTOR_H_

#ifndef BRENVO_EXCHANGE_TEXT_EXCHANGE_H_
#define BRENVO_EXCHANGE_TEXT_EXCHANGE_H_

// Libraries to and from plain text files: one new record per file, many files merged into
// one record, and one file per record on export.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/result.h"
#include "core/stop_flag.h"
#include "exchange/record_writer.h"
#include "exchange/text_processing.h"
#include "library/library_store.h"
#include "library/library_stores.h"

namespace brenvo {

// The twelve settings of a content-block element that text and Access imports give the
// elements they create, in the order of the settings text.
struct InitialElementSettings {
  std::string block_separator = "\r\n";
  bool different_blocks = false;
  bool split_articles = false;
  std::string article_separator = "将外部文章分成多块的符号";
  int call_mode = 0;
  bool block_separator_set = false;
  bool article_separator_set = false;
  bool multi_block = false;
  std::string min_blocks = "3";
  std::string max_blocks = "5";
  std::string joiner = "|";
  bool sleeps = false;
};
std::string InitialSettingsText(const InitialElementSettings& settings);

struct TextImportOptions {
  LibraryKind kind = LibraryKind::kElement;
  bool import_paths = false;     // the record content is the file's path, not its text
  bool utf8 = false;             // read as UTF-8; off: as the system code page
  std::string element_settings;  // field 4 of new elements
};

// The text of a file as the import reads it (encoding/text_file.h: UTF-16 and UTF-8 found by
// themselves, `utf8` decides only an empty file); why not when it cannot be read or is not
// text (binary, undecodable).
Result<std::string> ReadImportedFile(const std::filesystem::path& file, bool utf8);

// New mode: one new record per file, named after the file, its text through `processor`
// (when given). A file that cannot be read is listed and skipped.
ExchangeOutcome ImportTextFiles(LibraryStore& store, const std::string& library,
                                const std::vector<std::filesystem::path>& files,
                                const TextImportOptions& options, TextProcessor* processor,
                                Random& random, const StopFlag& stop,
                                const ExchangeProgress& progress = {});

// Merge mode: the texts of the files, with `separator` between two of them, replace the
// content of the record `bookmark` (for elements also kind 0 and the settings). The outcome
// counts the files merged; nothing is written when the action is stopped.
ExchangeOutcome MergeTextFiles(LibraryStore& store, const std::string& library, Bookmark bookmark,
                               const std::vector<std::filesystem::path>& files,
                               std::string_view separator, const TextImportOptions& options,
                               const StopFlag& stop, const ExchangeProgress& progress = {});

// Why `name` cannot name an exported file ("" when it can): empty, a character that file
// systems refuse (\ / : * ? " < > | and control characters), "." or "..", too long.
std::string FileNameProblem(std::string_view name);

// One file folder/NAME.txt per record (system code page, no byte-order mark); deleted
// records and, for elements, elements that are not content blocks are left out. A name that
// cannot be a file name, or a file that cannot be written, is listed with the reason; a name
// met again gets a numbered file ("NAME (2).txt"), noted in the outcome.
ExchangeOutcome ExportTextFiles(LibraryStore& store, const std::string& library, LibraryKind kind,
                                const std::filesystem::path& folder, const StopFlag& stop,
                                const ExchangeProgress& progress = {});

// The batch over template libraries: every record's content (marked ones included) through
// the processor, with the record's name as the name; one transaction per batch of records.
ExchangeOutcome ProcessLibraryTemplates(LibraryStore& store, const std::string& library,
                                        TextProcessor& processor, Random& random,
                                        const StopFlag& stop,
                                        const ExchangeProgress& progress = {});

// The names of the element libraries' records (marked ones included), in library and record
// order, for bracketing.
std::vector<std::string> CollectElementNames(LibraryStore& store,
                                             const std::vector<std::string>& libraries);

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_TEXT_EXCHANGE_H_

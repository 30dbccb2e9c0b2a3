#ifndef BRENVO_EXCHANGE_ACCESS_EXCHANGE_H_
#define BRENVO_EXCHANGE_ACCESS_EXCHANGE_H_

// Libraries to and from tables of Access databases (".mdb"), through our Jet 4 engine.
// Columns are named by "#" + number, counted from 1.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "exchange/record_writer.h"
#include "library/library_stores.h"

namespace brenvo {

// Puts the text of column k (columns[k - 1]) in place of every "#k" of `reference`, for k
// from the column count down to 1, so that "#12" is resolved before "#1". Everything else
// stays as written.
std::string ResolveColumnReference(std::string_view reference,
                                   const std::vector<std::string>& columns);

// The column number of an export reference: the whole number left when every "#" is
// removed ("#3" -> 3).
int ExportColumnNumber(std::string_view reference);

struct AccessImportOptions {
  std::string table = "contents";
  std::string title_reference = "#4";
  std::string content_reference = "#12";
  LibraryKind kind = LibraryKind::kElement;
  std::string element_settings;  // field 4 of new elements
};

// Every row of the table becomes a record of `library`: field 1 the resolved title
// reference (without one enclosing "【" "】"), field 2 the resolved content reference. The
// column count comes from the database's catalogue: a table of another name (letter case
// counts) resolves nothing. The database is only read.
ExchangeOutcome ImportAccess(const std::filesystem::path& database, LibraryStore& store,
                             const std::string& library, const AccessImportOptions& options,
                             const StopFlag& stop, const ExchangeProgress& progress = {});

struct AccessExportOptions {
  // Into an existing database and table; off: the file is replaced by a new database of the
  // built-in layout (table "Brenvo", names into "标题", contents into "内容").
  bool into_existing = false;
  // With into_existing: into the database's built-in table instead (names into "标题",
  // contents into "内容"), which is created there first, the way Access adds a table, when
  // the database has none; `table` and the references are then not used.
  bool into_built_in = false;
  std::string table = "contents";
  std::string title_reference = "#4";
  std::string content_reference = "#12";
};

// What an export into an existing database finds there for the table named.
enum class AccessTableCheck {
  kPresent,     // rows go into it
  kMissing,     // the database has no table of that name (letter case counts): the built-in
                // table can be offered instead (into_built_in)
  kUnreadable,  // the file is no database we can open for writing; the reason in `error`
};
AccessTableCheck CheckAccessTable(const std::filesystem::path& database, const std::string& table,
                                  std::string* error);

// Every record of `library` (marked ones included) becomes a row. A table our engine cannot
// append to, or a column number the table lacks, is refused before anything is written,
// with the reason. Counts the rows whose content was set.
ExchangeOutcome ExportAccess(LibraryStore& store, const std::string& library,
                             const std::filesystem::path& database,
                             const AccessExportOptions& options, const StopFlag& stop,
                             const ExchangeProgress& progress = {});

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_ACCESS_EXCHANGE_H_

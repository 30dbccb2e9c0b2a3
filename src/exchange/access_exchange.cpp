/*
 * Moves library records into and out of Access tables. Import reads each row field by field into a
 * reused column vector, builds the title and content by substituting "#k" references, and passes
 * the record to a RecordWriter between Begin and Finish. Export opens the library and picks the
 * target table and its two column positions from the options. It then appends one row per record,
 * closes the table, and reports how many rows were stored with content. Both directions check the
 * stop flag before each row and report progress after it.
 */
#include "exchange/access_exchange.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/number_text.h"
#include "core/split_text.h"
#include "mdb/access_table.h"
#include "mdb/mdb_database.h"

namespace brenvo {

std::string ResolveColumnReference(std::string_view reference,
                                   const std::vector<std::string>& columns) {
  std::string text(reference);
  // Counting down matters: with 12 columns and "#12 #1", k = 12 replaces "#12" before k = 1
  // replaces "#1". Counting up would turn "#12" into column 1's text followed by "2". With no
  // columns, the text is returned unchanged.
  for (std::size_t k = columns.size(); k >= 1; --k) {
    const std::string tag = "#" + std::to_string(k);
    if (text.find(tag) != std::string::npos) text = ReplaceAll(text, tag, columns[k - 1]);
  }
  return text;
}

int ExportColumnNumber(std::string_view reference) {
  // Numbers below 1 or beyond the table's columns are refused later, in ExportAccess.
  return static_cast<int>(LeadingNumber(ReplaceAll(reference, "#", "")));
}

ExchangeOutcome ImportAccess(const std::filesystem::path& database, LibraryStore& store,
                             const std::string& library, const AccessImportOptions& options,
                             const StopFlag& stop, const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  std::string error;
  // The column count comes from the catalogue, separately from opening the table.
  const int column_count = AccessTable::ColumnCount(database, options.table);
  std::unique_ptr<AccessTable> table = AccessTable::OpenForReading(database, options.table, &error);
  if (table == nullptr) {
    outcome.error = "打开表失败：" + options.table + "\r\n" + error;
    return outcome;
  }
  RecordWriter writer(store, library, outcome);
  if (Status begun = writer.Begin(); !begun) {
    outcome.error = begun.error().message;
    return outcome;
  }
  const bool element = options.kind == LibraryKind::kElement;
  const std::uint64_t rows = table->RecordCount();
  std::vector<std::string> columns(static_cast<std::size_t>(column_count));
  for (std::uint64_t row = 1; row <= rows; ++row) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    for (int k = 1; k <= column_count; ++k) {
      std::string& text = columns[static_cast<std::size_t>(k - 1)];
      // The buffers are reused across rows, so each one is cleared before it is read.
      text.clear();
      if (!table->ReadField(row, k, &text, &error)) {
        outcome.error = "读取第" + std::to_string(row) + "行失败：" + error;
        // Records written so far still go through Finish before the error is returned.
        writer.Finish();
        return outcome;
      }
    }
    LibraryRecord record;
    record.name = StripOneTag(ResolveColumnReference(options.title_reference, columns));
    record.content = ResolveColumnReference(options.content_reference, columns);
    if (element) record.settings = options.element_settings;
    // The writer fills the outcome it was built with; a false return ends the import.
    if (!writer.Add(record, /*with_kind=*/false)) break;
    if (progress)
      progress(static_cast<std::size_t>(row), static_cast<std::size_t>(rows), record.name);
  }
  writer.Finish();
  return outcome;
}

AccessTableCheck CheckAccessTable(const std::filesystem::path& database, const std::string& table,
                                  std::string* error) {
  std::unique_ptr<MdbDatabase> db = MdbDatabase::Open(database, /*writable=*/false, error);
  if (db == nullptr) return AccessTableCheck::kUnreadable;
  return db->FindTable(table) != nullptr ? AccessTableCheck::kPresent : AccessTableCheck::kMissing;
}

ExchangeOutcome ExportAccess(LibraryStore& store, const std::string& library,
                             const std::filesystem::path& database,
                             const AccessExportOptions& options, const StopFlag& stop,
                             const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  if (!store.OpenLibrary(library)) {
    outcome.error = "打开库失败：" + library + "（" + store.LastError() + "）";
    return outcome;
  }
  std::string table_name = options.table;
  // Columns 2 and 3 hold the title and content in the built-in layout; only an existing
  // non-built-in table takes its columns from the references.
  int title_column = 2;
  int content_column = 3;
  std::string error;
  if (options.into_existing && options.into_built_in) {
    table_name = std::string(kBuiltInTableName);
    // The database is opened writable only to add a missing built-in table. A failed creation
    // drops the handle so that both failures share one message, and the handle is released at the
    // end of the block, before the table opens.
    std::unique_ptr<MdbDatabase> db = MdbDatabase::Open(database, /*writable=*/true, &error);
    if (db != nullptr && db->FindTable(table_name) == nullptr &&
        !db->CreateTable(BuiltInTableSpec(), &error)) {
      db.reset();
    }
    if (db == nullptr) {
      outcome.error = "建立表失败：" + table_name + "\r\n" + error;
      return outcome;
    }
  } else if (options.into_existing) {
    title_column = ExportColumnNumber(options.title_reference);
    content_column = ExportColumnNumber(options.content_reference);
  } else {
    // A new database is filled under a temporary name and replaces the file only once
    // every record is in it.
    table_name = std::string(kBuiltInTableName);
  }
  std::unique_ptr<AccessTable> table =
      options.into_existing ? AccessTable::Open(database, table_name, &error)
                            : AccessTable::CreateNew(database, /*keep_partial=*/false, &error);
  if (table == nullptr) {
    outcome.error = (options.into_existing ? "打开表失败：" + table_name
                                           : "建立Access数据库失败：" + PathToUtf8(database)) +
                    "\r\n" + error;
    return outcome;
  }
  // Rows already in the table are subtracted later, so only this export's rows count.
  const std::uint64_t stored_before = table->StoredRecords();
  // Both columns are checked before any record is written.
  for (const int column : {title_column, content_column}) {
    if (column < 1 || column > table->ColumnCount()) {
      outcome.error = "打开表失败：" + table_name + "\r\n表中没有第" + std::to_string(column) +
                      "个字段（共" + std::to_string(table->ColumnCount()) + "个）";
      return outcome;
    }
  }
  const std::size_t total = store.RecordCount();
  std::size_t content_set = 0;
  std::string failure;  // why records were not stored
  for (std::size_t number = 1; number <= total; ++number) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    // Records that cannot be reached are skipped without a problem entry.
    if (!store.OpenLibrary(library) || !store.GoToRecord(number)) continue;
    const std::string name = store.ReadText(1);
    const std::string content = store.ReadText(2);
    if (!table->AddRecord(&failure)) break;
    table->SetField(title_column - 1, name);
    if (table->SetField(content_column - 1, content)) {
      ++content_set;
    } else {
      outcome.problems.push_back("「" + name + "」：内容不适合第" + std::to_string(content_column) +
                                 "个字段");
    }
    if (progress) progress(number, total, name);
  }
  std::string close_error;
  const bool closed = table->Close(&close_error);
  // A close error replaces the earlier failure only when it has text.
  if (!closed) failure = close_error.empty() ? failure : close_error;
  // What the file holds of this export: the records committed, none of a new database that
  // was not put in place.
  const bool discarded = !options.into_existing && !failure.empty();
  const std::uint64_t stored = discarded ? 0 : table->StoredRecords() - stored_before;
  // The count is the smaller of the rows committed and the rows whose content was set.
  outcome.count = static_cast<std::size_t>(std::min<std::uint64_t>(stored, content_set));
  if (!failure.empty()) {
    // With 100 records and 40 stored, the message reports 40 stored and 60 not stored.
    outcome.error = "写入Access数据库失败：已存入 " + std::to_string(stored) + " 条，其余 " +
                    std::to_string(total - std::min<std::uint64_t>(stored, total)) +
                    " 条未存入。\r\n原因：" + failure;
  }
  return outcome;
}

}  // namespace brenvo

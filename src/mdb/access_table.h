#ifndef BRENVO_MDB_ACCESS_TABLE_H_
#define BRENVO_MDB_ACCESS_TABLE_H_

// A table of an Access database opened by name, the way the article output and the library
// exchange use one: records are added field by field and committed in batches, and the rows
// can be read back by record and column number.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/mdb_database.h"

namespace brenvo {

// When rows waiting to be appended to an Access table are to be committed: once a second has
// passed since the last commit, or when 16 MB of text or 50,000 rows wait. A commit makes the
// rows safe from a crash, and costs a journal, two syncs, and a rewrite of every index page
// the rows reach: on a table with an index on a text column, commits of a few hundred rows
// rewrite most of its leaves for each of them. So commits come by time, as the import's
// batches do, and a crash loses at most about a second of rows.
class CommitPacer {
 public:
  static constexpr std::size_t kRows = 50000;
  static constexpr std::size_t kBytes = std::size_t{16} << 20;
  static constexpr std::chrono::milliseconds kInterval{1000};

  explicit CommitPacer(std::chrono::milliseconds interval = kInterval)
      : interval_(interval), last_commit_(std::chrono::steady_clock::now()) {}

  // A row of this many bytes of text now waits.
  void Added(std::size_t bytes) {
    ++rows_;
    bytes_ += bytes;
  }
  std::size_t waiting_rows() const { return rows_; }
  // Whether the waiting rows are to be committed now.
  bool Due() const {
    return rows_ > 0 && (rows_ >= kRows || bytes_ >= kBytes ||
                         std::chrono::steady_clock::now() - last_commit_ >= interval_);
  }
  // The waiting rows were committed (or given up).
  void Committed() {
    rows_ = bytes_ = 0;
    last_commit_ = std::chrono::steady_clock::now();
  }
  // The texts of a row, in bytes.
  static std::size_t RowBytes(const MdbRow& row) {
    std::size_t bytes = 0;
    for (const MdbValue& v : row) bytes += v.text.size();
    return bytes;
  }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_commit_;
  std::size_t rows_ = 0, bytes_ = 0;
};

class AccessTable {
 public:
  // Opens the table with exactly this name, for adding records; fails with the reason when
  // rows cannot be appended to it (see MdbDatabase::CanAppend).
  static std::unique_ptr<AccessTable> Open(const std::filesystem::path& path,
                                           std::string_view table, std::string* error);
  // Writes a new database of the built-in layout under a temporary name beside `path` (see
  // MdbDatabase::CreateBuiltInUnpublished) and opens its built-in table. Close moves it into
  // place whole; when records could not be stored it does so only with `keep_partial`
  // (the file then holds those that were), else it removes the new file and `path` stays
  // as it was.
  static std::unique_ptr<AccessTable> CreateNew(const std::filesystem::path& path,
                                                bool keep_partial, std::string* error);
  // Opens the table for reading only; fails when its rows are not the number its definition
  // records (damaged file).
  static std::unique_ptr<AccessTable> OpenForReading(const std::filesystem::path& path,
                                                     std::string_view table, std::string* error);
  // The number of columns of the user table with exactly this name, 0 when the file holds
  // no such table or cannot be read.
  static int ColumnCount(const std::filesystem::path& path, std::string_view table);

  // Commits what was added; errors go unreported here, so call Close to see them.
  ~AccessTable();
  AccessTable(const AccessTable&) = delete;
  AccessTable& operator=(const AccessTable&) = delete;

  const MdbTable& table() const { return *table_; }
  int ColumnCount() const { return static_cast<int>(table_->columns.size()); }

  // Starts a new record. The record started before joins the ones waiting to be committed,
  // which are committed when the CommitPacer says so. False (with the reason) when a commit
  // leaves records out or the table cannot take rows.
  bool AddRecord(std::string* error);
  // Sets the field at a zero-based position of the record being added; an empty text is
  // stored as one space. Columns the table requires that are left unset get a value of
  // their type (FillRequiredValues). False when there is no record or no such column, or the text
  // does not fit the column's type (a number column given words, say); the field stays unset.
  bool SetField(int position, std::string_view text);
  // Commits every record added so far.
  bool Flush(std::string* error);
  // Commits and closes; the table is unusable afterwards.
  bool Close(std::string* error);

  // Records of the table, those waiting to be committed included.
  std::uint64_t RecordCount();
  // Records stored in the file: those it held when opened and those committed since.
  std::uint64_t StoredRecords() const { return stored_rows_; }
  // The text of column `column` (from 1) of record `record` (from 1); false when either is
  // out of range. Waiting records are committed first.
  bool ReadField(std::uint64_t record, int column, std::string* text, std::string* error);

 private:
  AccessTable() = default;
  bool CommitWaiting(std::string* error);

  std::filesystem::path path_;
  std::unique_ptr<MdbDatabase> db_;
  const MdbTable* table_ = nullptr;
  std::string name_;
  bool writable_ = false;
  bool unpublished_ = false;  // a new database to move into place on Close
  bool keep_partial_ = false;
  std::string failure_;  // why records were first left out, empty while none were
  bool has_current_ = false;
  MdbRow current_;
  std::vector<MdbRow> waiting_;
  CommitPacer pacer_;
  std::uint64_t stored_rows_ = 0;
  // A block of rows read for ReadField, which reads records in order.
  std::uint64_t block_first_ = 0;
  bool block_loaded_ = false;
  std::vector<MdbRow> block_;
};

}  // namespace brenvo

#endif  // BRENVO_MDB_ACCESS_TABLE_H_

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

class AccessTable {
 public:
  // Opens the table with exactly this name, for adding records; fails with the reason when
  // rows cannot be appended to it (see MdbDatabase::CanAppend).
  static std::unique_ptr<AccessTable> Open(const std::filesystem::path& path,
                                           std::string_view table, std::string* error);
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
  // which are committed once enough of them wait or a second has passed since the last
  // commit. False (with the reason) when a commit fails or the table cannot take rows.
  bool AddRecord(std::string* error);
  // Sets the field at a zero-based position of the record being added; an empty text is
  // stored as one space. False when there is no record or no such column, or the text does
  // not fit the column's type (a number column given words, say); the field stays unset.
  bool SetField(int position, std::string_view text);
  // Commits every record added so far.
  bool Flush(std::string* error);
  // Commits and closes; the table is unusable afterwards.
  bool Close(std::string* error);

  // Records of the table, those waiting to be committed included.
  std::uint64_t RecordCount();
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
  bool has_current_ = false;
  MdbRow current_;
  std::vector<MdbRow> waiting_;
  std::size_t waiting_bytes_ = 0;
  std::chrono::steady_clock::time_point last_commit_;
  std::uint64_t stored_rows_ = 0;
  // A block of rows read for ReadField, which reads records in order.
  std::uint64_t block_first_ = 0;
  bool block_loaded_ = false;
  std::vector<MdbRow> block_;
};

}  // namespace brenvo

#endif  // BRENVO_MDB_ACCESS_TABLE_H_

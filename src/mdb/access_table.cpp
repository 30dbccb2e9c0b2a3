#include "mdb/access_table.h"

#include "mdb/mdb_internal.h"

namespace brenvo {
namespace {

std::unique_ptr<AccessTable> Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return nullptr;
}

}  // namespace

std::unique_ptr<AccessTable> AccessTable::Open(const std::filesystem::path& path,
                                               std::string_view table, std::string* error) {
  auto db = MdbDatabase::Open(path, true, error);
  if (db == nullptr) return nullptr;
  const MdbTable* t = db->FindTable(table);
  if (t == nullptr) return Fail(error, "no table \"" + std::string(table) + "\"");
  std::string why;
  if (!db->CanAppend(*t, &why)) {
    return Fail(error, "rows cannot be added to table \"" + std::string(table) + "\": " + why);
  }
  std::unique_ptr<AccessTable> result(new AccessTable);
  result->writable_ = true;
  result->path_ = path;
  result->name_ = std::string(table);
  if (!db->CountRows(*t, &result->stored_rows_, error)) return nullptr;
  result->db_ = std::move(db);
  result->table_ = result->db_->FindTable(table);
  result->pacer_.Committed();
  return result;
}

std::unique_ptr<AccessTable> AccessTable::OpenForReading(const std::filesystem::path& path,
                                                         std::string_view table,
                                                         std::string* error) {
  auto db = MdbDatabase::Open(path, false, error);
  if (db == nullptr) return nullptr;
  const MdbTable* t = db->FindTable(table);
  if (t == nullptr) return Fail(error, "no table \"" + std::string(table) + "\"");
  std::unique_ptr<AccessTable> result(new AccessTable);
  result->path_ = path;
  result->name_ = std::string(table);
  if (!db->CountRows(*t, &result->stored_rows_, error)) return nullptr;
  result->db_ = std::move(db);
  result->table_ = result->db_->FindTable(table);
  return result;
}

int AccessTable::ColumnCount(const std::filesystem::path& path, std::string_view table) {
  std::string error;
  auto db = MdbDatabase::Open(path, false, &error);
  if (db == nullptr) return 0;
  const MdbTable* t = db->FindTable(table);
  return t == nullptr ? 0 : static_cast<int>(t->columns.size());
}

AccessTable::~AccessTable() {
  std::string ignored;
  Close(&ignored);
}

bool AccessTable::AddRecord(std::string* error) {
  if (db_ == nullptr || !writable_) {
    *error = "the table is not open for adding records";
    return false;
  }
  if (has_current_) {
    pacer_.Added(CommitPacer::RowBytes(current_));
    waiting_.push_back(std::move(current_));
  }
  current_.assign(table_->columns.size(), MdbValue::Null());
  has_current_ = true;
  return pacer_.Due() ? CommitWaiting(error) : true;
}

bool AccessTable::SetField(int position, std::string_view text) {
  if (!has_current_ || position < 0 || position >= ColumnCount()) return false;
  const MdbColumn& col = table_->columns[static_cast<std::size_t>(position)];
  if (col.IsAutoNumber()) return false;
  MdbValue value = MdbValue::Text(text.empty() ? std::string(" ") : std::string(text));
  std::string why;
  if (!jet::CheckValue(col, value, &why)) return false;
  current_[static_cast<std::size_t>(position)] = std::move(value);
  return true;
}

bool AccessTable::CommitWaiting(std::string* error) {
  pacer_.Committed();
  if (waiting_.empty()) return true;
  // Rows the table refuses are left out (and not retried with every later record); the
  // others are stored.
  std::string first_error;
  const std::size_t left_out = db_->AppendRowsLeavingOutRefused(name_, waiting_, &first_error);
  stored_rows_ += waiting_.size() - left_out;
  const bool ok = left_out == 0;
  if (!ok) {
    *error = std::to_string(left_out) + " of " + std::to_string(waiting_.size()) +
             " records could not be stored: " + first_error;
  }
  waiting_.clear();
  table_ = db_->FindTable(name_);
  block_loaded_ = false;
  return ok;
}

bool AccessTable::Flush(std::string* error) {
  if (db_ == nullptr) return true;
  if (has_current_) {
    waiting_.push_back(std::move(current_));
    has_current_ = false;
  }
  return CommitWaiting(error);
}

bool AccessTable::Close(std::string* error) {
  const bool ok = Flush(error);
  db_.reset();
  table_ = nullptr;
  block_.clear();
  block_loaded_ = false;
  return ok;
}

std::uint64_t AccessTable::RecordCount() {
  return stored_rows_ + waiting_.size() + (has_current_ ? 1 : 0);
}

bool AccessTable::ReadField(std::uint64_t record, int column, std::string* text,
                            std::string* error) {
  text->clear();
  if (db_ == nullptr) {
    *error = "the table is closed";
    return false;
  }
  if ((has_current_ || !waiting_.empty()) && !Flush(error)) return false;
  if (record < 1 || record > stored_rows_ || column < 1 || column > ColumnCount()) {
    *error = "no field " + std::to_string(column) + " of record " + std::to_string(record);
    return false;
  }
  constexpr std::size_t kBlock = 256;
  const std::uint64_t at = record - 1;
  if (!block_loaded_ || at < block_first_ || at >= block_first_ + block_.size()) {
    block_first_ = at - at % kBlock;
    block_loaded_ = false;
    if (!db_->ReadRowRange(*table_, block_first_, kBlock, &block_, error)) return false;
    block_loaded_ = true;
  }
  if (at - block_first_ >= block_.size()) {
    *error = "no record " + std::to_string(record);
    return false;
  }
  *text = block_[at - block_first_][static_cast<std::size_t>(column - 1)].ToText();
  return true;
}

}  // namespace brenvo

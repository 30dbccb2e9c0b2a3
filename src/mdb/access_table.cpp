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
  if (t == nullptr) return Fail(error, "数据库中没有表“" + std::string(table) + "”");
  std::string why;
  if (!db->CanAppend(*t, &why)) {
    return Fail(error, "无法向表“" + std::string(table) + "”添加行：" + why);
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

std::unique_ptr<AccessTable> AccessTable::CreateNew(const std::filesystem::path& path,
                                                    bool keep_partial, std::string* error) {
  if (!MdbDatabase::CreateBuiltInUnpublished(path, error)) return nullptr;
  std::unique_ptr<AccessTable> result =
      Open(MdbDatabase::UnpublishedPath(path), kBuiltInTableName, error);
  if (result == nullptr) {
    MdbDatabase::Discard(path);
    return nullptr;
  }
  result->path_ = path;
  result->unpublished_ = true;
  result->keep_partial_ = keep_partial;
  return result;
}

std::unique_ptr<AccessTable> AccessTable::OpenForReading(const std::filesystem::path& path,
                                                         std::string_view table,
                                                         std::string* error) {
  auto db = MdbDatabase::Open(path, false, error);
  if (db == nullptr) return nullptr;
  const MdbTable* t = db->FindTable(table);
  if (t == nullptr) return Fail(error, "数据库中没有表“" + std::string(table) + "”");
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
    *error = "表没有打开，不能添加记录";
    return false;
  }
  if (has_current_) {
    FillRequiredValues(*table_, &current_);
    pacer_.Added(CommitPacer::RowBytes(current_));
    waiting_.push_back(std::move(current_));
    has_current_ = false;
  }
  // A failed commit starts no record, so that none is left to be stored empty.
  if (pacer_.Due() && !CommitWaiting(error)) return false;
  current_.assign(table_->columns.size(), MdbValue::Null());
  has_current_ = true;
  return true;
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
    *error = std::to_string(waiting_.size()) + " 条记录中有 " + std::to_string(left_out) +
             " 条未能存入：" + first_error;
    if (failure_.empty()) failure_ = *error;
  }
  waiting_.clear();
  table_ = db_->FindTable(name_);
  block_loaded_ = false;
  return ok;
}

bool AccessTable::Flush(std::string* error) {
  if (db_ == nullptr) return true;
  if (has_current_) {
    FillRequiredValues(*table_, &current_);
    waiting_.push_back(std::move(current_));
    has_current_ = false;
  }
  return CommitWaiting(error);
}

bool AccessTable::Close(std::string* error) {
  bool ok = Flush(error);
  const bool had_database = db_ != nullptr;
  db_.reset();
  if (unpublished_ && had_database) {
    unpublished_ = false;
    if ((ok && failure_.empty()) || keep_partial_) {
      std::string why;
      if (!MdbDatabase::Publish(path_, &why)) {
        *error = ok ? why : *error + "；" + why;
        ok = false;
      }
    } else {
      MdbDatabase::Discard(path_);
      if (ok) *error = failure_;
      *error += "（新数据库没有放到 " + path_.string() + "，那里原有的文件未改动）";
      ok = false;
    }
  }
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
    *error = "表已关闭";
    return false;
  }
  if ((has_current_ || !waiting_.empty()) && !Flush(error)) return false;
  if (record < 1 || record > stored_rows_ || column < 1 || column > ColumnCount()) {
    *error =
        "没有第 " + std::to_string(record) + " 条记录的第 " + std::to_string(column) + " 个字段";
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
    *error = "没有第 " + std::to_string(record) + " 条记录";
    return false;
  }
  *text = block_[at - block_first_][static_cast<std::size_t>(column - 1)].ToText();
  return true;
}

}  // namespace brenvo

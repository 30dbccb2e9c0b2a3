#include "library/sqlite_db.h"

#include <string>

namespace brenvo {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::Reset() {
  // A statement that did not prepare (a damaged file's schema) has nothing to reset; its
  // Step fails with the reason.
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
}
void SqliteStatement::Bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
void SqliteStatement::BindText(int index, std::string_view text) {
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void SqliteStatement::BindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}
void SqliteStatement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }

int SqliteStatement::Step() { return sqlite3_step(stmt_); }

std::int64_t SqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::ColumnText(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }

double SqliteStatement::ColumnDouble(int column) const {
  return sqlite3_column_double(stmt_, column);
}

bool SqliteDb::Open(const std::filesystem::path& path, bool create, bool read_only) {
  Close();
  const int access =
      read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int flags = access | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  // Another process (a second copy of the program) may hold the file for a moment.
  sqlite3_busy_timeout(db_, 2000);
  return true;
}

void SqliteDb::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteDb::Exec(std::string_view sql) {
  const std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What went wrong, in the words of the programs' users; the code stays for a support question.
std::string SqliteDb::Error() const {
  if (db_ == nullptr) return "库文件没有打开";
  const int code = sqlite3_extended_errcode(db_);
  std::string text;
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ERROR:
      text = "库文件的内容不合要求";
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      text = "没有权限访问库文件";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      text = "库文件正被其他程序占用";
      break;
    case SQLITE_NOMEM:
      text = "内存不足";
      break;
    case SQLITE_READONLY:
      text = "库文件是只读的";
      break;
    case SQLITE_IOERR:
      text = "读写库文件出错";
      break;
    case SQLITE_CORRUPT:
      text = "库文件已损坏";
      break;
    case SQLITE_NOTADB:
      text = "不是库文件，或库文件已损坏";
      break;
    case SQLITE_FULL:
      text = "磁盘空间不足";
      break;
    case SQLITE_CANTOPEN:
      text = "无法打开库文件";
      break;
    case SQLITE_TOOBIG:
      text = "内容太长";
      break;
    case SQLITE_CONSTRAINT:
      text = "记录不合库的约束";
      break;
    default:
      text = "库文件出错";
      break;
  }
  return text + "（SQLite " + std::to_string(code) + "）";
}

}  // namespace brenvo

#ifndef BRENVO_LIBRARY_SQLITE_DB_H_
#define BRENVO_LIBRARY_SQLITE_DB_H_

// A small owner of an SQLite connection and its prepared statements.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brenvo {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(sqlite3* db, std::string_view sql);
  SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // Resets the statement and clears its bindings, ready for the next use.
  void Reset();
  void Bind(int index, std::int64_t value);
  void Bind(int index, double value);
  void BindText(int index, std::string_view text);
  void BindBlob(int index, std::string_view bytes);
  void BindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();

  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  int ColumnType(int column) const;
  double ColumnDouble(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDb {
 public:
  SqliteDb() = default;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  ~SqliteDb() { Close(); }

  // Opens an existing file (never creates one unless `create`); a read-only connection
  // (`read_only`) can change no file, nor any database attached to it.
  bool Open(const std::filesystem::path& path, bool create, bool read_only = false);
  void Close();
  bool Exec(std::string_view sql);
  sqlite3* get() const { return db_; }
  std::string Error() const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_SQLITE_DB_H_

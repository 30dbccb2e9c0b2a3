#include "library/library_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <random>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "core/file_io.h"
#include "core/utf8.h"
#include "library/sqlite_db.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
// Marks our two files so that another program's database named ".EDB" is never taken for
// a library (nor written to).
constexpr int kDatabaseFileId = 0x42564442;   // "BVDB"
constexpr int kCompanionFileId = 0x42564454;  // "BVDT"
constexpr int kFormatVersion = 1;
// The long texts of the companion file: articles of a few kilobytes share a page instead of
// each taking a 4 KB page half-empty, so an import writes about half the bytes. Files of any
// page size open alike.
constexpr int kCompanionPageSize = 16384;
constexpr std::string_view kDatabaseExtension = ".EDB";
constexpr std::string_view kCompanionExtension = ".EDT";
constexpr std::string_view kNewFileSuffix = ".~new";
// Leaves room in a 255-byte file name for the extension and SQLite's journal suffixes.
constexpr std::size_t kMaxLibraryNameBytes = 200;

std::string Column(int field) {
  std::string column(1, 'f');
  column += std::to_string(field);
  return column;
}

std::string_view ColumnAffinity(FieldType type) {
  switch (type) {
    case FieldType::kByte:
    case FieldType::kShortInteger:
    case FieldType::kInteger:
    case FieldType::kLongInteger:
    case FieldType::kBoolean:
      return "INTEGER";
    case FieldType::kSingle:
    case FieldType::kDouble:
      return "REAL";
    case FieldType::kBinary:
      return "BLOB";
    case FieldType::kDateTime:
      return "";
    default:
      return "TEXT";
  }
}

bool IsRealField(FieldType type) {
  return type == FieldType::kSingle || type == FieldType::kDouble;
}

std::optional<FieldValue> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* first = text.data();
  const char* last = text.data() + text.size();
  std::int64_t integer = 0;
  if (auto [end, error] = std::from_chars(first, last, integer);
      error == std::errc() && end == last && !text.empty()) {
    return FieldValue(integer);
  }
  double real = 0;
  if (auto [end, error] = std::from_chars(first, last, real);
      error == std::errc() && end == last && !text.empty() && std::isfinite(real)) {
    return FieldValue(real);
  }
  return std::nullopt;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails atomically on an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool PathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string RandomToken() {
  std::random_device device;
  std::uniform_int_distribution<std::uint64_t> dist;
  const std::uint64_t value = dist(device);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::optional<std::int64_t> PragmaInt(SqliteDb& db, std::string_view sql) {
  SqliteStatement statement(db.get(), sql);
  if (!statement.ok() || statement.Step() != SQLITE_ROW) return std::nullopt;
  return statement.ColumnInt(0);
}

std::optional<std::string> InfoValue(SqliteDb& db, std::string_view schema, std::string_view key) {
  SqliteStatement statement(
      db.get(), "SELECT value FROM " + std::string(schema) + ".library_info WHERE key = ?");
  if (!statement.ok()) return std::nullopt;
  statement.BindText(1, key);
  if (statement.Step() != SQLITE_ROW) return std::nullopt;
  return statement.ColumnText(0);
}

}  // namespace

std::string FieldText(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  char buffer[64];
  const double real = std::get<double>(value);
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, real);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

bool IsValidLibraryName(std::string_view name) {
  if (name.empty() || name.size() > kMaxLibraryNameBytes) return false;
  if (name == "." || name == "..") return false;
  if (!IsValidUtf8(name)) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

bool LibraryNameLess(std::string_view a, std::string_view b) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (!is_digit(a[i]) || !is_digit(b[j])) {
      if (a[i] != b[j]) {
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      }
      ++i;
      ++j;
      continue;
    }
    // Two runs of digits: the shorter value (without leading zeros) is the smaller; equal
    // values with fewer leading zeros come first.
    const std::size_t a_start = i;
    const std::size_t b_start = j;
    while (i < a.size() && is_digit(a[i])) ++i;
    while (j < b.size() && is_digit(b[j])) ++j;
    const std::string_view a_run = a.substr(a_start, i - a_start);
    const std::string_view b_run = b.substr(b_start, j - b_start);
    const auto value = [](std::string_view run) {
      return run.substr(std::min(run.find_first_not_of('0'), run.size()));
    };
    const std::string_view a_value = value(a_run);
    const std::string_view b_value = value(b_run);
    if (a_value.size() != b_value.size()) return a_value.size() < b_value.size();
    if (a_value != b_value) return a_value < b_value;
    if (a_run.size() != b_run.size()) return a_run.size() < b_run.size();
  }
  return a.size() - i < b.size() - j;
}

// One open library: its connection (the companion file attached as "edt") and the record
// order, deletion marks and names, kept in memory so that listing, positioning and lookup
// by name cost no query.
class LibraryStore::Library {
 public:
  std::string name;
  SqliteDb db;
  std::vector<FieldDeclaration> fields;
  std::vector<Bookmark> ids;
  std::vector<char> deleted;
  std::vector<std::string> names;
  std::unordered_map<std::string, std::vector<std::size_t>> name_index;
  bool index_built = false;
  std::size_t position = kNoPosition;
  bool in_batch = false;
  std::vector<SqliteStatement> reads;
  std::vector<SqliteStatement> writes;
  SqliteStatement read_all;
  SqliteStatement insert_record;
  std::string insert_record_sql;
  SqliteStatement insert_long;
  std::string insert_long_sql;

  bool Load(std::string* error);
  bool HasField(int field) const {
    return field >= 1 && static_cast<std::size_t>(field) <= fields.size();
  }
  const FieldDeclaration& Field(int field) const { return fields[field - 1]; }
  SqliteStatement& ReadStatement(int field);
  SqliteStatement& ReadAllStatement();
  SqliteStatement& WriteStatement(int field);
  void BuildIndex();
  void IndexRename(std::size_t pos, const std::string& new_name);
  // Runs `body` inside a transaction (or inside the open batch).
  template <typename Body>
  bool Change(Body&& body, std::string* error);
};

bool LibraryStore::Library::Load(std::string* error) {
  const FieldType first_type = fields.front().type;
  std::string sql = "SELECT r.id, r.deleted, ";
  if (IsLongField(first_type)) {
    sql += "l.f1 FROM main.records r LEFT JOIN edt.long_fields l ON l.id = r.id";
  } else {
    sql += "r.f1 FROM main.records r";
  }
  sql += " ORDER BY r.id";
  SqliteStatement statement(db.get(), sql);
  if (!statement.ok()) {
    *error = db.Error();
    return false;
  }
  ids.clear();
  deleted.clear();
  names.clear();
  name_index.clear();
  index_built = false;
  int step;
  while ((step = statement.Step()) == SQLITE_ROW) {
    // Record numbers and bookmarks rest on ascending ids; a damaged table can list them out of
    // order (or twice) without SQLite noticing.
    const Bookmark id = statement.ColumnInt(0);
    if (!ids.empty() && id <= ids.back()) {
      *error = "库文件已损坏（记录编号次序错乱）";
      return false;
    }
    ids.push_back(id);
    deleted.push_back(statement.ColumnInt(1) != 0 ? 1 : 0);
    const int type = statement.ColumnType(2);
    if (type == SQLITE_INTEGER) {
      names.push_back(std::to_string(statement.ColumnInt(2)));
    } else if (type == SQLITE_FLOAT) {
      names.push_back(FieldText(statement.ColumnDouble(2)));
    } else {
      names.push_back(statement.ColumnText(2));
    }
  }
  if (step != SQLITE_DONE) {
    *error = db.Error();
    return false;
  }
  return true;
}

SqliteStatement& LibraryStore::Library::ReadStatement(int field) {
  if (reads.size() <= static_cast<std::size_t>(field)) reads.resize(field + 1);
  SqliteStatement& statement = reads[field];
  if (!statement.ok()) {
    const std::string table = IsLongField(Field(field).type) ? "edt.long_fields" : "main.records";
    statement =
        SqliteStatement(db.get(), "SELECT " + Column(field) + " FROM " + table + " WHERE id = ?");
  }
  return statement;
}

SqliteStatement& LibraryStore::Library::ReadAllStatement() {
  if (!read_all.ok()) {
    std::string sql = "SELECT ";
    for (std::size_t i = 1; i <= fields.size(); ++i) {
      if (i > 1) sql += ", ";
      sql += (IsLongField(fields[i - 1].type) ? "l." : "r.") + Column(static_cast<int>(i));
    }
    sql += " FROM main.records r LEFT JOIN edt.long_fields l ON l.id = r.id WHERE r.id = ?";
    read_all = SqliteStatement(db.get(), sql);
  }
  return read_all;
}

SqliteStatement& LibraryStore::Library::WriteStatement(int field) {
  if (writes.size() <= static_cast<std::size_t>(field)) writes.resize(field + 1);
  SqliteStatement& statement = writes[field];
  if (!statement.ok()) {
    const std::string column = Column(field);
    if (IsLongField(Field(field).type)) {
      // A record's companion row is made by the first long field written to it.
      statement =
          SqliteStatement(db.get(), "INSERT INTO edt.long_fields (id, " + column +
                                        ") VALUES (?1, ?2) ON CONFLICT (id) DO UPDATE SET " +
                                        column + " = excluded." + column);
    } else {
      statement =
          SqliteStatement(db.get(), "UPDATE main.records SET " + column + " = ?2 WHERE id = ?1");
    }
  }
  return statement;
}

void LibraryStore::Library::BuildIndex() {
  name_index.clear();
  name_index.reserve(names.size());
  for (std::size_t pos = 0; pos < names.size(); ++pos) name_index[names[pos]].push_back(pos);
  index_built = true;
}

void LibraryStore::Library::IndexRename(std::size_t pos, const std::string& new_name) {
  if (index_built) {
    auto old_entry = name_index.find(names[pos]);
    if (old_entry != name_index.end()) {
      auto& positions = old_entry->second;
      const auto it = std::lower_bound(positions.begin(), positions.end(), pos);
      if (it != positions.end() && *it == pos) positions.erase(it);
      if (positions.empty()) name_index.erase(old_entry);
    }
    auto& positions = name_index[new_name];
    positions.insert(std::lower_bound(positions.begin(), positions.end(), pos), pos);
  }
  names[pos] = new_name;
}

template <typename Body>
bool LibraryStore::Library::Change(Body&& body, std::string* error) {
  if (in_batch) {
    if (body()) return true;
    *error = db.Error();
    // A failed statement may have undone the whole batch; start again from what is stored.
    db.Exec("ROLLBACK");
    in_batch = false;
    std::string ignored;
    const Bookmark current = position == kNoPosition ? kNoBookmark : ids[position];
    Load(&ignored);
    const auto it = std::lower_bound(ids.begin(), ids.end(), current);
    position = it != ids.end() && *it == current ? static_cast<std::size_t>(it - ids.begin())
                                                 : kNoPosition;
    return false;
  }
  if (!db.Exec("BEGIN IMMEDIATE")) {
    *error = db.Error();
    return false;
  }
  if (body() && db.Exec("COMMIT")) return true;
  *error = db.Error();
  db.Exec("ROLLBACK");
  return false;
}

LibraryStore::LibraryStore(StoreAccess access) : access_(access) {}

LibraryStore::~LibraryStore() {
  current_ = nullptr;
  for (auto& [name, library] : open_) {
    if (library->in_batch) library->db.Exec("COMMIT");
  }
  open_.clear();
}

bool LibraryStore::Fail(std::string message) const {
  last_error_ = std::move(message);
  return false;
}

fs::path LibraryStore::FileOf(std::string_view name, std::string_view extension) const {
  return directory_ / PathFromUtf8(std::string(name) + std::string(extension));
}

bool LibraryStore::SetDirectory(const fs::path& directory) {
  PurgeAndCloseAll();
  std::error_code error;
  directory_ = fs::absolute(directory, error);
  if (error) directory_ = directory;
  names_.clear();
  if (!IsReadOnly()) fs::create_directories(directory_, error);
  if (!fs::is_directory(directory_, error)) {
    return Fail("无法创建目录：" + PathToUtf8(directory_));
  }
  return true;
}

std::filesystem::path LibraryStore::DatabaseFile(std::string_view name) const {
  return FileOf(name, kDatabaseExtension);
}

const std::vector<std::string>& LibraryStore::ListLibraries() {
  if (!names_.empty() || directory_.empty()) return names_;
  std::error_code error;
  for (fs::directory_iterator it(directory_, error), end; !error && it != end;
       it.increment(error)) {
    const std::string file = PathToUtf8(it->path().filename());
    if (file.size() <= kDatabaseExtension.size() ||
        file.compare(file.size() - kDatabaseExtension.size(), kDatabaseExtension.size(),
                     kDatabaseExtension) != 0) {
      continue;
    }
    std::error_code status_error;
    if (!it->is_regular_file(status_error)) continue;
    const std::string name = file.substr(0, file.size() - kDatabaseExtension.size());
    if (IsValidLibraryName(name)) names_.push_back(name);
  }
  // Listings on Linux come in no useful order; users expect the libraries by name, and in
  // the same order as the store keeps them while the program runs.
  std::sort(names_.begin(), names_.end(),
            [](const std::string& a, const std::string& b) { return LibraryNameLess(a, b); });
  return names_;
}

void LibraryStore::EnsureListed() { ListLibraries(); }

void LibraryStore::InsertListed(std::string_view name) {
  const auto at = std::lower_bound(names_.begin(), names_.end(), name,
                                   [](const std::string& listed, std::string_view wanted) {
                                     return LibraryNameLess(listed, wanted);
                                   });
  names_.emplace(at, name);
}

bool LibraryStore::LibraryExists(std::string_view name) const {
  return IsValidLibraryName(name) && !directory_.empty() &&
         IsExistingFile(FileOf(name, kDatabaseExtension));
}

bool LibraryStore::CreateLibrary(std::string_view name, std::string_view declaration) {
  if (IsReadOnly()) return Fail("库目录是只读的");
  if (!IsValidLibraryName(name)) return Fail("库名称不合要求");
  if (directory_.empty()) return Fail("没有库目录");
  const std::vector<FieldDeclaration> fields = ParseDeclaration(declaration);
  if (fields.empty()) return Fail("库没有字段");
  const fs::path database = FileOf(name, kDatabaseExtension);
  const fs::path companion = FileOf(name, kCompanionExtension);
  if (PathExists(database) || PathExists(companion)) return Fail("同名的库已经存在");
  EnsureListed();

  fs::path new_database = database;
  new_database += kNewFileSuffix;
  fs::path new_companion = companion;
  new_companion += kNewFileSuffix;
  std::error_code ignored;
  fs::remove(new_database, ignored);
  fs::remove(new_companion, ignored);
  const auto cleanup = [&] {
    fs::remove(new_database, ignored);
    fs::remove(new_companion, ignored);
  };

  const std::string token = RandomToken();
  std::string record_columns =
      "id INTEGER PRIMARY KEY AUTOINCREMENT, deleted INTEGER NOT NULL DEFAULT 0";
  std::string long_columns = "id INTEGER PRIMARY KEY";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int no = static_cast<int>(i + 1);
    std::string column = ", " + Column(no) + " " + std::string(ColumnAffinity(fields[i].type));
    (IsLongField(fields[i].type) ? long_columns : record_columns) += column;
  }
  {
    SqliteDb db;
    if (!db.Open(new_companion, true) ||
        !db.Exec("PRAGMA page_size = " + std::to_string(kCompanionPageSize) +
                 "; PRAGMA application_id = " + std::to_string(kCompanionFileId) +
                 "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
                 "; BEGIN; CREATE TABLE library_info (key TEXT PRIMARY KEY, value TEXT);"
                 " CREATE TABLE long_fields (" +
                 long_columns + ");")) {
      const std::string message = db.Error();
      db.Close();
      cleanup();
      return Fail(message);
    }
    SqliteStatement info(db.get(), "INSERT INTO library_info VALUES ('pair', ?)");
    info.BindText(1, token);
    if (info.Step() != SQLITE_DONE || !db.Exec("COMMIT")) {
      const std::string message = db.Error();
      info = SqliteStatement();
      db.Close();
      cleanup();
      return Fail(message);
    }
  }
  {
    SqliteDb db;
    bool ok = db.Open(new_database, true) &&
              db.Exec("PRAGMA application_id = " + std::to_string(kDatabaseFileId) +
                      "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
                      "; BEGIN; CREATE TABLE library_info (key TEXT PRIMARY KEY, value TEXT);"
                      " CREATE TABLE library_fields (no INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                      " type INTEGER NOT NULL, width INTEGER NOT NULL);"
                      " CREATE TABLE records (" +
                      record_columns + ");");
    if (ok) {
      SqliteStatement info(db.get(), "INSERT INTO library_info VALUES (?, ?)");
      for (const auto& [key, value] : {std::pair<std::string_view, std::string_view>{"pair", token},
                                       {"declaration", declaration}}) {
        info.Reset();
        info.BindText(1, key);
        info.BindText(2, value);
        ok = ok && info.Step() == SQLITE_DONE;
      }
      SqliteStatement field(db.get(), "INSERT INTO library_fields VALUES (?, ?, ?, ?)");
      for (std::size_t i = 0; ok && i < fields.size(); ++i) {
        field.Reset();
        field.Bind(1, static_cast<std::int64_t>(i + 1));
        field.BindText(2, fields[i].name);
        field.Bind(3, static_cast<std::int64_t>(fields[i].type));
        field.Bind(4, static_cast<std::int64_t>(fields[i].width));
        ok = field.Step() == SQLITE_DONE;
      }
    }
    ok = ok && db.Exec("COMMIT");
    if (!ok) {
      const std::string message = db.Error();
      db.Close();
      cleanup();
      return Fail(message);
    }
  }
  // The companion goes in place first: a library is listed only once its database file is
  // there, so a half-made pair is never taken for a library.
  if (!RenameNoReplace(new_companion, companion)) {
    cleanup();
    return Fail("无法放置库的附属文件");
  }
  if (!RenameNoReplace(new_database, database)) {
    fs::remove(companion, ignored);
    cleanup();
    return Fail("无法放置库文件");
  }
  InsertListed(name);
  return true;
}

bool LibraryStore::OpenLibrary(std::string_view name) {
  if (auto it = open_.find(name); it != open_.end()) {
    current_ = it->second.get();
    return true;
  }
  if (!IsValidLibraryName(name)) return Fail("库名称不合要求");
  if (directory_.empty()) return Fail("没有库目录");
  const fs::path database = FileOf(name, kDatabaseExtension);
  const fs::path companion = FileOf(name, kCompanionExtension);
  if (!IsExistingFile(database)) return Fail("库不存在");
  if (!IsExistingFile(companion)) return Fail("库的附属文件不见了");

  auto library = std::make_unique<Library>();
  library->name = std::string(name);
  SqliteDb& db = library->db;
  if (!db.Open(database, false, IsReadOnly())) return Fail(db.Error());
  {
    SqliteStatement attach(db.get(), "ATTACH DATABASE ? AS edt");
    if (!attach.ok()) return Fail(db.Error());
    attach.BindText(1, companion.string());
    if (attach.Step() != SQLITE_DONE) return Fail(db.Error());
  }
  if (PragmaInt(db, "PRAGMA main.application_id") != kDatabaseFileId ||
      PragmaInt(db, "PRAGMA edt.application_id") != kCompanionFileId) {
    return Fail("不是库文件：" + std::string(name));
  }
  for (const char* schema : {"main", "edt"}) {
    const std::string prefix = "PRAGMA " + std::string(schema) + ".";
    if (PragmaInt(db, prefix + "user_version").value_or(kFormatVersion + 1) > kFormatVersion) {
      return Fail("库由更新版本的程序创建，无法打开");
    }
    // A file cut short (a copy broken off, a full disk) would only fail later, record by
    // record; its header still tells how long it should be.
    const auto pages = PragmaInt(db, prefix + "page_count");
    const auto page_size = PragmaInt(db, prefix + "page_size");
    std::error_code error;
    const auto size =
        fs::file_size(std::string_view(schema) == "main" ? database : companion, error);
    if (!pages || !page_size || error ||
        size < static_cast<std::uintmax_t>(*pages) * static_cast<std::uintmax_t>(*page_size)) {
      return Fail("库文件不完整");
    }
  }
  // A batch of a few thousand articles fits in the page cache, so that SQLite does not spill
  // it into the file (syncing the journal first) before the commit. Pages are taken as used.
  db.Exec("PRAGMA edt.cache_size = -32768");
  const auto pair = InfoValue(db, "main", "pair");
  if (!pair || pair != InfoValue(db, "edt", "pair")) {
    return Fail("库的两个文件不是一对");
  }
  {
    SqliteStatement statement(db.get(),
                              "SELECT no, name, type, width FROM main.library_fields ORDER BY no");
    if (!statement.ok()) return Fail(db.Error());
    int step;
    while ((step = statement.Step()) == SQLITE_ROW) {
      if (statement.ColumnInt(0) != static_cast<std::int64_t>(library->fields.size() + 1)) {
        return Fail("库的字段表已损坏");
      }
      FieldDeclaration field;
      field.name = statement.ColumnText(1);
      const std::int64_t code = statement.ColumnInt(2);
      field.type =
          code >= 1 && code <= 12 && code != 9 ? static_cast<FieldType>(code) : FieldType::kText;
      field.width = static_cast<int>(statement.ColumnInt(3));
      library->fields.push_back(std::move(field));
    }
    if (step != SQLITE_DONE || library->fields.empty()) return Fail("库的字段表已损坏");
  }
  // Every column must be there before the library is used.
  for (std::size_t i = 1; i <= library->fields.size(); ++i) {
    if (!library->ReadStatement(static_cast<int>(i)).ok()) return Fail(db.Error());
  }
  std::string error;
  if (!library->Load(&error)) return Fail(error);
  current_ = library.get();
  open_.emplace(std::string(name), std::move(library));
  return true;
}

void LibraryStore::CloseLibrary(std::string_view name) {
  const auto it = open_.find(name);
  if (it == open_.end()) return;
  if (it->second->in_batch) it->second->db.Exec("COMMIT");
  if (current_ == it->second.get()) current_ = nullptr;
  open_.erase(it);
}

bool LibraryStore::RenameLibrary(std::string_view old_name, std::string_view new_name) {
  if (IsReadOnly()) return Fail("库目录是只读的");
  if (!IsValidLibraryName(old_name) || !IsValidLibraryName(new_name)) {
    return Fail("库名称不合要求");
  }
  if (directory_.empty()) return Fail("没有库目录");
  if (old_name == new_name) return LibraryExists(old_name);
  EnsureListed();
  const fs::path old_database = FileOf(old_name, kDatabaseExtension);
  const fs::path old_companion = FileOf(old_name, kCompanionExtension);
  const fs::path new_database = FileOf(new_name, kDatabaseExtension);
  const fs::path new_companion = FileOf(new_name, kCompanionExtension);
  if (PathExists(new_database) || PathExists(new_companion)) return Fail("该名称已被占用");
  // A journal left by a crash belongs to the old file names: opening the library once rolls
  // it back before the files move away from it.
  fs::path journal = old_database;
  journal += "-journal";
  if (!IsOpen(old_name) && PathExists(journal) && OpenLibrary(old_name)) {
    RecordCount();
  }
  CloseLibrary(old_name);
  if (!RenameNoReplace(old_database, new_database)) return Fail("无法重命名库");
  if (PathExists(old_companion) && !RenameNoReplace(old_companion, new_companion)) {
    RenameNoReplace(new_database, old_database);
    return Fail("无法重命名库的附属文件");
  }
  names_.erase(std::remove(names_.begin(), names_.end(), old_name), names_.end());
  InsertListed(new_name);
  return true;
}

bool LibraryStore::DeleteLibrary(std::string_view name) {
  if (IsReadOnly()) return Fail("库目录是只读的");
  if (!IsValidLibraryName(name)) return Fail("库名称不合要求");
  if (directory_.empty()) return Fail("没有库目录");
  CloseLibrary(name);
  const fs::path database = FileOf(name, kDatabaseExtension);
  if (::unlink(database.c_str()) != 0) return Fail("无法删除库");
  std::error_code ignored;
  fs::remove(FileOf(name, kCompanionExtension), ignored);
  for (std::string_view suffix : {".EDB-journal", ".EDT-journal"}) {
    fs::remove(FileOf(name, suffix), ignored);
  }
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
  return true;
}

void LibraryStore::DeleteAllLibraries() {
  const std::vector<std::string> names = ListLibraries();
  for (const std::string& name : names) DeleteLibrary(name);
  names_.clear();
}

std::size_t LibraryStore::PurgeAndCloseAll() {
  std::size_t closed = 0;
  while (!open_.empty()) {
    Library& library = *open_.begin()->second;
    if (library.in_batch) library.db.Exec("COMMIT");
    library.in_batch = false;
    if (IsReadOnly()) {
      CloseLibrary(library.name);
      ++closed;
      continue;
    }
    std::string error;
    library.Change(
        [&] {
          return library.db.Exec(
                     "DELETE FROM edt.long_fields WHERE id IN"
                     " (SELECT id FROM main.records WHERE deleted <> 0)") &&
                 library.db.Exec("DELETE FROM main.records WHERE deleted <> 0");
        },
        &error);
    CloseLibrary(library.name);
    ++closed;
  }
  current_ = nullptr;
  return closed;
}

std::string LibraryStore::CurrentLibrary() const {
  return current_ != nullptr ? current_->name : std::string();
}

bool LibraryStore::IsOpen(std::string_view name) const { return open_.find(name) != open_.end(); }

const std::vector<FieldDeclaration>& LibraryStore::Fields() const {
  static const std::vector<FieldDeclaration> kNone;
  return current_ != nullptr ? current_->fields : kNone;
}

bool LibraryStore::BeginBatch() {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  if (library->in_batch) return true;
  if (!library->db.Exec("BEGIN IMMEDIATE")) return Fail(library->db.Error());
  library->in_batch = true;
  return true;
}

bool LibraryStore::CommitBatch() {
  Library* library = Current();
  if (library == nullptr || !library->in_batch) return Fail("没有进行中的批量写入");
  library->in_batch = false;
  if (library->db.Exec("COMMIT")) return true;
  const std::string error = library->db.Error();
  library->db.Exec("ROLLBACK");
  std::string ignored;
  library->Load(&ignored);
  library->position = kNoPosition;
  return Fail(error);
}

std::size_t LibraryStore::RecordCount() const {
  return current_ != nullptr ? current_->ids.size() : 0;
}

bool LibraryStore::GoToRecord(std::size_t record_number) {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  if (record_number < 1 || record_number > library->ids.size()) return Fail("记录不存在");
  library->position = record_number - 1;
  return true;
}

bool LibraryStore::GoToBookmark(Bookmark bookmark) {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  const auto it = std::lower_bound(library->ids.begin(), library->ids.end(), bookmark);
  if (it == library->ids.end() || *it != bookmark) return Fail("记录已不存在");
  library->position = static_cast<std::size_t>(it - library->ids.begin());
  return true;
}

Bookmark LibraryStore::CurrentBookmark() const {
  const Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) return kNoBookmark;
  return library->ids[library->position];
}

std::size_t LibraryStore::CurrentRecordNumber() const {
  const Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) return 0;
  return library->position + 1;
}

namespace {

FieldValue ColumnValue(const SqliteStatement& statement, int column, FieldType type) {
  switch (statement.ColumnType(column)) {
    case SQLITE_INTEGER:
      return statement.ColumnInt(column);
    case SQLITE_FLOAT:
      return statement.ColumnDouble(column);
    case SQLITE_NULL:
      // A field never written reads as its type's empty value.
      if (IsRealField(type)) return 0.0;
      if (IsNumericField(type)) return std::int64_t{0};
      return std::string();
    default:
      return statement.ColumnText(column);
  }
}

}  // namespace

std::optional<FieldValue> LibraryStore::ReadField(int field) const {
  Library* library = Current();
  if (library == nullptr || library->position == kNoPosition || !library->HasField(field)) {
    Fail("没有当前记录或没有该字段");
    return std::nullopt;
  }
  const FieldType type = library->Field(field).type;
  if (field == 1 && (type == FieldType::kText || type == FieldType::kLongText)) {
    return FieldValue(library->names[library->position]);
  }
  SqliteStatement& statement = library->ReadStatement(field);
  statement.Reset();
  statement.Bind(1, library->ids[library->position]);
  const int step = statement.Step();
  std::optional<FieldValue> value;
  if (step == SQLITE_ROW) {
    value = ColumnValue(statement, 0, type);
  } else if (step == SQLITE_DONE && IsLongField(type)) {
    value = std::string();  // no companion row: no long field was ever written
  } else {
    Fail(library->db.Error());
  }
  statement.Reset();
  return value;
}

std::optional<std::vector<FieldValue>> LibraryStore::ReadAllFields() const {
  Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) {
    Fail("没有当前记录");
    return std::nullopt;
  }
  SqliteStatement& statement = library->ReadAllStatement();
  statement.Reset();
  statement.Bind(1, library->ids[library->position]);
  std::optional<std::vector<FieldValue>> values;
  if (statement.Step() == SQLITE_ROW) {
    values.emplace();
    values->reserve(library->fields.size());
    for (std::size_t i = 0; i < library->fields.size(); ++i) {
      values->push_back(ColumnValue(statement, static_cast<int>(i), library->fields[i].type));
    }
  } else {
    Fail(library->db.Error());
  }
  statement.Reset();
  return values;
}

std::string LibraryStore::ReadText(int field) const {
  const auto value = ReadField(field);
  return value ? FieldText(*value) : std::string();
}

std::int64_t LibraryStore::ReadInteger(int field) const {
  const auto value = ReadField(field);
  if (!value) return 0;
  if (const auto* integer = std::get_if<std::int64_t>(&*value)) return *integer;
  if (const auto* real = std::get_if<double>(&*value)) return static_cast<std::int64_t>(*real);
  const auto parsed = ParseNumber(std::get<std::string>(*value));
  if (!parsed) return 0;
  if (const auto* integer = std::get_if<std::int64_t>(&*parsed)) return *integer;
  return static_cast<std::int64_t>(std::get<double>(*parsed));
}

namespace {

// A value as a field of `type` keeps it: numbers for numeric fields (text given to one must
// be a number), text for text fields. Nothing when text given to a numeric field is none.
std::optional<FieldValue> StoredValue(FieldType type, const FieldValue& value) {
  FieldValue stored = value;
  if (IsNumericField(type)) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      const auto number = ParseNumber(*text);
      if (!number) return std::nullopt;
      stored = *number;
    }
    if (IsRealField(type)) {
      if (const auto* integer = std::get_if<std::int64_t>(&stored)) {
        stored = static_cast<double>(*integer);
      }
    } else if (const auto* real = std::get_if<double>(&stored)) {
      stored = static_cast<std::int64_t>(std::llround(*real));
    }
    if (type == FieldType::kBoolean) stored = std::int64_t{std::get<std::int64_t>(stored) != 0};
  } else if (type != FieldType::kDateTime) {
    stored = FieldText(value);
  }
  return stored;
}

void BindValue(SqliteStatement& statement, int index, FieldType type, const FieldValue& stored) {
  if (const auto* text = std::get_if<std::string>(&stored)) {
    if (type == FieldType::kBinary) {
      statement.BindBlob(index, *text);
    } else {
      statement.BindText(index, *text);
    }
  } else if (const auto* integer = std::get_if<std::int64_t>(&stored)) {
    statement.Bind(index, *integer);
  } else {
    statement.Bind(index, std::get<double>(stored));
  }
}

}  // namespace

bool LibraryStore::WriteField(int field, const FieldValue& value) {
  Library* library = Current();
  if (library == nullptr || library->position == kNoPosition || !library->HasField(field)) {
    return Fail("没有当前记录或没有该字段");
  }
  const FieldType type = library->Field(field).type;
  const std::optional<FieldValue> converted = StoredValue(type, value);
  if (!converted) return Fail("不是数字");
  const FieldValue& stored = *converted;

  SqliteStatement& statement = library->WriteStatement(field);
  const Bookmark id = library->ids[library->position];
  std::string error;
  const bool ok = library->Change(
      [&] {
        statement.Reset();
        statement.Bind(1, id);
        BindValue(statement, 2, type, stored);
        const bool done = statement.Step() == SQLITE_DONE;
        statement.Reset();
        return done;
      },
      &error);
  if (!ok) return Fail(error);
  if (field == 1) library->IndexRename(library->position, FieldText(stored));
  return true;
}

bool LibraryStore::AddBlankRecord() {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  Bookmark id = kNoBookmark;
  std::string error;
  const bool ok = library->Change(
      [&] {
        // The companion row comes with the first long field written, so that adding a
        // record touches one file only.
        if (!library->db.Exec("INSERT INTO main.records DEFAULT VALUES")) return false;
        id = sqlite3_last_insert_rowid(library->db.get());
        return true;
      },
      &error);
  if (!ok) return Fail(error);
  library->ids.push_back(id);
  library->deleted.push_back(0);
  library->names.emplace_back();
  library->position = library->ids.size() - 1;
  if (library->index_built) library->name_index[""].push_back(library->position);
  return true;
}

bool LibraryStore::AddRecord(const std::vector<FieldValue>& values) {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  if (values.size() > library->fields.size()) return Fail("值比字段多");
  std::vector<FieldValue> stored;
  stored.reserve(values.size());
  bool has_long = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const FieldType type = library->fields[i].type;
    std::optional<FieldValue> converted = StoredValue(type, values[i]);
    if (!converted) return Fail("不是数字");
    stored.push_back(std::move(*converted));
    has_long = has_long || IsLongField(type);
  }
  // One statement per file, made once: the short fields with the record, the long ones in
  // the companion row.
  std::string short_columns = "deleted";
  std::string short_values = "0";
  std::string long_columns = "id";
  std::string long_values = "?1";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string column = Column(static_cast<int>(i + 1));
    const std::string parameter = "?" + std::to_string(i + 2);
    auto [columns, parameters] = IsLongField(library->fields[i].type)
                                     ? std::tie(long_columns, long_values)
                                     : std::tie(short_columns, short_values);
    columns += ", " + column;
    parameters += ", " + parameter;
  }
  const std::string record_sql =
      "INSERT INTO main.records (" + short_columns + ") VALUES (" + short_values + ")";
  const std::string long_sql =
      "INSERT INTO edt.long_fields (" + long_columns + ") VALUES (" + long_values + ")";
  if (library->insert_record_sql != record_sql) {
    library->insert_record = SqliteStatement(library->db.get(), record_sql);
    library->insert_record_sql = record_sql;
  }
  if (has_long && library->insert_long_sql != long_sql) {
    library->insert_long = SqliteStatement(library->db.get(), long_sql);
    library->insert_long_sql = long_sql;
  }
  if (!library->insert_record.ok() || (has_long && !library->insert_long.ok())) {
    return Fail(library->db.Error());
  }
  Bookmark id = kNoBookmark;
  std::string error;
  const bool ok = library->Change(
      [&] {
        SqliteStatement& record = library->insert_record;
        record.Reset();
        for (std::size_t i = 0; i < stored.size(); ++i) {
          if (!IsLongField(library->fields[i].type)) {
            BindValue(record, static_cast<int>(i + 2), library->fields[i].type, stored[i]);
          }
        }
        const bool inserted = record.Step() == SQLITE_DONE;
        record.Reset();
        if (!inserted) return false;
        id = sqlite3_last_insert_rowid(library->db.get());
        if (!has_long) return true;
        SqliteStatement& companion = library->insert_long;
        companion.Reset();
        companion.Bind(1, id);
        for (std::size_t i = 0; i < stored.size(); ++i) {
          if (IsLongField(library->fields[i].type)) {
            BindValue(companion, static_cast<int>(i + 2), library->fields[i].type, stored[i]);
          }
        }
        const bool done = companion.Step() == SQLITE_DONE;
        companion.Reset();
        return done;
      },
      &error);
  if (!ok) return Fail(error);
  library->ids.push_back(id);
  library->deleted.push_back(0);
  library->names.emplace_back(stored.empty() ? std::string() : FieldText(stored.front()));
  library->position = library->ids.size() - 1;
  if (library->index_built) library->name_index[library->names.back()].push_back(library->position);
  return true;
}

namespace {

bool SetDeleted(SqliteDb& db, Bookmark id, bool deleted) {
  SqliteStatement statement(db.get(), "UPDATE main.records SET deleted = ? WHERE id = ?");
  statement.Bind(1, std::int64_t{deleted ? 1 : 0});
  statement.Bind(2, id);
  return statement.Step() == SQLITE_DONE && sqlite3_changes(db.get()) == 1;
}

}  // namespace

bool LibraryStore::DeleteRecord() {
  Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) return Fail("没有当前记录");
  std::string error;
  if (!library->Change(
          [&] { return SetDeleted(library->db, library->ids[library->position], true); }, &error)) {
    return Fail(error);
  }
  library->deleted[library->position] = 1;
  return true;
}

bool LibraryStore::IsDeleted() const {
  const Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) return false;
  return library->deleted[library->position] != 0;
}

bool LibraryStore::UndeleteRecord() {
  Library* library = Current();
  if (library == nullptr || library->position == kNoPosition) return Fail("没有当前记录");
  std::string error;
  if (!library->Change(
          [&] { return SetDeleted(library->db, library->ids[library->position], false); },
          &error)) {
    return Fail(error);
  }
  library->deleted[library->position] = 0;
  return true;
}

bool LibraryStore::ClearLibrary() {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  std::string error;
  if (!library->Change(
          [&] {
            return library->db.Exec("DELETE FROM edt.long_fields") &&
                   library->db.Exec("DELETE FROM main.records");
          },
          &error)) {
    return Fail(error);
  }
  library->ids.clear();
  library->deleted.clear();
  library->names.clear();
  library->name_index.clear();
  library->index_built = false;
  library->position = kNoPosition;
  return true;
}

bool LibraryStore::FindByName(std::string_view name, bool include_marked) {
  Library* library = Current();
  if (library == nullptr) return Fail("没有当前库");
  if (!library->index_built) library->BuildIndex();
  const auto it = library->name_index.find(std::string(name));
  if (it != library->name_index.end()) {
    for (const std::size_t pos : it->second) {
      if (include_marked || library->deleted[pos] == 0) {
        library->position = pos;
        return true;
      }
    }
  }
  return Fail("没有该名称的记录");
}

}  // namespace brenvo

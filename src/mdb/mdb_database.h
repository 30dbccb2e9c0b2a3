#ifndef BRENVO_MDB_MDB_DATABASE_H_
#define BRENVO_MDB_MDB_DATABASE_H_

// Access databases in the Jet 4 (Access 2000-2003) ".mdb" format, read and appended to
// without Access: list the user tables, describe their columns, read every row, append rows
// with their long values, AutoNumbers, page usage maps and indexes kept consistent, and
// create the empty built-in database that the article output writes into.
//
// Every append is one crash-safe transaction (see page_file.h). A file that is not a Jet 4
// database, or whose structures do not hold together, is refused with a message and left
// untouched: the first append to a table checks that every row decodes and its long values
// exist, that the rows number what its definition records and that every index holds one
// entry per row (once per table while the file is open). A table or column type that cannot be
// written safely is refused before anything is written. A read that finds another number of rows
// than the definition records (a row it cannot see, or a deleted one come back) fails with the
// reason after handing over the rows it found.
//
// Read: every column type of Jet 4 (texts compressed or not, memos and OLE values inline, on
// one page or in page chains, rows moved to overflow pages, deleted rows and columns).
// Written: Boolean, Byte, Integer, Long (and its AutoNumber), Currency, Single, Double,
// Date/Time, Text, Memo, OLE, Binary, Replication ID and Numeric values; indexes whose keys
// are Integer, Long, Currency, Single, Double or Date/Time columns, or Text and Memo columns in
// the General sort order (mdb_sort_order.h), ascending or descending.
// Kept as Access keeps them: every column of a primary key (or of an index that needs
// values) and every column the file marks Required needs a value, a text or memo marked not
// Allow Zero Length refuses the empty text (the refusal names the column); texts are stored
// compressed only in the form Access writes, fixed-length texts padded with spaces; text
// keys leave out trailing spaces, so a unique index takes "a " and "a" as one key.
// Relationships: a row appended to a table that refers to another in an enforced
// relationship (MSysRelationships) must find the values of its related columns as a key of
// that table (a null refers to nothing), looked up in that table's index over them or, when
// it has none, in its keys read once for the rows appended together; otherwise the append
// is refused, naming the relationship and the values. Rows are only ever added, so the referenced
// side never loses a key that rows refer to and needs no check. Refused for appending: tables with
// an index over a yes/no, byte, binary, numeric or GUID column or over a text in another sort order
// (named in the message), texts in a key with characters outside the Basic Multilingual Plane,
// tables whose relationships cannot be read, Replication ID AutoNumbers, and Jet 3 / Access 2007+
// files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/page_file.h"

namespace brenvo {

enum class MdbType : std::uint8_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,  // 16 bits
  kLong = 0x04,     // 32 bits
  kMoney = 0x05,    // 64 bits, ten-thousandths
  kSingle = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,  // days since 1899-12-30, as a double
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kGuid = 0x0F,
  kNumeric = 0x10,
};

// The name Access shows for a type ("Long Integer", "Memo", ...).
std::string MdbTypeName(MdbType type);

struct MdbColumn {
  std::string name;
  MdbType type = MdbType::kText;
  int number = 0;        // slot in a row's null mask (deleted columns keep theirs)
  int var_index = 0;     // entry in a row's variable-length offset table
  int fixed_offset = 0;  // offset among a row's fixed-length values
  int length = 0;        // bytes; 0 for memo and OLE
  std::uint8_t flags = 0;
  std::uint8_t extra_flags = 0;
  int precision = 0;  // numeric columns
  int scale = 0;
  std::uint16_t sort_order = 0;  // text and memo columns: the locale their index keys follow
  // From the column's properties in the catalog: a value is needed (Required), and a text
  // or memo may be empty (Allow Zero Length; a column without the property may).
  bool required = false;
  bool allow_zero_length = true;

  bool IsFixedLength() const { return (flags & 0x01) != 0; }
  bool IsAutoNumber() const { return (flags & 0x04) != 0; }
  bool IsCompressedText() const { return (extra_flags & 0x01) != 0; }
  // Characters a text column holds (UTF-16 code units).
  int TextCapacity() const { return length / 2; }
};

// One value of a row. Texts and binaries are UTF-8 text / raw bytes in `text`.
struct MdbValue {
  enum class Kind { kNull, kBoolean, kInteger, kMoney, kDouble, kDateTime, kText, kBinary };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;  // boolean 0/1, integers, money in ten-thousandths
  double number = 0;         // doubles and singles; days since 1899-12-30 for dates
  std::string text;          // texts, memos, numeric values as decimal text, binary bytes

  static MdbValue Null() { return {}; }
  static MdbValue Text(std::string s) {
    MdbValue v;
    v.kind = Kind::kText;
    v.text = std::move(s);
    return v;
  }
  static MdbValue Integer(std::int64_t i) {
    MdbValue v;
    v.kind = Kind::kInteger;
    v.integer = i;
    return v;
  }
  static MdbValue Double(double d) {
    MdbValue v;
    v.kind = Kind::kDouble;
    v.number = d;
    return v;
  }
  static MdbValue Boolean(bool b) {
    MdbValue v;
    v.kind = Kind::kBoolean;
    v.integer = b ? 1 : 0;
    return v;
  }
  bool IsNull() const { return kind == Kind::kNull; }
  // The value as text: numbers in their shortest exact form, money with four decimals,
  // dates as "YYYY-MM-DD HH:MM:SS", booleans as 1/0, binaries as lower-case hex.
  std::string ToText() const;
};

using MdbRow = std::vector<MdbValue>;

struct MdbIndex {
  std::string name;
  bool primary_key = false;
  bool unique = false;
  std::vector<int> columns;  // positions in MdbTable::columns
};

struct MdbTable {
  std::string name;
  std::uint32_t definition_page = 0;
  std::vector<MdbColumn> columns;  // in the table's column order
  std::vector<MdbIndex> indexes;
  std::uint32_t row_count = 0;  // as the table definition records it
};

inline constexpr std::string_view kBuiltInTableName = "Brenvo";

// Puts a value into every column of `row` that the table's definition requires and that has
// none, as the program's own writers do for columns the user did not map: a text or memo
// one space, a number 0, a yes/no No, a date the current time. Binary, OLE and Replication
// ID columns stay empty (the append names them).
void FillRequiredValues(const MdbTable& table, MdbRow* row);

// A table to create: its columns in order and its indexes.
struct MdbNewColumn {
  std::string name;
  MdbType type = MdbType::kText;
  int size = 0;              // texts: characters (1 to 255); binaries: bytes (1 to 255)
  bool auto_number = false;  // a Long numbered by the engine
};

struct MdbNewIndex {
  std::string name;
  std::vector<int> columns;  // positions in the column list, at most 10
  bool primary_key = false;  // unique, and every row needs a key
  bool unique = false;
  bool descending = false;
};

struct MdbTableSpec {
  std::string name;
  std::vector<MdbNewColumn> columns;
  std::vector<MdbNewIndex> indexes;
};

// The built-in table: "编号" AutoNumber Long primary key, "标题" text of 200, "内容" memo,
// "描述" memo.
MdbTableSpec BuiltInTableSpec();

class MdbDatabase {
 public:
  ~MdbDatabase();
  MdbDatabase(const MdbDatabase&) = delete;
  MdbDatabase& operator=(const MdbDatabase&) = delete;

  // Opens a Jet 4 database. Nothing is written unless `writable` and rows are appended
  // (or a journal left by a crash is rolled back).
  static std::unique_ptr<MdbDatabase> Open(const std::filesystem::path& path, bool writable,
                                           std::string* error);

  // Writes a new database holding the system catalog of an empty Access 2000 database and
  // the built-in table "Brenvo" (BuiltInTableSpec), replacing any file there. `error` may be
  // null.
  static bool CreateBuiltIn(const std::filesystem::path& path, std::string* error);

  // A new database filled before anyone may see it: CreateBuiltInUnpublished writes the
  // built-in database under UnpublishedPath(path) (refused when `path` is in use by another
  // program), rows go into that file, and Publish moves it into place whole when the run
  // ends, replacing what was at `path` only then; Discard removes it instead. A run killed
  // before the end leaves the file at `path` as it was and the temporary beside it.
  static std::filesystem::path UnpublishedPath(const std::filesystem::path& path);
  static bool CreateBuiltInUnpublished(const std::filesystem::path& path, std::string* error);
  // The database at UnpublishedPath(path) must be closed.
  static bool Publish(const std::filesystem::path& path, std::string* error);
  static void Discard(const std::filesystem::path& path);

  // Creates a user table the way Access adds one: its definition, its row in the system
  // catalog (and the catalog's indexes), its access-control rows inherited from the tables
  // container. One transaction: refused with nothing written when the database is open for
  // reading, a table or query of that name exists (letter case aside, as Access compares
  // names), or the columns and indexes are not ones that can be written.
  bool CreateTable(const MdbTableSpec& spec, std::string* error);

  // User tables in catalog order.
  const std::vector<MdbTable>& tables() const { return tables_; }
  // The table with exactly this name, or null.
  const MdbTable* FindTable(std::string_view name) const;

  // Reads the rows of a table in storage order; `visit` returns false to stop early. A scan
  // that reaches the end fails when the rows found are not the number the definition
  // records; a row that cannot be decoded stops it with the reason.
  bool ForEachRow(const MdbTable& table, const std::function<bool(const MdbRow&)>& visit,
                  std::string* error) const;
  bool ReadRows(const MdbTable& table, std::vector<MdbRow>* rows, std::string* error) const;
  // Rows `first` (from 0) to `first + count - 1` in storage order, or fewer at the end;
  // only those rows are decoded. A range that reaches the end checks the count as
  // ForEachRow does.
  bool ReadRowRange(const MdbTable& table, std::uint64_t first, std::size_t count,
                    std::vector<MdbRow>* rows, std::string* error) const;
  // Rows actually stored (deleted rows excluded); false when they are not the number the
  // definition records.
  bool CountRows(const MdbTable& table, std::uint64_t* count, std::string* error) const;

  // Checks that every index of the table whose keys we can form holds exactly one entry per
  // row, with the row's key, in order. The number of indexes checked goes to `checked`.
  bool VerifyIndexes(const MdbTable& table, int* checked, std::string* error) const;

  // Whether rows can be appended to the table; the reason in `why` when not. Checks the
  // table's rows against its indexes and row count the first time it is asked for a table,
  // and reads the relationships it refers through. Whether given rows find the keys they
  // refer to is known only when they are appended.
  bool CanAppend(const MdbTable& table, std::string* why) const;

  // Appends rows as one transaction: every row is written or none. A row holds a value per
  // column (missing trailing values are null). AutoNumber columns take the next numbers,
  // past the highest in use (values given for them are ignored); texts are converted to the
  // column's type and cut to its size. The AutoNumbers given are returned in `auto_numbers`
  // when not null.
  bool AppendRows(const std::string& table_name, const std::vector<MdbRow>& rows,
                  std::string* error, std::vector<std::int64_t>* auto_numbers = nullptr);
  // Appends rows in as few transactions as it can: all in one, or, when the table refuses
  // some of the rows (a key that must be unique given twice, say), each half in the same
  // way, so that only the rows it refuses are left out, in order. When the table takes no
  // rows at all, or the file cannot be written, the rest are left out at once. Returns how
  // many were left out; `first_error` says why the first of them was.
  std::size_t AppendRowsLeavingOutRefused(const std::string& table_name,
                                          const std::vector<MdbRow>& rows,
                                          std::string* first_error);

 private:
  enum class AppendResult { kAppended, kRowsRefused, kFailed };
  // The keys rows refer to, read once for several appends of one batch.
  struct KeptReferences;
  AppendResult TryAppend(const std::string& table_name, const std::vector<MdbRow>& rows,
                         std::string* error, std::vector<std::int64_t>* auto_numbers,
                         KeptReferences* kept = nullptr);

  static bool CreateBuiltInAt(const std::filesystem::path& path, const std::filesystem::path& temp,
                              bool publish, std::string* error);
  class Impl;
  explicit MdbDatabase(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::vector<MdbTable> tables_;
};

}  // namespace brenvo

#endif  // BRENVO_MDB_MDB_DATABASE_H_

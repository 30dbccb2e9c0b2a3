/*
 * Opens, reads, appends to and creates Jet 4 database files through an Impl that extends
 * jet::Engine and keeps the loaded table definitions, the catalog, the access-control table and
 * the relationships table's page. Open checks the header, reads the catalog on page 2 and loads
 * every listed user table, copying each table's info into tables_, which the public read methods
 * search. Each write, AppendRows or CreateTable, adds to the open transaction, then commits. On
 * failure it rolls back and restores the in-memory definitions it saved first. CreateBuiltInAt
 * builds a whole file under a temporary name and renames it into place, unless publishing is left
 * to Publish.
 */
#include "mdb/mdb_database.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mdb/mdb_create.h"
#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"

namespace brenvo {

// Chinese display names for the column types, used in messages such as the refusal in ToNewTable.
std::string MdbTypeName(MdbType type) {
  switch (type) {
    case MdbType::kBoolean:
      return "是/否";
    case MdbType::kByte:
      return "字节";
    case MdbType::kInteger:
      return "整型";
    case MdbType::kLong:
      return "长整型";
    case MdbType::kMoney:
      return "货币";
    case MdbType::kSingle:
      return "单精度型";
    case MdbType::kDouble:
      return "双精度型";
    case MdbType::kDateTime:
      return "日期/时间";
    case MdbType::kBinary:
      return "二进制";
    case MdbType::kText:
      return "文本";
    case MdbType::kOle:
      return "OLE 对象";
    case MdbType::kMemo:
      return "备注";
    case MdbType::kGuid:
      return "同步复制 ID";
    case MdbType::kNumeric:
      return "小数";
  }
  // Reached for a value outside the enumerators, for example a type byte read from a file, and
  // shown with its number.
  return "类型 " + std::to_string(static_cast<int>(type));
}

namespace {

// Tries precisions from 6 up to 17 until the text parses back to the same double, so 0.1 stops at
// "%.6g" as "0.1" and only values that need more digits get them. A NaN never compares equal, so
// it keeps the precision-17 text.
std::string FormatDouble(double d) {
  char buf[40];
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

std::string FormatDateTime(double days) {
  // Access holds dates from the year 100 to 9999; a damaged file may hold any number (or no
  // number at all) where a date belongs, and it is shown as that number.
  constexpr double kFirstDay = -657434.0, kAfterLastDay = 2958466.0;
  // The negated test also catches NaN, which fails both comparisons and falls back to the plain
  // number.
  if (!(days >= kFirstDay && days < kAfterLastDay)) return FormatDouble(days);
  // Days since 1899-12-30; the fraction is the time of day, for negative values too.
  double whole = std::floor(days);
  double fraction = std::fabs(days - std::trunc(days));
  long long seconds_of_day = std::llround(fraction * 86400.0);
  long long day = static_cast<long long>(std::trunc(days));
  // Rounding can give 86400 seconds, for example 0.9999999 days. The time then wraps to 00:00 and
  // the day moves one further from zero, forward for positive values and back for negative ones.
  if (seconds_of_day >= 86400) {
    seconds_of_day -= 86400;
    day += days < 0 ? -1 : 1;
  }
  (void)whole;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  long long z = day - 25569 + 719468;
  // Worked through for day 0: z is 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, d 30, m 12,
  // and y stays 1899, giving 1899-12-30.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // Months are counted from March inside the era, so January and February belong to the next civil
  // year.
  if (m <= 2) ++y;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                seconds_of_day / 3600, seconds_of_day / 60 % 60, seconds_of_day % 60);
  return buf;
}

}  // namespace

// Null becomes an empty string. Booleans and integers print their integer, and money prints a
// fixed four-digit fraction.
std::string MdbValue::ToText() const {
  switch (kind) {
    case Kind::kNull:
      return "";
    case Kind::kBoolean:
    case Kind::kInteger:
      return std::to_string(integer);
    case Kind::kMoney: {
      // The magnitude is taken in unsigned arithmetic so the most negative 64-bit value does not
      // overflow. For example -12345 prints as "-1.2345".
      std::uint64_t magnitude = integer < 0 ? 0 - static_cast<std::uint64_t>(integer)
                                            : static_cast<std::uint64_t>(integer);
      char buf[40];
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", integer < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      return buf;
    }
    case Kind::kDouble:
      return FormatDouble(number);
    case Kind::kDateTime:
      return FormatDateTime(number);
    case Kind::kText:
      return text;
    case Kind::kBinary: {
      // Binary values are kept in `text` and shown as two lowercase hex digits per byte.
      static const char* kHex = "0123456789abcdef";
      std::string out;
      for (unsigned char c : text) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
      return out;
    }
  }
  return "";
}

// ---- The database ------------------------------------------------------------------------

class MdbDatabase::Impl : public jet::Engine {
 public:
  // User tables from the catalog, plus any created in this session. System tables are kept only in
  // the fields below. Find searches this vector by exact name.
  std::vector<jet::TableDef> defs;
  jet::TableDef catalog;                 // MSysObjects
  jet::TableDef aces_def;                // MSysACEs; page 0 when the file has none
  std::uint32_t relationships_page = 0;  // MSysRelationships; 0 when the file has none
  // The relationships a table takes part in as the one that refers, with the keys of the
  // tables they refer to; why rows cannot be checked against them in `refusal`.
  bool References(const jet::TableDef& def, std::vector<jet::Reference>* out,
                  std::string* refusal) const;
  // Adds a table to the open transaction: see CreateTable.
  bool AddTable(const MdbTableSpec& spec, double now, std::string* error);
  // A linear search with an exact byte comparison. Unlike ToNewTable and AddTable, it does not
  // compare names by their sort key.
  const jet::TableDef* Find(std::string_view name) const {
    for (const auto& d : defs) {
      if (d.info.name == name) return &d;
    }
    return nullptr;
  }
};

// Only Open and CreateBuiltInAt construct a database, after Impl has been filled.
MdbDatabase::MdbDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MdbDatabase::~MdbDatabase() = default;

namespace {

// The magic comparison includes the string's terminating zero byte, 16 bytes in all. The second
// check looks at only 15 bytes, so a newer file gets its own message instead of the generic one.
bool CheckHeader(const MdbPage& page, std::string* error) {
  static const char kMagic[] = "Standard Jet DB";
  if (page[0] != 0x00 || page[1] != 0x01 || page[2] != 0x00 || page[3] != 0x00 ||
      std::memcmp(&page[4], kMagic, sizeof kMagic) != 0) {
    if (std::memcmp(&page[4], "Standard ACE DB", 15) == 0) {
      return jet::Fail(error,
                       "这是 Access 2007 或更高版本的数据库（.accdb），只支持 Access "
                       "2000-2003（Jet 4）的 .mdb 格式");
    }
    return jet::Fail(error, "不是 Access 数据库（没有 Jet 数据库文件头）");
  }
  // The version at offset 0x14 separates the formats. 0 is rejected as Jet 3, 1 is accepted, and
  // any other value is rejected as a newer format.
  const std::uint32_t version = jet::U32(&page[0x14]);
  if (version == 0) {
    return jet::Fail(error,
                     "这是 Access 97（Jet 3）数据库，只支持 Access 2000-2003（Jet 4）的 .mdb 格式");
  }
  if (version != 1) {
    return jet::Fail(
        error, "这是 Access 2007 或更高版本的数据库，只支持 Access 2000-2003（Jet 4）的 .mdb 格式");
  }
  return true;
}

// Column lookup by exact name, returning -1 when absent. Callers must check for -1 before using
// the result as an index.
int ColumnPosition(const MdbTable& t, std::string_view name) {
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (t.columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// The file needs at least three pages, because the catalog's definition is always read from page
// 2.
std::unique_ptr<MdbDatabase> MdbDatabase::Open(const std::filesystem::path& path, bool writable,
                                               std::string* error) {
  error->clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->file().Open(path, writable, error)) return nullptr;
  if (impl->PageCount() < 3) {
    *error = "不是 Access 数据库（文件太短）";
    return nullptr;
  }
  MdbPage header;
  if (!impl->ReadPage(0, &header, error) || !CheckHeader(header, error)) return nullptr;

  // The catalog's columns are found by name, so their order in the file does not matter. Id, Name,
  // Type and Flags are required, and LvProp is optional.
  jet::TableDef& catalog = impl->catalog;
  if (!impl->LoadDefinition(2, &catalog, error)) {
    *error = "无法读取系统目录：" + *error;
    return nullptr;
  }
  catalog.info.name = "MSysObjects";
  const int id_col = ColumnPosition(catalog.info, "Id");
  const int name_col = ColumnPosition(catalog.info, "Name");
  const int type_col = ColumnPosition(catalog.info, "Type");
  const int flags_col = ColumnPosition(catalog.info, "Flags");
  if (id_col < 0 || name_col < 0 || type_col < 0 || flags_col < 0) {
    *error = "系统目录缺少它的列（文件已损坏）";
    return nullptr;
  }
  // A user table found in the catalog, collected during the walk and loaded after it, once the
  // walk has finished.
  struct Entry {
    std::string name;
    std::uint32_t page;
    std::string properties;
  };
  const int properties_col = ColumnPosition(catalog.info, "LvProp");
  std::vector<Entry> entries;
  std::uint32_t aces_page = 0;
  // A failed row decode leaves its reason in `error` and stops the walk.
  bool ok = impl->ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        MdbRow values;
        if (!impl->DecodeRow(catalog, row, size, &values, error)) return false;
        // Only the low seven bits of Type are compared. Type 1 marks the table rows, which is how
        // CatalogRow writes them. The low 24 bits of Id are the page of the table's definition.
        const std::int64_t type = values[type_col].integer & 0x7F;
        const std::uint32_t flags = static_cast<std::uint32_t>(values[flags_col].integer);
        // The two system tables are picked up before the flag filter below, because their rows
        // carry flag bits that would drop them.
        if (!values[type_col].IsNull() && type == 1 && values[name_col].text == "MSysACEs") {
          aces_page = static_cast<std::uint32_t>(values[id_col].integer) & 0x00FFFFFF;
        }
        if (!values[type_col].IsNull() && type == 1 &&
            values[name_col].text == "MSysRelationships") {
          impl->relationships_page =
              static_cast<std::uint32_t>(values[id_col].integer) & 0x00FFFFFF;
        }
        // Rows with a flag bit in 0x80000002 are left out. That covers the system tables
        // CreateBuiltInAt writes (flags 0x80000000) and MSysAccessObjects (flags 2).
        if (values[type_col].IsNull() || type != 1 || (flags & 0x80000002u) != 0) return true;
        entries.push_back(
            {values[name_col].text, static_cast<std::uint32_t>(values[id_col].integer) & 0x00FFFFFF,
             properties_col >= 0 ? values[static_cast<std::size_t>(properties_col)].text
                                 : std::string()});
        return true;
      },
      error);
  // Both the result and the message are checked. An empty message gets a generic one so the prefix
  // still reads well.
  if (!ok || !error->empty()) {
    if (error->empty()) *error = "无法读取系统目录";
    *error = "无法读取系统目录：" + *error;
    return nullptr;
  }
  // The access-control rows, which a table created here gets its own of.
  if (aces_page >= 3 && aces_page < impl->PageCount() &&
      impl->LoadDefinition(aces_page, &impl->aces_def, error) &&
      ColumnPosition(impl->aces_def.info, "ObjectId") >= 0 &&
      ColumnPosition(impl->aces_def.info, "SID") >= 0 &&
      ColumnPosition(impl->aces_def.info, "ACM") >= 0 &&
      ColumnPosition(impl->aces_def.info, "FInheritable") >= 0) {
    // The ACE table is used only when its page is in range, its definition loads and all four
    // columns exist. Otherwise aces_def is reset, its page becomes 0, and AddTable then copies no
    // rights.
    impl->aces_def.info.name = "MSysACEs";
  } else {
    impl->aces_def = jet::TableDef();
  }
  // A failed load of the ACE table is not fatal, but it can leave text in `error`. That text is
  // cleared before the table loop tests whether `error` is empty.
  error->clear();
  // Any table whose definition cannot be loaded fails the whole open. LvProp column properties
  // such as required or descriptions are then applied to the loaded columns.
  for (const auto& e : entries) {
    jet::TableDef def;
    if (e.page < 3 || e.page >= impl->PageCount() || !impl->LoadDefinition(e.page, &def, error)) {
      if (error->empty()) *error = "它的定义在文件之外";
      *error = "无法读取表“" + e.name + "”：" + *error;
      return nullptr;
    }
    def.info.name = e.name;
    jet::ApplyColumnProperties(e.properties, &def.info.columns);
    impl->defs.push_back(std::move(def));
  }
  auto db = std::unique_ptr<MdbDatabase>(new MdbDatabase(std::move(impl)));
  // tables_ is the public copy of each definition's info, in catalog order. TryAppend and
  // CreateTable keep it in step with defs.
  for (const auto& d : db->impl_->defs) db->tables_.push_back(d.info);
  return db;
}

const MdbTable* MdbDatabase::FindTable(std::string_view name) const {
  for (const auto& t : tables_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The same MdbRow is reused for every row, so `visit` must copy anything it keeps. Returning false
// from `visit` stops the walk, and the result then depends on the walk's return value.
bool MdbDatabase::ForEachRow(const MdbTable& table, const std::function<bool(const MdbRow&)>& visit,
                             std::string* error) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "数据库中没有表“" + table.name + "”");
  MdbRow values;
  error->clear();
  bool ok = impl_->ForEachTableRow(
      *def,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        if (!impl_->DecodeRow(*def, row, size, &values, error)) return false;
        return visit(values);
      },
      error);
  return ok && error->empty();
}

// Collects every row by copying each decoded row out of ForEachRow's reused buffer.
bool MdbDatabase::ReadRows(const MdbTable& table, std::vector<MdbRow>* rows,
                           std::string* error) const {
  rows->clear();
  return ForEachRow(
      table,
      [&](const MdbRow& r) {
        rows->push_back(r);
        return true;
      },
      error);
}

// Rows before `first` are counted but not decoded. For example, first 10 and count 5 decode rows
// 10 to 14, then stop the walk by returning false. A zero count returns before any page is read.
bool MdbDatabase::ReadRowRange(const MdbTable& table, std::uint64_t first, std::size_t count,
                               std::vector<MdbRow>* rows, std::string* error) const {
  rows->clear();
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "数据库中没有表“" + table.name + "”");
  std::uint64_t index = 0;
  MdbRow values;
  error->clear();
  if (count == 0) return true;
  const bool ok = impl_->ForEachTableRow(
      *def,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        if (index++ < first) return true;
        if (!impl_->DecodeRow(*def, row, size, &values, error)) return false;
        rows->push_back(values);
        return rows->size() < count;
      },
      error);
  return ok && error->empty();
}

// Counts stored rows without decoding them, so a row that would fail to decode is still counted.
bool MdbDatabase::CountRows(const MdbTable& table, std::uint64_t* count, std::string* error) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "数据库中没有表“" + table.name + "”");
  *count = 0;
  return impl_->ForEachTableRow(
      *def,
      [&](std::uint32_t, int, const std::uint8_t*, std::size_t) {
        ++*count;
        return true;
      },
      error);
}

// Compares each index the engine can key, those with no IndexRefusal, against entries rebuilt from
// the rows. `checked` counts the indexes that matched. If no index can be keyed, it returns true
// with 0.
bool MdbDatabase::VerifyIndexes(const MdbTable& table, int* checked, std::string* error) const {
  *checked = 0;
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "数据库中没有表“" + table.name + "”");
  std::vector<std::vector<jet::IndexEntry>> stored(def->real_indexes.size());
  std::vector<std::size_t> keyed;
  for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
    const jet::RealIndex& index = def->real_indexes[i];
    if (!impl_->IndexRefusal(*def, index).empty()) continue;
    std::vector<std::uint32_t> pages;
    if (!impl_->ReadIndexEntries(*def, index, &stored[i], &pages, error)) return false;
    keyed.push_back(i);
  }
  if (keyed.empty()) return true;
  jet::Engine::RowSummary rows;
  // SummarizeRows computes entries for all real indexes from one pass over the rows. Its entries
  // are matched to the stored ones by the same position i.
  if (!impl_->SummarizeRows(*def, &rows, error)) return false;
  for (std::size_t i : keyed) {
    const std::string difference = jet::Engine::IndexDifference(stored[i], rows.index_entries[i]);
    if (!difference.empty()) {
      return jet::Fail(error, "表“" + table.name + "”的索引“" + jet::RealIndexName(*def, i) + "”" +
                                  difference + "（文件已损坏）");
    }
    ++*checked;
  }
  return true;
}

// Returns false, with the reason in `refusal`, whenever some relationship cannot be resolved. An
// empty `out` with true means the table refers to nothing that has to be checked.
bool MdbDatabase::Impl::References(const jet::TableDef& def, std::vector<jet::Reference>* out,
                                   std::string* refusal) const {
  out->clear();
  refusal->clear();
  bool related = false;
  // A logical index of type 0x02 is taken as the sign that the table refers to another one.
  // Without one, MSysRelationships is never read.
  for (const auto& li : def.logical_indexes) related = related || li.type == 0x02;
  if (!related) return true;
  // The relationship's rows in MSysRelationships, one per column.
  struct Row {
    std::string name, table, column, referenced_table, referenced_column;
    std::int64_t grbit = 0, position = 0;
  };
  std::vector<Row> rows;
  std::string error;
  jet::TableDef rel;
  const char* const kColumns[] = {
      "szRelationship",     "szObject", "szColumn", "szReferencedObject",
      "szReferencedColumn", "grbit",    "icolumn"};
  std::vector<int> at;
  // Every column in kColumns must be found. `at` holds their positions in the same order, and the
  // lambda below reads them by that order.
  bool readable = relationships_page >= 3 && relationships_page < PageCount() &&
                  LoadDefinition(relationships_page, &rel, &error);
  for (const char* name : kColumns) {
    at.push_back(readable ? ColumnPosition(rel.info, name) : -1);
    readable = readable && at.back() >= 0;
  }
  if (readable) {
    rel.info.name = "MSysRelationships";
    MdbRow values;
    // The same MdbRow is reused for each relationship row, and the needed fields are copied out as
    // strings and integers.
    readable =
        ForEachTableRow(
            rel,
            [&](std::uint32_t, int, const std::uint8_t* bytes, std::size_t size) {
              if (!DecodeRow(rel, bytes, size, &values, &error)) return false;
              auto text = [&](int k) { return values[static_cast<std::size_t>(at[k])].text; };
              rows.push_back({text(0), text(1), text(2), text(3), text(4),
                              values[static_cast<std::size_t>(at[5])].integer,
                              values[static_cast<std::size_t>(at[6])].integer});
              return true;
            },
            &error) &&
        error.empty();
  }
  if (!readable) {
    *refusal = "表参与了关系，而文件的关系列表（MSysRelationships）无法读取" +
               (error.empty() ? std::string() : "：" + error);
    return false;
  }
  constexpr std::int64_t kNotEnforced = 0x02;
  // Sorting by relationship name and then by icolumn groups the rows of a relationship with
  // several columns together, in column order. The loop below depends on that grouping.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.name != b.name ? a.name < b.name : a.position < b.position;
  });
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // Rows where another table is the one that refers, and relationships marked not enforced, are
    // skipped.
    if (row.table != def.info.name || (row.grbit & kNotEnforced) != 0) continue;
    // A new Reference starts whenever the name changes. Each later row of the same relationship
    // adds one referring column and its referenced column name.
    if (out->empty() || out->back().name != row.name) {
      jet::Reference ref;
      ref.name = row.name;
      ref.referenced_table = row.referenced_table;
      ref.self = row.referenced_table == def.info.name;
      out->push_back(std::move(ref));
    }
    jet::Reference& ref = out->back();
    const int k = ColumnPosition(def.info, row.column);
    if (k < 0) {
      *refusal = "关系“" + row.name + "”指名的列“" + row.column + "”在表中不存在";
      return false;
    }
    ref.columns.push_back(static_cast<std::size_t>(k));
    ref.referenced_columns.push_back(row.referenced_column);
  }
  // The keys each relationship may refer to, from the rows of the table it refers to.
  for (jet::Reference& ref : *out) {
    // Only user tables in defs can be referenced. A relationship to a table that was not loaded
    // refuses the append.
    const jet::TableDef* parent = Find(ref.referenced_table);
    if (parent == nullptr) {
      *refusal = "关系“" + ref.name + "”引用的表“" + ref.referenced_table + "”无法读取";
      return false;
    }
    std::vector<std::size_t> columns;
    // `wanted` marks the referenced columns, so the row decode below decodes only those.
    std::vector<bool> wanted(parent->info.columns.size(), false);
    for (const std::string& name : ref.referenced_columns) {
      const int k = ColumnPosition(parent->info, name);
      if (k < 0) {
        *refusal = "关系“" + ref.name + "”引用的列“" + name + "”在表“" + ref.referenced_table +
                   "”中不存在";
        return false;
      }
      columns.push_back(static_cast<std::size_t>(k));
      wanted[static_cast<std::size_t>(k)] = true;
    }
    ref.referenced_positions = columns;
    // An index of the referenced table over exactly the related columns, in their order,
    // whose keys take the referring columns' values as they are (same types; a text no
    // longer than the referenced column's).
    bool alike = !ref.self;
    // An index is used only when each referring column has the same type as its referenced column,
    // text is no wider than the referenced text, and memo is excluded. A table that refers to
    // itself never uses an index, because its keys change during the append.
    for (std::size_t i = 0; alike && i < columns.size(); ++i) {
      const MdbColumn& mine = def.info.columns[ref.columns[i]];
      const MdbColumn& theirs = parent->info.columns[columns[i]];
      alike = mine.type == theirs.type &&
              (mine.type != MdbType::kText || mine.TextCapacity() <= theirs.TextCapacity()) &&
              mine.type != MdbType::kMemo;
    }
    // The index must have the same number of columns as the relationship and list the referenced
    // columns in the same order. KeptIndex must also return an index for it.
    for (std::size_t i = 0; alike && i < parent->real_indexes.size(); ++i) {
      const jet::RealIndex& index = parent->real_indexes[i];
      if (index.columns.size() != columns.size() || !IndexRefusal(*parent, index).empty()) continue;
      bool same = true;
      for (std::size_t c = 0; c < columns.size(); ++c)
        same = same && index.columns[c].first == parent->info.columns[columns[c]].number;
      if (same && KeptIndex(*parent, i) != nullptr) {
        ref.index_table = parent;
        ref.real_index = i;
        break;
      }
    }
    // Without a usable index, the referenced table's rows are read once and every whole key is put
    // into `keys`.
    if (ref.index_table != nullptr) continue;
    MdbRow values;
    const bool ok = ForEachTableRow(
        *parent,
        [&](std::uint32_t, int, const std::uint8_t* bytes, std::size_t size) {
          if (!DecodeRow(*parent, bytes, size, &values, &error, &wanted)) return false;
          std::string key;
          bool whole = true;
          for (std::size_t k : columns)
            whole = whole && jet::AppendMatchKey(parent->info.columns[k], values[k], &key);
          // A row where any column gives no match key (AppendMatchKey returns false) adds nothing
          // to `keys`.
          if (whole) ref.keys.insert(std::move(key));
          return true;
        },
        &error);
    if (!ok || !error.empty()) {
      *refusal =
          "关系“" + ref.name + "”引用的表“" + ref.referenced_table + "”的键无法读取：" + error;
      return false;
    }
  }
  return true;
}

// The checks run in order and the first reason wins: the append refusal, then CheckForAppend, then
// References. The last one can read other tables' rows.
bool MdbDatabase::CanAppend(const MdbTable& table, std::string* why) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) {
    *why = "数据库中没有表“" + table.name + "”";
    return false;
  }
  *why = impl_->AppendRefusal(*def);
  if (why->empty()) *why = impl_->CheckForAppend(*def).refusal;
  std::vector<jet::Reference> references;
  if (why->empty()) impl_->References(*def, &references, why);
  return why->empty();
}

// True only for kAppended. Refused rows and failures both give false, with the reason in `error`.
bool MdbDatabase::AppendRows(const std::string& table_name, const std::vector<MdbRow>& rows,
                             std::string* error, std::vector<std::int64_t>* auto_numbers) {
  return TryAppend(table_name, rows, error, auto_numbers) == AppendResult::kAppended;
}

// Lets repeated TryAppend calls on one table share the referenced keys, read once by the first
// call.
struct MdbDatabase::KeptReferences {
  bool ready = false;
  std::vector<jet::Reference> references;
};

MdbDatabase::AppendResult MdbDatabase::TryAppend(const std::string& table_name,
                                                 const std::vector<MdbRow>& rows,
                                                 std::string* error,
                                                 std::vector<std::int64_t>* auto_numbers,
                                                 KeptReferences* kept) {
  jet::TableDef* def = nullptr;
  for (auto& d : impl_->defs) {
    if (d.info.name == table_name) def = &d;
  }
  if (def == nullptr) {
    *error = "数据库中没有表“" + table_name + "”";
    return AppendResult::kFailed;
  }
  // The definition is saved before the append changes it, and auto_numbers' length is recorded. A
  // rollback restores both.
  const jet::TableDef saved = *def;
  const std::size_t autos_before = auto_numbers != nullptr ? auto_numbers->size() : 0;
  error->clear();
  // What the rows refer to, read first (a table that refers to nothing reads nothing).
  std::vector<jet::Reference> read;
  // References point either at this call's own vector or at the kept one. They are read only when
  // the rows are not empty and nothing has refused yet.
  std::vector<jet::Reference>* references = &read;
  std::string refusal = impl_->AppendRefusal(*def);
  if (refusal.empty()) refusal = impl_->CheckForAppend(*def).refusal;
  if (refusal.empty() && !rows.empty()) {
    if (kept != nullptr && kept->ready) {
      references = &kept->references;
    } else if (impl_->References(*def, &read, &refusal) && kept != nullptr &&
               std::none_of(read.begin(), read.end(),
                            [](const jet::Reference& r) { return r.self; })) {
      // A table that refers to itself takes in its own keys while appending: read afresh.
      kept->references = std::move(read);
      // Kept only when no relationship refers to the same table. A table that refers to itself
      // reads its references again on every call.
      kept->ready = true;
      references = &kept->references;
    }
  }
  if (!refusal.empty()) {
    *error = "无法向表“" + table_name + "”添加行：" + refusal;
    return AppendResult::kFailed;
  }
  // Rows refused by the engine are reported as kRowsRefused. A failed commit is kFailed, even
  // though the rows were accepted.
  const bool taken = impl_->AppendRows(def, rows, auto_numbers, error, references);
  if (!taken || !impl_->file().Commit(error)) {
    // The rollback undoes the file's pages, and ForgetIndexes drops any index state cached for
    // this table. The definition goes back to its saved copy.
    impl_->file().Rollback();
    impl_->ForgetIndexes(def->page);
    *def = saved;
    if (auto_numbers != nullptr) auto_numbers->resize(autos_before);
    return taken ? AppendResult::kFailed : AppendResult::kRowsRefused;
  }
  // The new row count is copied into the public table info and the definition's own info, so
  // readers see it without reopening the file.
  for (auto& t : tables_) {
    if (t.name == table_name) t.row_count = def->row_count;
  }
  def->info.row_count = def->row_count;
  return AppendResult::kAppended;
}

// Splits refused batches in half until single rows remain, and appends everything else. For 8 rows
// with row 5 refused: [0,8) is refused, [0,4) goes in, [4,8) and then [4,6) are refused, [4,5)
// goes in, [5,6) is left out, and [6,8) goes in. The result is 1.
std::size_t MdbDatabase::AppendRowsLeavingOutRefused(const std::string& table_name,
                                                     const std::vector<MdbRow>& rows,
                                                     std::string* first_error) {
  first_error->clear();
  std::size_t left_out = 0;
  // Ranges still to append, the first at the back.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, rows.size()}};
  // `part` holds a copy of the current range. The whole input is passed directly, so the first try
  // makes no copy.
  std::vector<MdbRow> part;
  std::string error;
  KeptReferences kept;
  while (!ranges.empty()) {
    const auto [from, to] = ranges.back();
    ranges.pop_back();
    // An empty range, such as the one from empty input, is skipped.
    if (from == to) continue;
    const bool whole = from == 0 && to == rows.size();
    if (!whole)
      part.assign(rows.begin() + static_cast<std::ptrdiff_t>(from),
                  rows.begin() + static_cast<std::ptrdiff_t>(to));
    const AppendResult result = TryAppend(table_name, whole ? rows : part, &error, nullptr, &kept);
    if (result == AppendResult::kAppended) continue;
    if (result == AppendResult::kFailed) {
      // Not a matter of these rows: none of the rest would be taken either.
      if (left_out == 0) *first_error = error;
      // The current range and all pending ranges count as left out, and the loop ends.
      left_out += to - from;
      for (const auto& [f, t] : ranges) left_out += t - f;
      break;
    }
    // A single refused row is left out. Only the first such reason goes to `first_error`.
    if (to - from == 1) {
      if (left_out++ == 0) *first_error = error;
      continue;
    }
    // The second half is pushed first, so the first half is popped next and rows are appended in
    // their original order.
    const std::size_t middle = from + (to - from) / 2;
    ranges.push_back({middle, to});
    ranges.push_back({from, middle});
  }
  return left_out;
}

namespace {

using jet::NewColumn;
using jet::NewIndex;
using jet::NewTable;

// Ids of the containers, used as ParentId in catalog rows. The tables container is where user
// tables are listed, and AddTable and Open rely on that.
constexpr std::int64_t kRootContainer = 0x0F000000, kTablesContainer = 0x0F000001;
constexpr std::int64_t kDatabasesContainer = 0x0F000002, kRelationshipsContainer = 0x0F000003;
// Column flags as the catalog and system tables use them. kFixed differs from kVar only by the
// fixed-length bit 0x01.
constexpr std::uint8_t kFixed = 0x13, kVar = 0x12;

// Security identifiers of the users and groups an empty Access 2000 database names: the
// engine, the Admin user, the Users group, the creator of an object, the Admins group.
const std::string kEngineSid("\xA7\x31", 2);
const std::string kAdminSid("\xA6\x33", 2);
const std::string kUsersSid("\xA7\x33", 2);
const std::string kCreatorSid("\xA7\x36", 2);
// The lengths are passed explicitly so each string holds exactly the listed bytes.
const std::string kAdminsSid = std::string(
    "\xA4\xF7\x46\x67\xE1\x71\x67\xEE\xD7\xB1\x0F\x8F\xFE\xEF\x76\xFF\xAA\xE3\x66\x51"
    "\x05\xBD\xD2\x9D\x4D\x4B\x39\x52\xD9\xFB\x9A\x07\x66\x0C\x5B\xD2\xD8\x7D\xDD\xB3"
    "\x1E\x65\x90\x19",
    44);
// The rights an inherited entry gives whoever creates an object; not copied to the object.
constexpr std::int64_t kCreatorRights = 983294;

// The column numbers follow the list order, so ParentIdName's {1, 2} means ParentId and Name. Text
// and binary lengths are in bytes: 510 is 255 two-byte characters, as ToNewTable computes.
NewTable CatalogTable() {
  NewTable t;
  t.name = "MSysObjects";
  t.system = true;
  t.columns = {
      {"Id", MdbType::kLong, kFixed, 0, 4},
      {"ParentId", MdbType::kLong, kFixed, 0, 4},
      {"Name", MdbType::kText, kVar, 0, 510},
      {"Type", MdbType::kInteger, kFixed, 0, 2},
      {"DateCreate", MdbType::kDateTime, kFixed, 0, 8},
      {"DateUpdate", MdbType::kDateTime, kFixed, 0, 8},
      {"Owner", MdbType::kBinary, 0x32, 0, 510},
      {"Flags", MdbType::kLong, kFixed, 0, 4},
      {"Database", MdbType::kMemo, kVar, 0, 0},
      {"Connect", MdbType::kMemo, kVar, 0, 0},
      {"ForeignName", MdbType::kText, kVar, 0, 510},
      {"RmtInfoShort", MdbType::kBinary, kVar, 0, 510},
      {"RmtInfoLong", MdbType::kOle, kVar, 0, 0},
      {"Lv", MdbType::kOle, kVar, 0, 0},
      {"LvProp", MdbType::kOle, kVar, 0, 0},
      {"LvModule", MdbType::kOle, kVar, 0, 0},
      {"LvExtra", MdbType::kOle, kVar, 0, 0},
  };
  // Flags 0x81 make both catalog indexes unique. Id is the primary key.
  NewIndex parent_name{"ParentIdName", {1, 2}};
  parent_name.flags = 0x81;
  NewIndex id{"Id", {0}};
  id.primary_key = true;
  id.flags = 0x81;
  t.indexes = {parent_name, id};
  return t;
}

// Returns the tables in the order CreateBuiltInAt writes them after the catalog.
std::vector<NewTable> OtherSystemTables() {
  NewTable aces;
  aces.name = "MSysACEs";
  aces.system = true;
  aces.columns = {
      {"ObjectId", MdbType::kLong, kFixed, 0, 4},
      {"SID", MdbType::kBinary, 0x32, 0, 510},
      {"ACM", MdbType::kLong, kFixed, 0, 4},
      {"FInheritable", MdbType::kBoolean, kFixed, 0, 1},
  };
  // Flags 0x88 mark this index as required but not unique, so an object can have many entries.
  NewIndex object_id{"ObjectId", {0}};
  object_id.flags = 0x88;
  aces.indexes = {object_id};

  NewTable queries;
  queries.name = "MSysQueries";
  queries.system = true;
  queries.columns = {
      {"ObjectId", MdbType::kLong, kFixed, 0, 4}, {"Attribute", MdbType::kByte, kFixed, 0, 1},
      {"Order", MdbType::kBinary, kVar, 0, 510},  {"Name1", MdbType::kText, kVar, 0, 510},
      {"Name2", MdbType::kText, kVar, 0, 510},    {"Expression", MdbType::kMemo, kVar, 0, 0},
      {"Flag", MdbType::kInteger, kFixed, 0, 2},  {"LvExtra", MdbType::kLong, kFixed, 0, 4},
  };
  // The key covers ObjectId, Attribute and Order (columns 0, 1 and 2).
  NewIndex by_object{"ObjectIdAttribute", {0, 1, 2}};
  by_object.primary_key = true;
  by_object.flags = 0x81;
  queries.indexes = {by_object};

  NewTable relationships;
  relationships.name = "MSysRelationships";
  relationships.system = true;
  relationships.columns = {
      {"szRelationship", MdbType::kText, kVar, 0, 510},
      {"grbit", MdbType::kLong, kFixed, 0, 4},
      {"ccolumn", MdbType::kLong, kFixed, 0, 4},
      {"icolumn", MdbType::kLong, kFixed, 0, 4},
      {"szObject", MdbType::kText, kVar, 0, 510},
      {"szColumn", MdbType::kText, kVar, 0, 510},
      {"szReferencedObject", MdbType::kText, kVar, 0, 510},
      {"szReferencedColumn", MdbType::kText, kVar, 0, 510},
  };
  // Three single-column indexes with flags 0x82, so they ignore nulls and are not unique.
  for (const auto& [name, column] : {std::pair<const char*, int>{"szObject", 4},
                                     {"szReferencedObject", 6},
                                     {"szRelationship", 0}}) {
    NewIndex ix{name, {column}};
    ix.flags = 0x82;
    relationships.indexes.push_back(ix);
  }

  // Where Access keeps its own objects (forms, layouts); Access fills it in.
  NewTable access_objects;
  // Unlike the other tables here, it is not marked system. Its catalog row gets flags 2 instead.
  access_objects.name = "MSysAccessObjects";
  access_objects.columns = {
      {"Data", static_cast<MdbType>(0x11), 0x03, 0, 3992},
      {"ID", MdbType::kLong, 0x02, 0, 4},
  };
  // Flags 0x89 combine the always-set bit, unique and required, the same flags ToNewTable gives a
  // primary key.
  NewIndex ao{"AOIndex", {1}};
  ao.primary_key = true;
  ao.flags = 0x89;
  access_objects.indexes = {ao};
  return {aces, queries, relationships, access_objects};
}

// Access-control rows of an empty database: object (a container's id, or the page of a
// system table by name), user or group, rights, whether objects made inside inherit them.
struct AceRow {
  // Used as ObjectId when `table` is null.
  std::int64_t object;
  // When set, CreateBuiltInAt replaces `object` with the page of the named system table.
  const char* table;  // or null
  // Points to one of the kSid constants above, which must outlive the row.
  const std::string* sid;
  std::int64_t rights;
  bool inheritable;
};

std::vector<AceRow> EmptyDatabaseAces() {
  std::vector<AceRow> rows;
  // Adds one row per principal (Users, Admins, Admin, creator) on a container, each with 1048575
  // rights and inheritable.
  auto all_rights = [&](std::int64_t container) {
    for (const std::string* sid : {&kUsersSid, &kAdminsSid, &kAdminSid, &kCreatorSid})
      rows.push_back({container, nullptr, sid, 1048575, true});
  };
  // These container ids match the ids CreateBuiltInAt gives its root-container rows, counting up
  // from -2147483648 in the same name order.
  all_rights(INT64_C(-2147483648));  // DataAccessPages
  rows.push_back({kDatabasesContainer, nullptr, &kAdminSid, 393216, false});
  all_rights(-2147483647);  // Forms
  all_rights(-2147483646);  // Modules
  rows.push_back({kRelationshipsContainer, nullptr, &kCreatorSid, kCreatorRights, true});
  rows.push_back({kRelationshipsContainer, nullptr, &kAdminSid, 393217, false});
  rows.push_back({kRelationshipsContainer, nullptr, &kAdminsSid, 1048575, true});
  rows.push_back({kRelationshipsContainer, nullptr, &kUsersSid, 1048575, true});
  all_rights(-2147483645);  // Reports
  all_rights(-2147483644);  // Scripts
  all_rights(-2147483643);  // SysRel
  // AddTable copies the inheritable entries of the tables container, except the creator one. A new
  // table therefore gets Admin, Admins and Users with 1048319 rights each.
  rows.push_back({kTablesContainer, nullptr, &kCreatorSid, kCreatorRights, true});
  for (const std::string* sid : {&kAdminSid, &kAdminsSid, &kUsersSid})
    rows.push_back({kTablesContainer, nullptr, sid, 1048319, true});
  // 0x10000000 is the id of the MSysDb catalog row.
  rows.push_back({0x10000000, nullptr, &kAdminSid, 393230, false});  // MSysDb
  rows.push_back({0x10000000, nullptr, &kUsersSid, 14, false});
  rows.push_back({0x10000000, nullptr, &kAdminsSid, 393230, false});
  rows.push_back({-2147483641, nullptr, &kUsersSid, 65536, false});  // SummaryInfo
  rows.push_back({-2147483640, nullptr, &kUsersSid, 65536, false});  // UserDefined
  // The rows from here on name their object by table, so their `object` of 0 is never stored.
  for (const std::string* sid : {&kAdminSid, &kAdminsSid, &kUsersSid})
    rows.push_back({0, "MSysAccessObjects", sid, 1048575, false});
  rows.push_back({0, "MSysACEs", &kAdminSid, 393216, false});
  rows.push_back({0, "MSysACEs", &kAdminsSid, 393300, false});
  rows.push_back({0, "MSysObjects", &kAdminSid, 393216, false});
  rows.push_back({0, "MSysObjects", &kAdminsSid, 393300, false});
  rows.push_back({0, "MSysObjects", &kUsersSid, 20, false});
  rows.push_back({0, "MSysQueries", &kAdminSid, 393216, false});
  rows.push_back({0, "MSysQueries", &kAdminsSid, 393236, false});
  rows.push_back({0, "MSysQueries", &kUsersSid, 20, false});
  rows.push_back({0, "MSysRelationships", &kAdminSid, 917504, false});
  rows.push_back({0, "MSysRelationships", &kAdminsSid, 393236, false});
  rows.push_back({0, "MSysRelationships", &kUsersSid, 20, false});
  return rows;
}

// Wraps bytes as a binary value, stored in `text` as MdbValue keeps binary data.
MdbValue Binary(const std::string& bytes) {
  MdbValue v;
  v.kind = MdbValue::Kind::kBinary;
  v.text = bytes;
  return v;
}

// Builds the double first, then switches the kind so the value is written as a date.
MdbValue Date(double days) {
  MdbValue v = MdbValue::Double(days);
  v.kind = MdbValue::Kind::kDateTime;
  return v;
}

using NamedValues = std::vector<std::pair<std::string, MdbValue>>;

// A row of a table from values by column name (the columns of a table Access made are
// stored in another order than ours); the others are null.
MdbRow Arrange(const jet::TableDef& def, const NamedValues& named) {
  // Names the table does not have are dropped without error. For example, LvProp is lost if the
  // catalog has no such column.
  MdbRow row(def.info.columns.size());
  for (const auto& [name, value] : named) {
    const int k = ColumnPosition(def.info, name);
    // A column named twice keeps the later value.
    if (k >= 0) row[static_cast<std::size_t>(k)] = value;
  }
  return row;
}

// A row of the system catalog.
NamedValues CatalogRow(std::int64_t id, std::int64_t parent, const std::string& name, int type,
                       double now, const std::string& owner, std::int64_t flags,
                       const std::string& properties = "") {
  // Creation and update dates are both `now`.
  NamedValues row = {{"Id", MdbValue::Integer(id)},  {"ParentId", MdbValue::Integer(parent)},
                     {"Name", MdbValue::Text(name)}, {"Type", MdbValue::Integer(type)},
                     {"DateCreate", Date(now)},      {"DateUpdate", Date(now)},
                     {"Owner", Binary(owner)},       {"Flags", MdbValue::Integer(flags)}};
  // LvProp is set only when there are properties. Otherwise it stays null.
  if (!properties.empty()) row.push_back({"LvProp", Binary(properties)});
  return row;
}

// Values for one MSysACEs row. Arrange places them by column name.
NamedValues AceRowValues(std::int64_t object, const std::string& sid, std::int64_t rights,
                         bool inheritable) {
  return {{"ObjectId", MdbValue::Integer(object)},
          {"SID", Binary(sid)},
          {"ACM", MdbValue::Integer(rights)},
          {"FInheritable", MdbValue::Boolean(inheritable)}};
}

// The column and index definitions of a table to create, or why it cannot be written.
std::string ToNewTable(const MdbTableSpec& spec, NewTable* t) {
  // Returns an empty string on success. Any text returned is the reason, and `t` may then be
  // partly filled.
  t->name = spec.name;
  // The limit is checked on the string's bytes, not on its characters.
  if (spec.name.empty() || spec.name.size() > 192) return "表名须有 1 到 64 个字符";
  if (spec.columns.empty() || spec.columns.size() > 255) return "表须有 1 到 255 列";
  int autos = 0;
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const MdbNewColumn& c = spec.columns[i];
    if (c.name.empty()) return "第 " + std::to_string(i + 1) + " 列没有名称";
    // Names are compared by their general text sort key, not byte by byte, so names that sort as
    // equal count as duplicates. Every earlier column is compared, and at most 255 columns are
    // allowed.
    for (std::size_t j = 0; j < i; ++j) {
      std::string a, b, why;
      if (jet::AppendGeneralTextKey(EncodeUtf16Le(c.name), true, &a, &why) &&
          jet::AppendGeneralTextKey(EncodeUtf16Le(spec.columns[j].name), true, &b, &why) &&
          a == b) {
        return "有两列都名为“" + c.name + "”";
      }
    }
    // Fixed types get flags 0x03 (fixed length and nullable) and a byte length taken from the
    // type.
    NewColumn n{c.name, c.type, 0x03, 0, 0};
    switch (c.type) {
      case MdbType::kBoolean:
      case MdbType::kByte:
        n.length = 1;
        break;
      case MdbType::kInteger:
        n.length = 2;
        break;
      case MdbType::kLong:
      case MdbType::kSingle:
        n.length = 4;
        break;
      case MdbType::kMoney:
      case MdbType::kDouble:
      case MdbType::kDateTime:
        n.length = 8;
        break;
      case MdbType::kGuid:
        n.length = 16;
        break;
      case MdbType::kText:
      case MdbType::kBinary:
        // Text and binary are variable length, with only the nullable flag. Text takes two bytes
        // per character, so size 200 gives length 400.
        if (c.size < 1 || c.size > 255) return "列“" + c.name + "”的大小须为 1 到 255";
        n.flags = 0x02;
        n.length = c.type == MdbType::kText ? 2 * c.size : c.size;
        n.extra_flags = c.type == MdbType::kText ? 0x01 : 0x00;
        break;
      case MdbType::kMemo:
      case MdbType::kOle:
        // Memo and OLE keep length 0.
        n.flags = 0x02;
        n.extra_flags = c.type == MdbType::kMemo ? 0x01 : 0x00;
        break;
      default:
        return "列“" + c.name + "”的类型（" + MdbTypeName(c.type) + "）无法建立";
    }
    // Only one Long column may be AutoNumber, and it gets the 0x04 flag on top of its other flags.
    if (c.auto_number) {
      if (c.type != MdbType::kLong) return "自动编号列“" + c.name + "”须为长整型";
      if (++autos > 1) return "一个表最多有一个自动编号列";
      n.flags |= 0x04;
    }
    t->columns.push_back(n);
  }
  int primary = 0;
  for (const MdbNewIndex& ix : spec.indexes) {
    if (ix.name.empty()) return "有个索引没有名称";
    // Index column numbers are positions in spec.columns, which are also the new table's column
    // numbers.
    if (ix.columns.empty() || ix.columns.size() > 10) return "索引“" + ix.name + "”须有 1 到 10 列";
    NewIndex n{ix.name, {}};
    for (int c : ix.columns) {
      if (c < 0 || static_cast<std::size_t>(c) >= spec.columns.size())
        return "索引“" + ix.name + "”指名了不存在的列";
      const MdbType type = spec.columns[static_cast<std::size_t>(c)].type;
      // Memo, OLE and yes/no columns are refused as index columns.
      if (type == MdbType::kMemo || type == MdbType::kOle || type == MdbType::kBoolean)
        return "索引“" + ix.name + "”指名了不能建索引的类型的列";
      n.columns.push_back(c);
    }
    n.descending = ix.descending;
    n.primary_key = ix.primary_key;
    // A second primary key is refused.
    if (ix.primary_key && ++primary > 1) return "一个表最多有一个主键";
    // Primary key 0x89 means always, unique and required. Unique is 0x81, and otherwise 0x80.
    n.flags = ix.primary_key ? 0x89 : ix.unique ? 0x81 : 0x80;
    t->indexes.push_back(n);
  }
  return "";
}

}  // namespace

// The table each new database gets: an AutoNumber Long primary key, a 200-character text column,
// and two memo columns.
MdbTableSpec BuiltInTableSpec() {
  MdbTableSpec spec;
  spec.name = std::string(kBuiltInTableName);
  spec.columns = {{"编号", MdbType::kLong, 0, true},
                  {"标题", MdbType::kText, 200},
                  {"内容", MdbType::kMemo},
                  {"描述", MdbType::kMemo}};
  MdbNewIndex primary;
  primary.name = "PrimaryKey";
  primary.columns = {0};
  primary.primary_key = true;
  spec.indexes = {primary};
  return spec;
}

// Validates the spec, checks the name is free, then writes the definition, its catalog row and its
// inherited access rows into the open transaction. Committing is the caller's job.
bool MdbDatabase::Impl::AddTable(const MdbTableSpec& spec, double now, std::string* error) {
  NewTable table;
  const std::string refusal = ToNewTable(spec, &table);
  if (!refusal.empty()) return jet::Fail(error, "无法建立表“" + spec.name + "”：" + refusal);
  // Validation runs before the writable check, so a bad spec is reported even on a read-only file.
  if (!file().writable()) return jet::Fail(error, "数据库以只读方式打开");
  // Names in the tables container, compared as Access compares them.
  std::string wanted, why;
  // The sort key of the new name is compared with the keys of the names already in the tables
  // container.
  if (!jet::AppendGeneralTextKey(EncodeUtf16Le(spec.name), true, &wanted, &why))
    return jet::Fail(error, "无法建立表“" + spec.name + "”：" + why);
  std::string owner;
  bool taken = false;
  MdbRow values;
  const int parent_col = ColumnPosition(catalog.info, "ParentId");
  const int name_col = ColumnPosition(catalog.info, "Name");
  const int owner_col = ColumnPosition(catalog.info, "Owner");
  if (parent_col < 0 || name_col < 0 || owner_col < 0)
    return jet::Fail(error, "系统目录缺少它的列（文件已损坏）");
  error->clear();
  // ForEachStoredRow also sees rows appended earlier in the same transaction, such as those
  // CreateBuiltInAt just wrote.
  const bool ok = ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        if (!DecodeRow(catalog, row, size, &values, error)) return false;
        const MdbValue& parent = values[static_cast<std::size_t>(parent_col)];
        const std::string& name = values[static_cast<std::size_t>(name_col)].text;
        // The owner of the MSysDb row becomes the owner of the new table. If there is no such row,
        // Admin is used.
        if (name == "MSysDb" && parent.integer == kDatabasesContainer)
          owner = values[static_cast<std::size_t>(owner_col)].text;
        if (parent.integer != kTablesContainer) return true;
        std::string key;
        if (jet::AppendGeneralTextKey(EncodeUtf16Le(name), true, &key, &why) && key == wanted) {
          taken = true;
        }
        return true;
      },
      error);
  if (!ok || !error->empty()) return false;
  if (taken) return jet::Fail(error, "已有名为“" + spec.name + "”的表");
  if (owner.empty()) owner = kAdminSid;
  // What a new table inherits from the tables container.
  std::vector<std::pair<std::string, std::int64_t>> inherited;  // user or group, rights
  // This is skipped when Open found no usable ACE table, and then the new table gets no access
  // rows.
  if (aces_def.page != 0) {
    const auto at = [&](const char* name) {
      return static_cast<std::size_t>(ColumnPosition(aces_def.info, name));
    };
    const std::size_t object = at("ObjectId"), sid = at("SID"), rights = at("ACM"),
                      inheritable = at("FInheritable");
    const bool read = ForEachStoredRow(
        aces_def,
        [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
          if (!DecodeRow(aces_def, row, size, &values, error)) return false;
          // Only inheritable tables-container entries are copied, not the creator's. The copies
          // are stored as not inheritable.
          if (values[object].integer == kTablesContainer && values[inheritable].integer != 0 &&
              values[rights].integer != kCreatorRights) {
            inherited.push_back({values[sid].text, values[rights].integer});
          }
          return true;
        },
        error);
    if (!read || !error->empty()) return false;
  }
  std::uint32_t page = 0;
  // The definition must be written first, because its page becomes both the catalog Id and the ACE
  // ObjectId.
  if (!jet::WriteNewTable(*this, &table, &page, error)) return false;
  std::vector<MdbRow> aces;
  for (const auto& [sid, rights] : inherited)
    aces.push_back(Arrange(aces_def, AceRowValues(page, sid, rights, false)));
  // The catalog row has type 1 and flags 0, so Open lists it as a user table.
  if (!AppendRows(
          &catalog,
          {Arrange(catalog, CatalogRow(page, kTablesContainer, spec.name, 1, now, owner, 0))},
          nullptr, error)) {
    return false;
  }
  if (!aces.empty() && !AppendRows(&aces_def, aces, nullptr, error)) return false;
  jet::TableDef def;
  // The definition is loaded back from the page, so defs holds what the file holds, with index
  // roots and map pointers.
  if (!LoadDefinition(page, &def, error)) return false;
  def.info.name = spec.name;
  defs.push_back(std::move(def));
  return true;
}

// The catalog and ACE definitions are saved because appending rows changes them, and the defs
// length is saved so a failed add can drop the new entry.
bool MdbDatabase::CreateTable(const MdbTableSpec& spec, std::string* error) {
  const jet::TableDef saved_catalog = impl_->catalog, saved_aces = impl_->aces_def;
  const std::size_t saved_defs = impl_->defs.size();
  // The page count before the add is the first page the table can take. UpdateGlobalMap is given
  // it after the add.
  const std::uint32_t first_new_page = impl_->PageCount();
  error->clear();
  if (!impl_->AddTable(spec, jet::NowAsJetDate(), error) ||
      !impl_->UpdateGlobalMap(first_new_page, error) || !impl_->file().Commit(error)) {
    impl_->file().Rollback();
    // Cached index state for both system tables is dropped, since their rolled-back pages no
    // longer hold what was cached.
    impl_->ForgetIndexes(saved_catalog.page);
    impl_->ForgetIndexes(saved_aces.page);
    impl_->catalog = saved_catalog;
    impl_->aces_def = saved_aces;
    impl_->defs.resize(saved_defs);
    return false;
  }
  // AddTable pushed the new definition last, so back() is the table just created.
  tables_.push_back(impl_->defs.back().info);
  return true;
}

// Pads the row to the table's width. Each required, non-AutoNumber null column gets a default: a
// single space for text and memo, false for yes/no, the text "0" for numbers, and the current time
// for dates. Other types stay null.
void FillRequiredValues(const MdbTable& table, MdbRow* row) {
  if (row->size() < table.columns.size()) row->resize(table.columns.size());
  for (std::size_t k = 0; k < table.columns.size(); ++k) {
    const MdbColumn& col = table.columns[k];
    MdbValue& v = (*row)[k];
    if (!col.required || col.IsAutoNumber() || !v.IsNull()) continue;
    switch (col.type) {
      case MdbType::kText:
      case MdbType::kMemo:
        v = MdbValue::Text(" ");
        break;
      case MdbType::kBoolean:
        v = MdbValue::Boolean(false);
        break;
      case MdbType::kByte:
      case MdbType::kInteger:
      case MdbType::kLong:
      case MdbType::kMoney:
      case MdbType::kSingle:
      case MdbType::kDouble:
      case MdbType::kNumeric:
        v = MdbValue::Text("0");
        break;
      case MdbType::kDateTime:
        v = MdbValue::Double(jet::NowAsJetDate());
        v.kind = MdbValue::Kind::kDateTime;
        break;
      default:
        break;
    }
  }
}

// The temporary name is the target path plus a suffix, so "a.mdb" becomes "a.mdb.brenvo-new" in
// the same folder.
std::filesystem::path MdbDatabase::UnpublishedPath(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  temp += ".brenvo-new";
  return temp;
}

// Builds the file under the temporary name only. Publish or Discard must follow.
bool MdbDatabase::CreateBuiltInUnpublished(const std::filesystem::path& path, std::string* error) {
  return CreateBuiltInAt(path, UnpublishedPath(path), false, error);
}

// If the rename fails, the temporary file and its journal are removed, so a failed publish leaves
// nothing behind.
bool MdbDatabase::Publish(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  std::filesystem::rename(UnpublishedPath(path), path, ec);
  if (ec) {
    Discard(path);
    return jet::Fail(error, "无法把新数据库放到 " + path.string() + "：" + ec.message());
  }
  PageFile::SyncFolderOf(path);
  return true;
}

// Removes the temporary file and its journal. Errors are ignored, so it can be called when neither
// exists.
void MdbDatabase::Discard(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(UnpublishedPath(path), ec);
  std::filesystem::remove(PageFile::JournalPath(UnpublishedPath(path)), ec);
}

// `error` may be null here. The reason is then written to a local string and dropped.
bool MdbDatabase::CreateBuiltIn(const std::filesystem::path& path, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;  // callers may not want the reason
  return CreateBuiltInAt(path, UnpublishedPath(path), true, error);
}

// Writes all pages into `temp` in one transaction, closes it, and renames it to `path` only when
// `publish` is set and everything succeeded. On failure `temp` is removed.
bool MdbDatabase::CreateBuiltInAt(const std::filesystem::path& path,
                                  const std::filesystem::path& temp, bool publish,
                                  std::string* error) {
  const double now = jet::NowAsJetDate();
  // The check is on the final path, before any file is made.
  if (PageFile::InUse(path)) return jet::Fail(error, path.string() + " 正被其他程序使用");
  auto impl = std::make_unique<Impl>();
  if (!impl->file().Create(temp, error)) return false;
  // Page 0 is the header, stamped with the creation time.
  impl->file().AppendPage(jet::BuildHeaderPage(now));
  // The file's map of free pages: every page past the catalog's first is free until used.
  std::vector<std::uint8_t> free_pages = jet::EmptyUsageMap(0, true);
  free_pages[5] &= static_cast<std::uint8_t>(~0x03u);
  // Page 1 is a data page whose first row is the global usage map. UpdateGlobalMap later updates
  // it.
  impl->file().AppendPage(jet::BuildDataPage(1, {free_pages, std::vector<std::uint8_t>(69, 0)}));

  // The system tables, the catalog's definition on page 2.
  NewTable catalog = CatalogTable();
  // The catalog must be the first table written. Pages 0 and 1 already exist, so it lands on page
  // 2, where Open looks for it.
  std::uint32_t catalog_page = 0;
  std::vector<std::pair<std::string, std::uint32_t>> system_pages;
  bool ok = jet::WriteNewTable(*impl, &catalog, &catalog_page, error) &&
            (catalog_page == 2 || jet::Fail(error, "系统目录必须从第 2 页开始"));
  // Even after a failure, each name is still recorded, with page 0. page_of also returns 0 for
  // names it does not know.
  for (NewTable& t : OtherSystemTables()) {
    std::uint32_t page = 0;
    ok = ok && jet::WriteNewTable(*impl, &t, &page, error);
    system_pages.push_back({t.name, page});
  }
  auto page_of = [&](const std::string& name) -> std::int64_t {
    if (name == "MSysObjects") return catalog_page;
    for (const auto& [n, p] : system_pages) {
      if (n == name) return p;
    }
    return 0;
  };
  // The catalog and ACE definitions are loaded back so AppendRows and AddTable can use them, as
  // after Open.
  ok = ok && impl->LoadDefinition(catalog_page, &impl->catalog, error);
  if (ok) {
    impl->catalog.info.name = "MSysObjects";
    ok = impl->LoadDefinition(static_cast<std::uint32_t>(page_of("MSysACEs")), &impl->aces_def,
                              error);
    impl->aces_def.info.name = "MSysACEs";
  }
  if (ok) {
    // Flags 0x80000000 on the system tables' rows make Open skip them.
    constexpr std::int64_t kSystem = INT64_C(-2147483648);
    const std::string db_properties = jet::PropertyBlock(
        {{"AccessVersion", MdbType::kText, "08.50"}, {"Build", MdbType::kLong, "", 6620}});
    const std::string summary =
        jet::PropertyBlock({{"Title", MdbType::kText, std::string(4, ' ')},
                            {"Author", MdbType::kText, std::string(12, ' ')},
                            {"Company", MdbType::kText, std::string(21, ' ')}});
    const std::string user_defined =
        jet::PropertyBlock({{"ReplicateProject", MdbType::kBoolean, "", 1}});
    // The three top-level containers come first, then MSysDb with the database properties in
    // LvProp.
    std::vector<NamedValues> rows = {
        CatalogRow(kTablesContainer, kRootContainer, "Tables", 3, now, kEngineSid, kSystem),
        CatalogRow(kDatabasesContainer, kRootContainer, "Databases", 3, now, kEngineSid, kSystem),
        CatalogRow(kRelationshipsContainer, kRootContainer, "Relationships", 3, now, kEngineSid,
                   kSystem),
        CatalogRow(0x10000000, kDatabasesContainer, "MSysDb", 2, now, kAdminSid, kSystem,
                   db_properties),
    };
    // Each system table's Id is the page of its definition, as Open expects.
    for (const char* name : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"})
      rows.push_back(
          CatalogRow(page_of(name), kTablesContainer, name, 1, now, kEngineSid, kSystem));
    // The six root containers get consecutive ids from -2147483648, in the same order as their ACE
    // rows.
    std::int64_t id = INT64_C(-2147483648);
    for (const char* name : {"DataAccessPages", "Forms", "Modules", "Reports", "Scripts", "SysRel"})
      rows.push_back(CatalogRow(id++, kRootContainer, name, 3, now, kAdminSid, 0));
    rows.push_back(CatalogRow(-2147483641, kDatabasesContainer, "SummaryInfo", -32757, now,
                              kAdminSid, 0, summary));
    rows.push_back(CatalogRow(-2147483640, kDatabasesContainer, "UserDefined", -32757, now,
                              kAdminSid, 0, user_defined));
    // Flags 2 make Open skip this table, though it is type 1.
    rows.push_back(CatalogRow(page_of("MSysAccessObjects"), kTablesContainer, "MSysAccessObjects",
                              1, now, kAdminSid, 2));
    std::vector<MdbRow> catalog_rows, aces;
    for (const NamedValues& row : rows) catalog_rows.push_back(Arrange(impl->catalog, row));
    // Table-named ACE rows get the page of their table as ObjectId.
    for (const AceRow& a : EmptyDatabaseAces()) {
      aces.push_back(
          Arrange(impl->aces_def, AceRowValues(a.table != nullptr ? page_of(a.table) : a.object,
                                               *a.sid, a.rights, a.inheritable)));
    }
    // AddTable runs after the ACE rows are appended, so the built-in table inherits the tables
    // container's rights. The global map is updated from page 2, the first table page.
    ok = impl->AppendRows(&impl->catalog, catalog_rows, nullptr, error) &&
         impl->AppendRows(&impl->aces_def, aces, nullptr, error) &&
         impl->AddTable(BuiltInTableSpec(), now, error) && impl->UpdateGlobalMap(2, error) &&
         impl->file().Commit(error);
  }
  // The file is closed on success and failure alike, before any rename or remove.
  impl->file().Close();
  std::error_code ec;
  // The folder is synced after the rename attempt, and a rename error then turns the result into a
  // failure.
  if (ok && publish) {
    std::filesystem::rename(temp, path, ec);
    PageFile::SyncFolderOf(path);
    if (ec) {
      ok = false;
      *error = "无法替换 " + path.string() + "：" + ec.message();
    }
  }
  // A failed build, or a failed rename, removes the temporary file.
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace brenvo

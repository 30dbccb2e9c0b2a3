#include "mdb/mdb_database.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mdb/mdb_create.h"
#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_text.h"

namespace brenvo {

std::string MdbTypeName(MdbType type) {
  switch (type) {
    case MdbType::kBoolean:
      return "Boolean";
    case MdbType::kByte:
      return "Byte";
    case MdbType::kInteger:
      return "Integer";
    case MdbType::kLong:
      return "Long Integer";
    case MdbType::kMoney:
      return "Currency";
    case MdbType::kSingle:
      return "Single";
    case MdbType::kDouble:
      return "Double";
    case MdbType::kDateTime:
      return "DateTime";
    case MdbType::kBinary:
      return "Binary";
    case MdbType::kText:
      return "Text";
    case MdbType::kOle:
      return "OLE";
    case MdbType::kMemo:
      return "Memo";
    case MdbType::kGuid:
      return "Replication ID";
    case MdbType::kNumeric:
      return "Numeric";
  }
  return "type " + std::to_string(static_cast<int>(type));
}

namespace {

std::string FormatDouble(double d) {
  char buf[40];
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

std::string FormatDateTime(double days) {
  // Days since 1899-12-30; the fraction is the time of day, for negative values too.
  double whole = std::floor(days);
  double fraction = std::fabs(days - std::trunc(days));
  long long seconds_of_day = std::llround(fraction * 86400.0);
  long long day = static_cast<long long>(std::trunc(days));
  if (seconds_of_day >= 86400) {
    seconds_of_day -= 86400;
    day += days < 0 ? -1 : 1;
  }
  (void)whole;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  long long z = day - 25569 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                seconds_of_day / 3600, seconds_of_day / 60 % 60, seconds_of_day % 60);
  return buf;
}

}  // namespace

std::string MdbValue::ToText() const {
  switch (kind) {
    case Kind::kNull:
      return "";
    case Kind::kBoolean:
    case Kind::kInteger:
      return std::to_string(integer);
    case Kind::kMoney: {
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
  std::vector<jet::TableDef> defs;
  const jet::TableDef* Find(std::string_view name) const {
    for (const auto& d : defs) {
      if (d.info.name == name) return &d;
    }
    return nullptr;
  }
};

MdbDatabase::MdbDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MdbDatabase::~MdbDatabase() = default;

namespace {

bool CheckHeader(const MdbPage& page, std::string* error) {
  static const char kMagic[] = "Standard Jet DB";
  if (page[0] != 0x00 || page[1] != 0x01 || page[2] != 0x00 || page[3] != 0x00 ||
      std::memcmp(&page[4], kMagic, sizeof kMagic) != 0) {
    if (std::memcmp(&page[4], "Standard ACE DB", 15) == 0) {
      return jet::Fail(error,
                       "this is an Access 2007 or later (.accdb) database; only the Jet 4 "
                       "(Access 2000-2003) .mdb format is supported");
    }
    return jet::Fail(error, "not an Access database (no Jet database header)");
  }
  const std::uint32_t version = jet::U32(&page[0x14]);
  if (version == 0) {
    return jet::Fail(error,
                     "this is a Jet 3 (Access 97) database; only the Jet 4 (Access "
                     "2000-2003) format is supported");
  }
  if (version != 1) {
    return jet::Fail(error,
                     "this is an Access 2007 or later database; only the Jet 4 (Access "
                     "2000-2003) format is supported");
  }
  return true;
}

int ColumnPosition(const MdbTable& t, std::string_view name) {
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (t.columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::unique_ptr<MdbDatabase> MdbDatabase::Open(const std::filesystem::path& path, bool writable,
                                               std::string* error) {
  error->clear();
  auto impl = std::make_unique<Impl>();
  if (!impl->file().Open(path, writable, error)) return nullptr;
  if (impl->PageCount() < 3) {
    *error = "not an Access database (the file is too short)";
    return nullptr;
  }
  MdbPage header;
  if (!impl->ReadPage(0, &header, error) || !CheckHeader(header, error)) return nullptr;

  jet::TableDef catalog;
  if (!impl->LoadDefinition(2, &catalog, error)) {
    *error = "the system catalog cannot be read: " + *error;
    return nullptr;
  }
  catalog.info.name = "MSysObjects";
  const int id_col = ColumnPosition(catalog.info, "Id");
  const int name_col = ColumnPosition(catalog.info, "Name");
  const int type_col = ColumnPosition(catalog.info, "Type");
  const int flags_col = ColumnPosition(catalog.info, "Flags");
  if (id_col < 0 || name_col < 0 || type_col < 0 || flags_col < 0) {
    *error = "the system catalog lacks its columns (damaged file)";
    return nullptr;
  }
  struct Entry {
    std::string name;
    std::uint32_t page;
  };
  std::vector<Entry> entries;
  bool ok = impl->ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        MdbRow values;
        if (!impl->DecodeRow(catalog, row, size, &values, error)) return false;
        const std::int64_t type = values[type_col].integer & 0x7F;
        const std::uint32_t flags = static_cast<std::uint32_t>(values[flags_col].integer);
        if (values[type_col].IsNull() || type != 1 || (flags & 0x80000002u) != 0) return true;
        entries.push_back({values[name_col].text,
                           static_cast<std::uint32_t>(values[id_col].integer) & 0x00FFFFFF});
        return true;
      },
      error);
  if (!ok || !error->empty()) {
    if (error->empty()) *error = "the system catalog cannot be read";
    *error = "the system catalog cannot be read: " + *error;
    return nullptr;
  }
  for (const auto& e : entries) {
    jet::TableDef def;
    if (e.page < 3 || e.page >= impl->PageCount() || !impl->LoadDefinition(e.page, &def, error)) {
      if (error->empty()) *error = "its definition lies outside the file";
      *error = "table \"" + e.name + "\" cannot be read: " + *error;
      return nullptr;
    }
    def.info.name = e.name;
    impl->defs.push_back(std::move(def));
  }
  auto db = std::unique_ptr<MdbDatabase>(new MdbDatabase(std::move(impl)));
  for (const auto& d : db->impl_->defs) db->tables_.push_back(d.info);
  return db;
}

const MdbTable* MdbDatabase::FindTable(std::string_view name) const {
  for (const auto& t : tables_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

bool MdbDatabase::ForEachRow(const MdbTable& table, const std::function<bool(const MdbRow&)>& visit,
                             std::string* error) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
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

bool MdbDatabase::ReadRowRange(const MdbTable& table, std::uint64_t first, std::size_t count,
                               std::vector<MdbRow>* rows, std::string* error) const {
  rows->clear();
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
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

bool MdbDatabase::CountRows(const MdbTable& table, std::uint64_t* count, std::string* error) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
  *count = 0;
  return impl_->ForEachTableRow(
      *def,
      [&](std::uint32_t, int, const std::uint8_t*, std::size_t) {
        ++*count;
        return true;
      },
      error);
}

bool MdbDatabase::VerifyIndexes(const MdbTable& table, int* checked, std::string* error) const {
  *checked = 0;
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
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
  if (!impl_->SummarizeRows(*def, &rows, error)) return false;
  for (std::size_t i : keyed) {
    const std::string difference = jet::Engine::IndexDifference(stored[i], rows.index_entries[i]);
    if (!difference.empty()) {
      return jet::Fail(error, "index \"" + jet::RealIndexName(*def, i) + "\" of table \"" +
                                  table.name + "\" " + difference + " (damaged file)");
    }
    ++*checked;
  }
  return true;
}

bool MdbDatabase::CanAppend(const MdbTable& table, std::string* why) const {
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) {
    *why = "no table \"" + table.name + "\"";
    return false;
  }
  *why = impl_->AppendRefusal(*def);
  if (why->empty()) *why = impl_->CheckForAppend(*def).refusal;
  return why->empty();
}

bool MdbDatabase::AppendRows(const std::string& table_name, const std::vector<MdbRow>& rows,
                             std::string* error, std::vector<std::int64_t>* auto_numbers) {
  jet::TableDef* def = nullptr;
  for (auto& d : impl_->defs) {
    if (d.info.name == table_name) def = &d;
  }
  if (def == nullptr) return jet::Fail(error, "no table \"" + table_name + "\"");
  const jet::TableDef saved = *def;
  const std::size_t autos_before = auto_numbers != nullptr ? auto_numbers->size() : 0;
  error->clear();
  if (!impl_->AppendRows(def, rows, auto_numbers, error) || !impl_->file().Commit(error)) {
    impl_->file().Rollback();
    impl_->ForgetIndexes(def->page);
    *def = saved;
    if (auto_numbers != nullptr) auto_numbers->resize(autos_before);
    return false;
  }
  for (auto& t : tables_) {
    if (t.name == table_name) t.row_count = def->row_count;
  }
  def->info.row_count = def->row_count;
  return true;
}

bool MdbDatabase::CreateBuiltIn(const std::filesystem::path& path, std::string* error) {
  using jet::LongValueMaps;
  using jet::NewColumn;
  using jet::NewIndex;
  using jet::NewTable;
  constexpr std::uint32_t kMapPage = 3;
  auto map_row = [](std::uint32_t row) { return (kMapPage << 8) | row; };
  const double now = jet::NowAsJetDate();

  NewTable catalog;
  catalog.system = true;
  const std::uint8_t kFixed = 0x13, kVar = 0x12;
  catalog.columns = {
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
  catalog.used_pages = map_row(0);
  catalog.free_pages = map_row(1);
  std::uint32_t next_row = 2;
  for (int number : {8, 9, 12, 13, 14, 15, 16}) {
    catalog.long_value_maps.push_back({number, map_row(next_row), map_row(next_row + 1)});
    next_row += 2;
  }

  constexpr std::uint32_t kTablePage = 4, kLeafPage = 5;
  NewTable table;
  table.columns = {
      {"编号", MdbType::kLong, 0x07, 0, 4},
      {"标题", MdbType::kText, 0x02, 0x01, 400},
      {"内容", MdbType::kMemo, 0x02, 0x01, 0},
      {"描述", MdbType::kMemo, 0x02, 0x01, 0},
  };
  table.used_pages = map_row(next_row++);
  table.free_pages = map_row(next_row++);
  NewIndex primary;
  primary.name = "PrimaryKey";
  primary.columns = {0};
  primary.primary_key = true;
  primary.flags = 0x89;  // unique, required (0x80 is always set)
  primary.used_pages = map_row(next_row++);
  primary.root = kLeafPage;
  table.indexes = {primary};
  for (int number : {2, 3}) {
    table.long_value_maps.push_back({number, map_row(next_row), map_row(next_row + 1)});
    next_row += 2;
  }

  std::vector<std::vector<std::uint8_t>> map_rows;
  for (std::uint32_t r = 0; r < next_row; ++r) map_rows.push_back(jet::EmptyUsageMap(0, false));
  map_rows[primary.used_pages & 0xFF][5 + kLeafPage / 8] |= 1u << (kLeafPage % 8);
  std::vector<std::uint8_t> free_pages = jet::EmptyUsageMap(0, true);
  for (std::uint32_t p = 0; p <= kLeafPage; ++p)
    free_pages[5 + p / 8] &= static_cast<std::uint8_t>(~(1u << (p % 8)));
  std::vector<std::uint8_t> second_map(69, 0);

  if (PageFile::InUse(path))
    return jet::Fail(error, path.string() + " is in use by another program");
  std::filesystem::path temp = path;
  temp += ".brenvo-new";
  auto impl = std::make_unique<Impl>();
  if (!impl->file().Create(temp, error)) return false;
  impl->file().AppendPage(jet::BuildHeaderPage(now));
  impl->file().AppendPage(jet::BuildDataPage(1, {free_pages, second_map}));
  impl->file().AppendPage(jet::BuildDefinitionPage(catalog));
  impl->file().AppendPage(jet::BuildDataPage(0, map_rows));
  impl->file().AppendPage(jet::BuildDefinitionPage(table));
  impl->file().AppendPage(jet::BuildEmptyLeaf(kTablePage));

  jet::TableDef catalog_def;
  bool ok = impl->LoadDefinition(2, &catalog_def, error);
  if (ok) {
    catalog_def.info.name = "MSysObjects";
    auto entry = [&](std::int64_t id, std::int64_t parent, const char* name, int type,
                     std::uint32_t flags) {
      MdbRow row(catalog_def.info.columns.size());
      row[0] = MdbValue::Integer(id);
      row[1] = MdbValue::Integer(parent);
      row[2] = MdbValue::Text(name);
      row[3] = MdbValue::Integer(type);
      row[4] = MdbValue::Double(now);
      row[5] = MdbValue::Double(now);
      row[7] = MdbValue::Integer(static_cast<std::int32_t>(flags));
      return row;
    };
    constexpr std::int64_t kRoot = 0x0F000000, kTables = 0x0F000001, kDatabases = 0x0F000002;
    constexpr std::uint32_t kSystem = 0x80000000u;
    const std::vector<MdbRow> rows = {
        entry(kTables, kRoot, "Tables", 3, kSystem),
        entry(kDatabases, kRoot, "Databases", 3, kSystem),
        entry(0x0F000003, kRoot, "Relationships", 3, kSystem),
        entry(0x10000000, kDatabases, "MSysDb", 2, kSystem),
        entry(2, kTables, "MSysObjects", 1, kSystem),
        entry(kTablePage, kTables, std::string(kBuiltInTableName).c_str(), 1, 0),
    };
    ok = impl->AppendRows(&catalog_def, rows, nullptr, error) && impl->file().Commit(error);
  }
  impl->file().Close();
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, path, ec);
    PageFile::SyncFolderOf(path);
    if (ec) {
      ok = false;
      *error = "cannot replace " + path.string() + ": " + ec.message();
    }
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace brenvo

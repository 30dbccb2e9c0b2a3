#include "mdb/mdb_database.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "mdb/mdb_create.h"
#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_text.h"

namespace brenvo {

using namespace jet;  // NOLINT: the layout constants read better unqualified here

std::string MdbTypeName(MdbType type) {
  switch (type) {
    case MdbType::kBoolean: return "Boolean";
    case MdbType::kByte: return "Byte";
    case MdbType::kInteger: return "Integer";
    case MdbType::kLong: return "Long Integer";
    case MdbType::kMoney: return "Currency";
    case MdbType::kSingle: return "Single";
    case MdbType::kDouble: return "Double";
    case MdbType::kDateTime: return "DateTime";
    case MdbType::kBinary: return "Binary";
    case MdbType::kText: return "Text";
    case MdbType::kOle: return "OLE";
    case MdbType::kMemo: return "Memo";
    case MdbType::kGuid: return "Replication ID";
    case MdbType::kNumeric: return "Numeric";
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
    case Kind::kNull: return "";
    case Kind::kBoolean:
    case Kind::kInteger: return std::to_string(integer);
    case Kind::kMoney: {
      std::uint64_t magnitude = integer < 0 ? 0 - static_cast<std::uint64_t>(integer)
                                            : static_cast<std::uint64_t>(integer);
      char buf[40];
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", integer < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      return buf;
    }
    case Kind::kDouble: return FormatDouble(number);
    case Kind::kDateTime: return FormatDateTime(number);
    case Kind::kText: return text;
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

namespace jet {

RowView ViewOf(const MdbRow& row) {
  RowView view;
  view.reserve(row.size());
  for (const MdbValue& v : row) view.push_back(&v);
  return view;
}

bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// ---- Table definitions ----------------------------------------------------------------

bool Engine::LoadDefinition(std::uint32_t page_number, TableDef* def, std::string* error) const {
  def->page = page_number;
  def->bytes.clear();
  def->pages.clear();
  std::set<std::uint32_t> seen;
  std::uint32_t next = page_number;
  MdbPage page;
  while (next != 0) {
    if (!seen.insert(next).second || seen.size() > 64) {
      return Fail(error, "the definition of a table loops over its pages (damaged file)");
    }
    if (!ReadPage(next, &page, error)) return false;
    if (page[0] != kPageTableDef || page[1] != 0x01) {
      return Fail(error, "page " + std::to_string(next) +
                             " should hold a table definition but does not (damaged file)");
    }
    def->pages.push_back(next);
    if (def->bytes.empty()) {
      def->bytes.assign(page.begin(), page.end());
    } else {
      def->bytes.insert(def->bytes.end(), page.begin() + kDefContinuation, page.end());
    }
    next = U32(&page[4]);
  }
  const auto& b = def->bytes;
  auto need = [&](std::size_t end) { return end <= b.size(); };
  if (!need(kDefFirstIndexCounts)) return Fail(error, "table definition too short (damaged file)");
  def->table_type = b[kDefTableType];
  def->max_columns = U16(&b[kDefMaxColumns]);
  def->var_columns = U16(&b[kDefVarColumns]);
  def->column_count = U16(&b[kDefColumns]);
  def->logical_index_count = U32(&b[kDefLogicalIndexes]);
  def->real_index_count = U32(&b[kDefRealIndexes]);
  def->used_pages = U32(&b[kDefUsedPages]);
  def->free_pages = U32(&b[kDefFreePages]);
  def->row_count = U32(&b[kDefRowCount]);
  def->next_auto_number = U32(&b[kDefAutoNumber]);
  if (def->real_index_count > 1000 || def->logical_index_count > 1000 || def->column_count == 0) {
    return Fail(error, "table definition has impossible counts (damaged file)");
  }
  std::size_t pos = kDefFirstIndexCounts + kRealIndexCountSize * def->real_index_count;
  if (!need(pos + kColumnSize * def->column_count)) {
    return Fail(error, "table definition cut short in its columns (damaged file)");
  }
  std::vector<MdbColumn> columns;
  for (std::uint32_t i = 0; i < def->column_count; ++i, pos += kColumnSize) {
    const std::uint8_t* c = &b[pos];
    MdbColumn col;
    col.type = static_cast<MdbType>(c[0]);
    col.number = U16(c + 5);
    col.var_index = U16(c + 7);
    col.precision = c[11];
    col.scale = c[12];
    col.flags = c[15];
    col.extra_flags = c[16];
    col.fixed_offset = U16(c + 21);
    col.length = U16(c + 23);
    columns.push_back(col);
  }
  for (auto& col : columns) {
    if (!need(pos + 2)) return Fail(error, "table definition cut short in its names (damaged file)");
    std::size_t len = U16(&b[pos]);
    pos += 2;
    if (!need(pos + len)) return Fail(error, "table definition cut short in its names (damaged file)");
    col.name = DecodeJetText(std::string_view(reinterpret_cast<const char*>(&b[pos]), len));
    pos += len;
  }
  def->real_indexes.clear();
  for (std::uint32_t i = 0; i < def->real_index_count; ++i, pos += kRealIndexSize) {
    if (!need(pos + kRealIndexSize)) return Fail(error, "table definition cut short in its indexes (damaged file)");
    RealIndex ri;
    ri.definition_offset = pos;
    for (int k = 0; k < 10; ++k) {
      std::uint16_t num = U16(&b[pos + 4 + 3 * k]);
      if (num == 0xFFFF) continue;
      ri.columns.push_back({num, b[pos + 4 + 3 * k + 2] == 0x01});
    }
    ri.used_pages = U32(&b[pos + 34]);
    ri.root = U32(&b[pos + 38]);
    ri.flags = b[pos + 46];
    def->real_indexes.push_back(ri);
  }
  std::vector<LogicalIndex> logical;
  for (std::uint32_t i = 0; i < def->logical_index_count; ++i, pos += kLogicalIndexSize) {
    if (!need(pos + kLogicalIndexSize)) return Fail(error, "table definition cut short in its indexes (damaged file)");
    LogicalIndex li;
    li.real_index = U32(&b[pos + 8]);
    li.type = b[pos + 23];
    logical.push_back(li);
  }
  for (auto& li : logical) {
    if (!need(pos + 2)) return Fail(error, "table definition cut short in its index names (damaged file)");
    std::size_t len = U16(&b[pos]);
    pos += 2;
    if (!need(pos + len)) return Fail(error, "table definition cut short in its index names (damaged file)");
    li.name = DecodeJetText(std::string_view(reinterpret_cast<const char*>(&b[pos]), len));
    pos += len;
    if (li.real_index >= def->real_index_count) {
      return Fail(error, "an index refers to a missing index tree (damaged file)");
    }
  }
  def->logical_indexes = logical;
  // Each memo and OLE column keeps usage maps of its long-value pages: column number, then
  // the pointers to the map of its pages and of those with room.
  def->long_value_maps.clear();
  const std::size_t def_end = b.size();
  while (pos + 10 <= def_end) {
    const std::uint16_t number = U16(&b[pos]);
    if (number == 0xFFFF) break;
    def->long_value_maps.push_back({number, U32(&b[pos + 2]), U32(&b[pos + 6])});
    pos += 10;
  }

  // Columns in the table's order; checks that every value lies where a row can hold it.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const MdbColumn& a, const MdbColumn& b2) { return a.number < b2.number; });
  def->info.columns = columns;
  def->info.definition_page = page_number;
  def->info.row_count = def->row_count;
  def->info.indexes.clear();
  for (const auto& li : logical) {
    MdbIndex index;
    index.name = li.name;
    index.primary_key = li.type == 0x01;
    const RealIndex& ri = def->real_indexes[li.real_index];
    index.unique = (ri.flags & 0x01) != 0 || index.primary_key;
    for (const auto& [num, asc] : ri.columns) {
      for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].number == num) index.columns.push_back(static_cast<int>(k));
      }
    }
    def->info.indexes.push_back(index);
  }
  for (const auto& col : columns) {
    if (col.number >= def->max_columns && def->max_columns != 0) {
      return Fail(error, "column \"" + col.name + "\" lies past the table's row layout (damaged file)");
    }
  }
  return true;
}

// ---- Rows -----------------------------------------------------------------------------

bool Engine::RowBounds(const MdbPage& page, int row, std::size_t* start, std::size_t* end,
                       std::uint16_t* flags) const {
  const int count = U16(&page[kDataRowCount]);
  if (row < 0 || row >= count || kDataRowOffsets + 2 * count > kMdbPageSize) return false;
  const std::uint16_t raw = U16(&page[kDataRowOffsets + 2 * row]);
  *flags = raw & (kRowDeleted | kRowLookup);
  *start = raw & kRowOffsetMask;
  // A row ends where the row stored before it begins (rows grow down from the page end).
  *end = kMdbPageSize;
  for (int r = row - 1; r >= 0; --r) {
    std::size_t prev = U16(&page[kDataRowOffsets + 2 * r]) & kRowOffsetMask;
    if (prev > *start) {
      *end = prev;
      break;
    }
  }
  return *start >= kDataRowOffsets + 2 * count && *start <= *end && *end <= kMdbPageSize;
}

bool Engine::ReadRowBytes(std::uint32_t pointer, std::string* out, std::string* error) const {
  const std::uint32_t page_number = pointer >> 8;
  const int row = pointer & 0xFF;
  const MdbPage* page = file_.PeekPage(page_number, error);
  if (page == nullptr) return false;
  std::size_t start = 0, end = 0;
  std::uint16_t flags = 0;
  if ((*page)[0] != kPageData || !RowBounds(*page, row, &start, &end, &flags)) {
    return Fail(error, "a long value points to a missing row (damaged file)");
  }
  out->assign(reinterpret_cast<const char*>(&(*page)[start]), end - start);
  return true;
}

bool Engine::ReadLongValue(const std::uint8_t* field, std::size_t size, std::string* out,
                           std::string* error) const {
  out->clear();
  if (size < 12) return Fail(error, "a memo or OLE value is cut short (damaged file)");
  const std::uint32_t head = U32(field);
  const std::uint32_t length = head & 0x3FFFFFFF;
  const std::uint32_t pointer = U32(field + 4);
  if (head & 0x80000000u) {
    if (length > size - 12) return Fail(error, "an inline memo value is cut short (damaged file)");
    out->assign(reinterpret_cast<const char*>(field + 12), length);
    return true;
  }
  if (head & 0x40000000u) {
    if (!ReadRowBytes(pointer, out, error)) return false;
    if (out->size() < length) return Fail(error, "a memo value is cut short (damaged file)");
    out->resize(length);
    return true;
  }
  // A chain of rows, each starting with the pointer to the next.
  std::uint32_t next = pointer;
  std::string chunk;
  std::set<std::uint32_t> seen;
  while (out->size() < length) {
    if (next == 0 || !seen.insert(next).second) {
      return Fail(error, "a memo value chain is broken (damaged file)");
    }
    if (!ReadRowBytes(next, &chunk, error)) return false;
    if (chunk.size() < 4) return Fail(error, "a memo value chain is broken (damaged file)");
    next = U32(reinterpret_cast<const std::uint8_t*>(chunk.data()));
    out->append(chunk, 4, std::string::npos);
  }
  out->resize(length);
  return true;
}

bool Engine::DecodeFixed(const MdbColumn& col, const std::uint8_t* p, std::size_t avail,
                         MdbValue* v, std::string* error) const {
  auto need = [&](std::size_t n) {
    return avail >= n || Fail(error, "a value of column \"" + col.name + "\" is cut short (damaged file)");
  };
  switch (col.type) {
    case MdbType::kByte:
      if (!need(1)) return false;
      *v = MdbValue::Integer(p[0]);
      return true;
    case MdbType::kInteger:
      if (!need(2)) return false;
      *v = MdbValue::Integer(static_cast<std::int16_t>(U16(p)));
      return true;
    case MdbType::kLong:
      if (!need(4)) return false;
      *v = MdbValue::Integer(static_cast<std::int32_t>(U32(p)));
      return true;
    case MdbType::kMoney:
      if (!need(8)) return false;
      v->kind = MdbValue::Kind::kMoney;
      v->integer = static_cast<std::int64_t>(U64(p));
      return true;
    case MdbType::kSingle: {
      if (!need(4)) return false;
      float f;
      std::uint32_t bits = U32(p);
      std::memcpy(&f, &bits, 4);
      *v = MdbValue::Double(f);
      return true;
    }
    case MdbType::kDouble:
    case MdbType::kDateTime: {
      if (!need(8)) return false;
      double d;
      std::uint64_t bits = U64(p);
      std::memcpy(&d, &bits, 8);
      *v = MdbValue::Double(d);
      if (col.type == MdbType::kDateTime) v->kind = MdbValue::Kind::kDateTime;
      return true;
    }
    case MdbType::kGuid: {
      if (!need(16)) return false;
      char buf[48];
      std::snprintf(buf, sizeof buf,
                    "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", U32(p), U16(p + 4),
                    U16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      *v = MdbValue::Text(buf);
      return true;
    }
    case MdbType::kNumeric: {
      if (!need(17)) return false;
      // Sign byte, then the magnitude as four 32-bit words, most significant first,
      // scaled by 10^scale.
      std::uint32_t words[4];
      for (int w = 0; w < 4; ++w) words[w] = U32(p + 1 + 4 * w);
      std::string digits;
      auto is_zero = [&] { return (words[0] | words[1] | words[2] | words[3]) == 0; };
      if (is_zero()) digits = "0";
      while (!is_zero()) {
        std::uint64_t rest = 0;
        for (int w = 0; w < 4; ++w) {
          std::uint64_t cur = (rest << 32) | words[w];
          words[w] = static_cast<std::uint32_t>(cur / 10);
          rest = cur % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + rest));
      }
      if (col.scale > 0) {
        if (digits.size() <= static_cast<std::size_t>(col.scale)) {
          digits.insert(0, static_cast<std::size_t>(col.scale) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(col.scale), ".");
      }
      if (p[0] & 0x80) digits.insert(0, "-");
      *v = MdbValue::Text(digits);
      return true;
    }
    default:
      break;
  }
  // Fixed-length texts and binaries.
  std::size_t n = std::min<std::size_t>(avail, static_cast<std::size_t>(col.length));
  if (col.type == MdbType::kText) {
    *v = MdbValue::Text(DecodeJetText(std::string_view(reinterpret_cast<const char*>(p), n)));
  } else {
    v->kind = MdbValue::Kind::kBinary;
    v->text.assign(reinterpret_cast<const char*>(p), n);
  }
  return true;
}

bool Engine::DecodeRow(const TableDef& def, const std::uint8_t* row, std::size_t size,
                       MdbRow* out, std::string* error) const {
  if (size < 2) return Fail(error, "a row of table \"" + def.info.name + "\" is cut short (damaged file)");
  const std::size_t columns_in_row = U16(row);
  const std::size_t mask_size = (columns_in_row + 7) / 8;
  if (size < 2 + mask_size) return Fail(error, "a row of table \"" + def.info.name + "\" is cut short (damaged file)");
  const std::uint8_t* mask = row + size - mask_size;
  auto present = [&](int number) {
    return static_cast<std::size_t>(number) < columns_in_row && (mask[number / 8] >> (number % 8)) & 1;
  };
  std::size_t var_count = 0;
  std::vector<std::size_t> var_offsets;  // var_count + 1 entries, the last one the end
  const bool has_var = std::any_of(def.info.columns.begin(), def.info.columns.end(),
                                   [](const MdbColumn& c) { return !c.IsFixedLength(); });
  if (has_var) {
    if (size < 2 + mask_size + 2) return Fail(error, "a row of table \"" + def.info.name + "\" is cut short (damaged file)");
    const std::size_t tail = size - mask_size - 2;
    var_count = U16(row + tail);
    if (tail < 2 * var_count + 2) return Fail(error, "a row of table \"" + def.info.name + "\" is damaged");
    for (std::size_t i = 0; i < var_count; ++i) var_offsets.push_back(U16(row + tail - 2 * (i + 1)));
    var_offsets.push_back(U16(row + tail - 2 * var_count - 2));  // end of the variable data
  }
  out->assign(def.info.columns.size(), MdbValue{});
  for (std::size_t k = 0; k < def.info.columns.size(); ++k) {
    const MdbColumn& col = def.info.columns[k];
    MdbValue& v = (*out)[k];
    if (col.type == MdbType::kBoolean) {
      v = MdbValue::Boolean(present(col.number));
      continue;
    }
    if (!present(col.number)) continue;
    if (col.IsFixedLength()) {
      const std::size_t at = 2 + static_cast<std::size_t>(col.fixed_offset);
      if (at > size) return Fail(error, "a row of table \"" + def.info.name + "\" is damaged");
      if (!DecodeFixed(col, row + at, size - at, &v, error)) return false;
      continue;
    }
    if (static_cast<std::size_t>(col.var_index) >= var_count) continue;
    const std::size_t from = var_offsets[col.var_index];
    std::size_t to = var_offsets[col.var_index + 1];
    if (to < from || to > size) return Fail(error, "a row of table \"" + def.info.name + "\" is damaged");
    const std::uint8_t* p = row + from;
    const std::size_t n = to - from;
    switch (col.type) {
      case MdbType::kText:
        v = MdbValue::Text(DecodeJetText(std::string_view(reinterpret_cast<const char*>(p), n)));
        break;
      case MdbType::kMemo:
      case MdbType::kOle: {
        std::string bytes;
        if (!ReadLongValue(p, n, &bytes, error)) return false;
        if (col.type == MdbType::kMemo) {
          v = MdbValue::Text(DecodeJetText(bytes));
        } else {
          v.kind = MdbValue::Kind::kBinary;
          v.text = std::move(bytes);
        }
        break;
      }
      case MdbType::kBinary:
        v.kind = MdbValue::Kind::kBinary;
        v.text.assign(reinterpret_cast<const char*>(p), n);
        break;
      default:
        if (!DecodeFixed(col, p, n, &v, error)) return false;
        break;
    }
  }
  return true;
}

// ---- Usage maps -----------------------------------------------------------------------

bool Engine::ReadUsageMap(std::uint32_t pointer, std::vector<std::uint32_t>* pages,
                          std::string* error) const {
  pages->clear();
  std::string map;
  if (!ReadRowBytes(pointer, &map, error)) return false;
  const auto* m = reinterpret_cast<const std::uint8_t*>(map.data());
  if (map.empty()) return Fail(error, "an empty page usage map (damaged file)");
  if (m[0] == 0x00) {
    if (map.size() < 5) return Fail(error, "a page usage map is cut short (damaged file)");
    const std::uint32_t first = U32(m + 1);
    for (std::size_t i = 5; i < map.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        if (m[i] >> bit & 1) pages->push_back(first + static_cast<std::uint32_t>((i - 5) * 8 + bit));
      }
    }
  } else if (m[0] == 0x01) {
    MdbPage mp;
    for (std::size_t i = 0; i < kMaxMapPages && 1 + 4 * i + 4 <= map.size(); ++i) {
      const std::uint32_t map_page = U32(m + 1 + 4 * i);
      if (map_page == 0) continue;
      if (!ReadPage(map_page, &mp, error)) return false;
      if (mp[0] != kPageUsageMap) return Fail(error, "a page usage map points to the wrong page (damaged file)");
      for (std::size_t b = 4; b < kMdbPageSize; ++b) {
        for (int bit = 0; bit < 8; ++bit) {
          if (mp[b] >> bit & 1) {
            pages->push_back(static_cast<std::uint32_t>(i * kMapPageBits + (b - 4) * 8 + bit));
          }
        }
      }
    }
  } else {
    return Fail(error, "a page usage map of an unknown kind (damaged file)");
  }
  for (std::uint32_t p : *pages) {
    if (p >= PageCount()) return Fail(error, "a page usage map names pages past the end of the file (damaged file)");
  }
  return true;
}

bool Engine::ForEachStoredRow(const TableDef& def,
                              const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
                              std::string* error) const {
  std::vector<std::uint32_t> pages;
  if (!ReadUsageMap(def.used_pages, &pages, error)) return false;
  MdbPage page, target;
  for (std::uint32_t p : pages) {
    if (!ReadPage(p, &page, error)) return false;
    if (page[0] != kPageData || U32(&page[kDataOwner]) != def.page) continue;
    const int count = U16(&page[kDataRowCount]);
    for (int r = 0; r < count; ++r) {
      std::size_t start = 0, end = 0;
      std::uint16_t flags = 0;
      if (!RowBounds(page, r, &start, &end, &flags)) {
        return Fail(error, "page " + std::to_string(p) + " of table \"" + def.info.name + "\" is damaged");
      }
      if (flags & kRowDeleted) continue;
      if (flags & kRowLookup) {
        // A row that outgrew its page moved; this stub says where. The moved row itself is
        // flagged deleted on its new page, so the scan meets it only through here.
        if (end - start < 4) return Fail(error, "a moved row of table \"" + def.info.name + "\" is damaged");
        const std::uint32_t pointer = U32(&page[start]);
        if (!ReadPage(pointer >> 8, &target, error)) return false;
        std::size_t ts = 0, te = 0;
        std::uint16_t tf = 0;
        if (target[0] != kPageData || !RowBounds(target, pointer & 0xFF, &ts, &te, &tf)) {
          return Fail(error, "a moved row of table \"" + def.info.name + "\" is missing (damaged file)");
        }
        if (!visit(pointer >> 8, pointer & 0xFF, &target[ts], te - ts)) return true;
        continue;
      }
      if (!visit(p, r, &page[start], end - start)) return true;
    }
  }
  return true;
}

}  // namespace jet
}  // namespace brenvo

// ---- The database ------------------------------------------------------------------------

namespace brenvo {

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
      return jet::Fail(error, "this is an Access 2007 or later (.accdb) database; only the Jet 4 "
                              "(Access 2000-2003) .mdb format is supported");
    }
    return jet::Fail(error, "not an Access database (no Jet database header)");
  }
  const std::uint32_t version = jet::U32(&page[0x14]);
  if (version == 0) {
    return jet::Fail(error, "this is a Jet 3 (Access 97) database; only the Jet 4 (Access "
                            "2000-2003) format is supported");
  }
  if (version != 1) {
    return jet::Fail(error, "this is an Access 2007 or later database; only the Jet 4 (Access "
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
  bool ok = impl_->ForEachStoredRow(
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
  return ForEachRow(table, [&](const MdbRow& r) {
    rows->push_back(r);
    return true;
  }, error);
}

bool MdbDatabase::ReadRowRange(const MdbTable& table, std::uint64_t first, std::size_t count,
                               std::vector<MdbRow>* rows, std::string* error) const {
  rows->clear();
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
  std::uint64_t index = 0;
  MdbRow values;
  error->clear();
  const bool ok = impl_->ForEachStoredRow(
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
  return impl_->ForEachStoredRow(*def, [&](std::uint32_t, int, const std::uint8_t*, std::size_t) {
    ++*count;
    return true;
  }, error);
}

bool MdbDatabase::VerifyIndexes(const MdbTable& table, int* checked, std::string* error) const {
  *checked = 0;
  const jet::TableDef* def = impl_->Find(table.name);
  if (def == nullptr) return jet::Fail(error, "no table \"" + table.name + "\"");
  for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
    const jet::RealIndex& index = def->real_indexes[i];
    if (!impl_->IndexRefusal(*def, index).empty()) continue;
    std::vector<jet::IndexEntry> stored, expected;
    std::vector<std::uint32_t> pages;
    if (!impl_->ReadIndexEntries(*def, index, &stored, &pages, error)) return false;
    MdbRow values;
    error->clear();
    if (!impl_->ForEachStoredRow(*def, [&](std::uint32_t page, int row, const std::uint8_t* bytes, std::size_t size) {
          if (!impl_->DecodeRow(*def, bytes, size, &values, error)) return false;
          jet::IndexEntry e;
          e.key = impl_->IndexKey(*def, index, jet::ViewOf(values));
          e.page = page;
          e.row = static_cast<std::uint8_t>(row);
          expected.push_back(e);
          return true;
        }, error) || !error->empty()) {
      return false;
    }
    std::sort(expected.begin(), expected.end());
    if (stored.size() != expected.size()) {
      return jet::Fail(error, "index " + std::to_string(i) + " of table \"" + table.name + "\" holds " +
                                  std::to_string(stored.size()) + " entries for " +
                                  std::to_string(expected.size()) + " rows");
    }
    for (std::size_t k = 0; k < stored.size(); ++k) {
      if (stored[k].Bytes() != expected[k].Bytes()) {
        return jet::Fail(error, "index " + std::to_string(i) + " of table \"" + table.name +
                                    "\" differs from its rows at entry " + std::to_string(k));
      }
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
      {"Id", MdbType::kLong, kFixed, 0, 4},          {"ParentId", MdbType::kLong, kFixed, 0, 4},
      {"Name", MdbType::kText, kVar, 0, 510},        {"Type", MdbType::kInteger, kFixed, 0, 2},
      {"DateCreate", MdbType::kDateTime, kFixed, 0, 8},
      {"DateUpdate", MdbType::kDateTime, kFixed, 0, 8},
      {"Owner", MdbType::kBinary, 0x32, 0, 510},     {"Flags", MdbType::kLong, kFixed, 0, 4},
      {"Database", MdbType::kMemo, kVar, 0, 0},      {"Connect", MdbType::kMemo, kVar, 0, 0},
      {"ForeignName", MdbType::kText, kVar, 0, 510}, {"RmtInfoShort", MdbType::kBinary, kVar, 0, 510},
      {"RmtInfoLong", MdbType::kOle, kVar, 0, 0},    {"Lv", MdbType::kOle, kVar, 0, 0},
      {"LvProp", MdbType::kOle, kVar, 0, 0},         {"LvModule", MdbType::kOle, kVar, 0, 0},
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
  for (std::uint32_t p = 0; p <= kLeafPage; ++p) free_pages[5 + p / 8] &= static_cast<std::uint8_t>(~(1u << (p % 8)));
  std::vector<std::uint8_t> second_map(69, 0);

  if (PageFile::InUse(path)) return jet::Fail(error, path.string() + " is in use by another program");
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

// Reading Jet 4 structures: table definitions, rows, long values and usage maps.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_text.h"

namespace brenvo::jet {

// The view holds pointers into `row`, so it is valid only while that row lives and is not resized
// or reassigned.
RowView ViewOf(const MdbRow& row) {
  RowView view;
  view.reserve(row.size());
  for (const MdbValue& v : row) view.push_back(&v);
  return view;
}

// Stores the message and returns false, so a caller can fail with one `return Fail(...)`; `error`
// must not be null.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// ---- Table definitions ----------------------------------------------------------------

bool Engine::LoadDefinition(std::uint32_t page_number, TableDef* def, std::string* error) const {
  // The definition may span several pages, each naming the next in its bytes 4 to 7, until a zero.
  // The first page is kept whole and each later one without its 8-byte header, so the kDef offsets
  // index the assembled bytes. Parsing then reads, in order: the header, the per-index count
  // blocks (skipped), the column descriptors, the column names, the real indexes, the logical
  // indexes and their names, and the long-value map records. On failure, the fields filled so far
  // stay as they are.
  def->page = page_number;
  def->bytes.clear();
  def->pages.clear();
  std::set<std::uint32_t> seen;
  std::uint32_t next = page_number;
  MdbPage page;
  while (next != 0) {
    // A page met twice means the chain loops. More than 64 pages is refused too, so a damaged
    // chain cannot run the loop for long.
    if (!seen.insert(next).second || seen.size() > 64) {
      return Fail(error, "表定义的页首尾相接成环（文件已损坏）");
    }
    if (!ReadPage(next, &page, error)) return false;
    // Every page of the chain must carry the table-definition type and 0x01 in its second byte.
    if (page[0] != kPageTableDef || page[1] != 0x01) {
      return Fail(error, "第 " + std::to_string(next) + " 页应是表定义，实际不是' + D + '");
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
  // The fixed header, everything before kDefFirstIndexCounts, must be present before any of it is
  // read.
  if (!need(kDefFirstIndexCounts)) return Fail(error, "表定义太短（文件已损坏）");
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
  // These bounds keep a damaged count from driving the size computations below. A table with no
  // columns is refused as well.
  if (def->real_index_count > 1000 || def->logical_index_count > 1000 || def->column_count == 0) {
    return Fail(error, "表定义中的数目不可能成立（文件已损坏）");
  }
  // One 12-byte count block per real index comes before the columns; for example, 2 real indexes
  // put the first column descriptor at 63 + 24 = 87.
  std::size_t pos = kDefFirstIndexCounts + kRealIndexCountSize * def->real_index_count;
  if (!need(pos + kColumnSize * def->column_count)) {
    return Fail(error, "表定义在列处中断（文件已损坏）");
  }
  std::vector<MdbColumn> columns;
  // Each 25-byte descriptor is read at fixed offsets. `number` is the column's place in the row
  // layout, distinct from its position among the columns once they are sorted.
  for (std::uint32_t i = 0; i < def->column_count; ++i, pos += kColumnSize) {
    const std::uint8_t* c = &b[pos];
    MdbColumn col;
    col.type = static_cast<MdbType>(c[0]);
    col.number = U16(c + 5);
    col.var_index = U16(c + 7);
    col.precision = c[11];
    col.scale = c[12];
    // For text and memo, bytes 11 and 12 are read as one 16-bit sort order, so precision and scale
    // hold those same bytes for such columns.
    if (col.type == MdbType::kText || col.type == MdbType::kMemo) col.sort_order = U16(c + 11);
    col.flags = c[15];
    col.extra_flags = c[16];
    col.fixed_offset = U16(c + 21);
    col.length = U16(c + 23);
    columns.push_back(col);
  }
  // The names follow all descriptors, in descriptor order, each a 16-bit byte length and then the
  // encoded text.
  for (auto& col : columns) {
    if (!need(pos + 2)) return Fail(error, "表定义在列名处中断（文件已损坏）");
    std::size_t len = U16(&b[pos]);
    pos += 2;
    if (!need(pos + len)) return Fail(error, "表定义在列名处中断（文件已损坏）");
    col.name = DecodeJetText(std::string_view(reinterpret_cast<const char*>(&b[pos]), len));
    pos += len;
  }
  def->real_indexes.clear();
  for (std::uint32_t i = 0; i < def->real_index_count; ++i, pos += kRealIndexSize) {
    if (!need(pos + kRealIndexSize)) return Fail(error, "表定义在索引处中断（文件已损坏）");
    RealIndex ri;
    ri.definition_offset = pos;
    // Up to ten 3-byte slots start 4 bytes into each real index: a 16-bit column number (0xFFFF
    // marks an unused slot) and a byte that is 0x01 for ascending.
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
  // Each logical index is 28 bytes: the real index it uses at offset 8 and its type at offset 23.
  // Its name comes later, after all of them.
  for (std::uint32_t i = 0; i < def->logical_index_count; ++i, pos += kLogicalIndexSize) {
    if (!need(pos + kLogicalIndexSize)) return Fail(error, "表定义在索引处中断（文件已损坏）");
    LogicalIndex li;
    li.real_index = U32(&b[pos + 8]);
    li.type = b[pos + 23];
    logical.push_back(li);
  }
  for (auto& li : logical) {
    if (!need(pos + 2)) return Fail(error, "表定义在索引名处中断（文件已损坏）");
    std::size_t len = U16(&b[pos]);
    pos += 2;
    if (!need(pos + len)) return Fail(error, "表定义在索引名处中断（文件已损坏）");
    li.name = DecodeJetText(std::string_view(reinterpret_cast<const char*>(&b[pos]), len));
    pos += len;
    // Checked before the logical index is used at the loop below, where an out-of-range number
    // would read past the real indexes.
    if (li.real_index >= def->real_index_count) {
      return Fail(error, "索引指向不存在的索引树（文件已损坏）");
    }
  }
  def->logical_indexes = logical;
  // Each memo and OLE column keeps usage maps of its long-value pages: column number, then
  // the pointers to the map of its pages and of those with room.
  def->long_value_maps.clear();
  // Long-value map records are 10 bytes each and run until a 0xFFFF column number or until fewer
  // than 10 bytes remain in the definition.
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
    // A primary key is always reported as unique, whether or not its real index has the unique
    // flag.
    index.primary_key = li.type == 0x01;
    const RealIndex& ri = def->real_indexes[li.real_index];
    index.unique = (ri.flags & 0x01) != 0 || index.primary_key;
    // Index column numbers are turned into positions in the sorted list. A number that matches no
    // column adds nothing, and one that matches several columns adds each of them.
    for (const auto& [num, asc] : ri.columns) {
      for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].number == num) index.columns.push_back(static_cast<int>(k));
      }
    }
    def->info.indexes.push_back(index);
  }
  // A column number must lie below max_columns. The check is skipped when max_columns is 0.
  for (const auto& col : columns) {
    if (col.number >= def->max_columns && def->max_columns != 0) {
      return Fail(error, "列“" + col.name + "”超出了表的行布局（文件已损坏）");
    }
  }
  return true;
}

// ---- Rows -----------------------------------------------------------------------------

bool Engine::RowBounds(const MdbPage& page, int row, std::size_t* start, std::size_t* end,
                       std::uint16_t* flags) const {
  // The row offset table starts at kDataRowOffsets with 2 bytes per row. The top two bits are the
  // deleted and lookup flags and the low 13 bits are the row's start.
  const int count = U16(&page[kDataRowCount]);
  // The offset table itself must fit in the page, or no row can be bounded.
  if (row < 0 || row >= count || kDataRowOffsets + 2 * count > kMdbPageSize) return false;
  const std::uint16_t raw = U16(&page[kDataRowOffsets + 2 * row]);
  *flags = raw & (kRowDeleted | kRowLookup);
  *start = raw & kRowOffsetMask;
  // A row ends where the row stored before it begins (rows grow down from the page end).
  *end = kMdbPageSize;
  // The end is the start of the nearest earlier row that begins above this one. For example, with
  // row 0 at 4000 and row 1 at 3900, row 1 spans 3900 to 4000 and row 0 runs to the page end.
  for (int r = row - 1; r >= 0; --r) {
    std::size_t prev = U16(&page[kDataRowOffsets + 2 * r]) & kRowOffsetMask;
    if (prev > *start) {
      *end = prev;
      break;
    }
  }
  // A start inside the offset table, or bounds out of order, make the row unreadable. Deleted rows
  // are bounded the same way and only flagged.
  return *start >= kDataRowOffsets + 2 * count && *start <= *end && *end <= kMdbPageSize;
}

// A row pointer holds the page number in its upper 24 bits and the row number in its low 8 bits;
// for example, 0x12305 is page 0x123, row 5. The row's flags are not consulted here.
bool Engine::ReadRowBytes(std::uint32_t pointer, std::string* out, std::string* error) const {
  const std::uint32_t page_number = pointer >> 8;
  const int row = pointer & 0xFF;
  const MdbPage* page = file_.PeekPage(page_number, error);
  if (page == nullptr) return false;
  std::size_t start = 0, end = 0;
  std::uint16_t flags = 0;
  if ((*page)[0] != kPageData || !RowBounds(*page, row, &start, &end, &flags)) {
    return Fail(error, "长值（备注或 OLE）指向不存在的行（文件已损坏）");
  }
  out->assign(reinterpret_cast<const char*>(&(*page)[start]), end - start);
  return true;
}

// A long-value field is at least 12 bytes: a 32-bit head and a 32-bit row pointer. The head's top
// bit means the value follows inline after the 12 bytes, the next bit means one row holds it all,
// and the low 30 bits give its length.
bool Engine::ReadLongValue(const std::uint8_t* field, std::size_t size, std::string* out,
                           std::string* error) const {
  out->clear();
  if (size < 12) return Fail(error, "备注或 OLE 值不完整（文件已损坏）");
  const std::uint32_t head = U32(field);
  const std::uint32_t length = head & 0x3FFFFFFF;
  const std::uint32_t pointer = U32(field + 4);
  if (head & 0x80000000u) {
    if (length > size - 12) return Fail(error, "行内备注值不完整（文件已损坏）");
    out->assign(reinterpret_cast<const char*>(field + 12), length);
    return true;
  }
  if (head & 0x40000000u) {
    if (!ReadRowBytes(pointer, out, error)) return false;
    // The row may be longer than the value, so it is cut to the recorded length.
    if (out->size() < length) return Fail(error, "备注值不完整（文件已损坏）");
    out->resize(length);
    return true;
  }
  // A chain of rows, each starting with the pointer to the next.
  std::uint32_t next = pointer;
  std::string chunk;
  std::set<std::uint32_t> seen;
  // Each row of the chain starts with the pointer to the next row, and the rest of it is value
  // bytes. Reading stops once `length` bytes are gathered. A zero or repeated pointer before that
  // breaks the chain. A length of 0 reads nothing.
  while (out->size() < length) {
    if (next == 0 || !seen.insert(next).second) {
      return Fail(error, "备注值的页链断了（文件已损坏）");
    }
    if (!ReadRowBytes(next, &chunk, error)) return false;
    if (chunk.size() < 4) return Fail(error, "备注值的页链断了（文件已损坏）");
    next = U32(reinterpret_cast<const std::uint8_t*>(chunk.data()));
    out->append(chunk, 4, std::string::npos);
  }
  // The last row may carry bytes past the value's end, so they are dropped.
  out->resize(length);
  return true;
}

bool Engine::DecodeFixed(const MdbColumn& col, const std::uint8_t* p, std::size_t avail,
                         MdbValue* v, std::string* error) const {
  // `need` reports a short value and yields false, so each case can return at once.
  auto need = [&](std::size_t n) {
    return avail >= n || Fail(error, "列“" + col.name + "”的值不完整（文件已损坏）");
  };
  switch (col.type) {
    // Byte is unsigned; Integer and Long are sign-extended from 16 and 32 bits.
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
      // Money keeps the stored 64-bit integer as it is, marked by the kMoney kind rather than
      // converted.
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
      // A date is stored as a double, so it is decoded as one and only its kind is changed.
      if (col.type == MdbType::kDateTime) v->kind = MdbValue::Kind::kDateTime;
      return true;
    }
    case MdbType::kGuid: {
      if (!need(16)) return false;
      char buf[48];
      // The first three groups are little-endian numbers, and the last 8 bytes are printed in
      // stored order.
      std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", U32(p),
                    U16(p + 4), U16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      *v = MdbValue::Text(buf);
      return true;
    }
    case MdbType::kNumeric: {
      if (!need(17)) return false;
      // Sign byte, then the magnitude as four 32-bit words, most significant first,
      // scaled by 10^scale.
      std::uint32_t words[4];
      // Each word is itself little-endian, while the words run from most to least significant.
      for (int w = 0; w < 4; ++w) words[w] = U32(p + 1 + 4 * w);
      std::string digits;
      auto is_zero = [&] { return (words[0] | words[1] | words[2] | words[3]) == 0; };
      if (is_zero()) digits = "0";
      // Each pass divides the 128-bit magnitude by 10 across the words and takes the remainder as
      // the next digit, least significant first.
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
        // Zeros are padded in so that one digit stays before the point; for example, a magnitude
        // of 5 with scale 2 becomes "005" and then "0.05".
        if (digits.size() <= static_cast<std::size_t>(col.scale)) {
          digits.insert(0, static_cast<std::size_t>(col.scale) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(col.scale), ".");
      }
      // Only the 0x80 bit of the sign byte is looked at, so a zero magnitude with it set gives
      // "-0".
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

// Row layout: a 16-bit column count first, and the null mask last with one bit per column number.
// Before the mask come a 16-bit variable-value count, then that many 16-bit offsets running toward
// the front, then the end offset. Fixed values start at 2 plus the column's fixed_offset.
bool Engine::DecodeRow(const TableDef& def, const std::uint8_t* row, std::size_t size, MdbRow* out,
                       std::string* error, const std::vector<bool>* wanted,
                       bool check_others) const {
  if (size < 2) return Fail(error, "表“" + def.info.name + "”的一行不完整（文件已损坏）");
  const std::size_t columns_in_row = U16(row);
  // One mask bit per column, rounded up; for example, 9 columns need 2 bytes.
  const std::size_t mask_size = (columns_in_row + 7) / 8;
  if (size < 2 + mask_size)
    return Fail(error, "表“" + def.info.name + "”的一行不完整（文件已损坏）");
  const std::uint8_t* mask = row + size - mask_size;
  // A column number at or past the row's own count reads as null, for rows stored when the table
  // had fewer columns.
  auto present = [&](int number) {
    return static_cast<std::size_t>(number) < columns_in_row &&
           (mask[number / 8] >> (number % 8)) & 1;
  };
  std::size_t var_count = 0;
  std::vector<std::size_t> var_offsets;  // var_count + 1 entries, the last one the end
  const bool has_var = std::any_of(def.info.columns.begin(), def.info.columns.end(),
                                   [](const MdbColumn& c) { return !c.IsFixedLength(); });
  // The variable-value table is read only when the table has some variable-length column.
  if (has_var) {
    if (size < 2 + mask_size + 2)
      return Fail(error, "表“" + def.info.name + "”的一行不完整（文件已损坏）");
    const std::size_t tail = size - mask_size - 2;
    var_count = U16(row + tail);
    if (tail < 2 * var_count + 2) return Fail(error, "表“" + def.info.name + "”的一行已损坏");
    for (std::size_t i = 0; i < var_count; ++i)
      var_offsets.push_back(U16(row + tail - 2 * (i + 1)));
    var_offsets.push_back(U16(row + tail - 2 * var_count - 2));  // end of the variable data
  }
  // Every value starts null, so skipped and absent columns stay null.
  out->assign(def.info.columns.size(), MdbValue{});
  for (std::size_t k = 0; k < def.info.columns.size(); ++k) {
    const MdbColumn& col = def.info.columns[k];
    MdbValue& v = (*out)[k];
    const bool only_check = wanted != nullptr && !(*wanted)[k];
    if (only_check && !check_others) continue;
    // A boolean is its mask bit, never null.
    if (col.type == MdbType::kBoolean) {
      v = MdbValue::Boolean(present(col.number));
      continue;
    }
    if (!present(col.number)) continue;
    if (col.IsFixedLength()) {
      const std::size_t at = 2 + static_cast<std::size_t>(col.fixed_offset);
      // DecodeFixed is given every byte to the end of the row, so only a value that would pass the
      // row's end fails here.
      if (at > size) return Fail(error, "表“" + def.info.name + "”的一行已损坏");
      if (!DecodeFixed(col, row + at, size - at, &v, error)) return false;
      continue;
    }
    // A variable column beyond the row's count reads as null, as with the mask above.
    if (static_cast<std::size_t>(col.var_index) >= var_count) continue;
    const std::size_t from = var_offsets[col.var_index];
    std::size_t to = var_offsets[col.var_index + 1];
    if (to < from || to > size) return Fail(error, "表“" + def.info.name + "”的一行已损坏");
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
        // The long value is still read, so a broken chain fails the row, but a checked memo's text
        // is not decoded.
        if (only_check) break;  // it exists; its text is never refused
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
        // A fixed type kept among the variable values decodes from just its own n bytes.
        if (!DecodeFixed(col, p, n, &v, error)) return false;
        break;
    }
  }
  return true;
}

// ---- Usage maps -----------------------------------------------------------------------

bool Engine::ReadUsageMap(std::uint32_t pointer, std::vector<std::uint32_t>* pages,
                          std::string* error) const {
  // Type 0 maps hold a 32-bit first page and then a bitmap of the pages after it. Type 1 maps hold
  // pointers to whole map pages. Any other type fails.
  pages->clear();
  std::string map;
  if (!ReadRowBytes(pointer, &map, error)) return false;
  const auto* m = reinterpret_cast<const std::uint8_t*>(map.data());
  if (map.empty()) return Fail(error, "页使用表是空的（文件已损坏）");
  if (m[0] == 0x00) {
    if (map.size() < 5) return Fail(error, "页使用表不完整（文件已损坏）");
    const std::uint32_t first = U32(m + 1);
    for (std::size_t i = 5; i < map.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        // Bit b of byte i marks page first + (i − 5) × 8 + b; for example, with first 100, bit 2
        // of byte 6 is page 110.
        if (m[i] >> bit & 1)
          pages->push_back(first + static_cast<std::uint32_t>((i - 5) * 8 + bit));
      }
    }
  } else if (m[0] == 0x01) {
    MdbPage mp;
    // Map page i covers pages from i × kMapPageBits upward, with its bitmap starting at byte 4. A
    // zero pointer leaves that range empty.
    for (std::size_t i = 0; i < kMaxMapPages && 1 + 4 * i + 4 <= map.size(); ++i) {
      const std::uint32_t map_page = U32(m + 1 + 4 * i);
      if (map_page == 0) continue;
      if (!ReadPage(map_page, &mp, error)) return false;
      if (mp[0] != kPageUsageMap) return Fail(error, "页使用表指向错误的页（文件已损坏）");
      for (std::size_t b = 4; b < kMdbPageSize; ++b) {
        for (int bit = 0; bit < 8; ++bit) {
          if (mp[b] >> bit & 1) {
            pages->push_back(static_cast<std::uint32_t>(i * kMapPageBits + (b - 4) * 8 + bit));
          }
        }
      }
    }
  } else {
    return Fail(error, "未知类型的页使用表（文件已损坏）");
  }
  // A listed page past the file's end fails the whole map, not just that page.
  for (std::uint32_t p : *pages) {
    if (p >= PageCount()) return Fail(error, "页使用表列出了超出文件末尾的页（文件已损坏）");
  }
  return true;
}

bool Engine::ForEachStoredRow(
    const TableDef& def,
    const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
    std::string* error) const {
  // The table's pages come from its usage map. Pages that are not data pages, or whose owner field
  // is another definition page, are skipped rather than failing.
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
      // Any row that cannot be bounded fails the scan, deleted ones included.
      if (!RowBounds(page, r, &start, &end, &flags)) {
        return Fail(error, "表“" + def.info.name + "”的第 " + std::to_string(p) + " 页已损坏");
      }
      if (flags & kRowDeleted) continue;
      if (flags & kRowLookup) {
        // A row that outgrew its page moved; this stub says where. The moved row itself is
        // flagged deleted on its new page, so the scan meets it only through here.
        if (end - start < 4) return Fail(error, "表“" + def.info.name + "”的一个移出行已损坏");
        // The stub's first 4 bytes are a row pointer in the ReadRowBytes form. The target's own
        // flags are not checked, since the moved row is flagged deleted there.
        const std::uint32_t pointer = U32(&page[start]);
        if (!ReadPage(pointer >> 8, &target, error)) return false;
        std::size_t ts = 0, te = 0;
        std::uint16_t tf = 0;
        if (target[0] != kPageData || !RowBounds(target, pointer & 0xFF, &ts, &te, &tf)) {
          return Fail(error, "表“" + def.info.name + "”的一个移出行不存在（文件已损坏）");
        }
        // Indexes name the row where it was written, so the row keeps that address.
        if (!visit(p, r, &target[ts], te - ts)) return true;
        continue;
      }
      if (!visit(p, r, &page[start], end - start)) return true;
    }
  }
  return true;
}

bool Engine::ForEachTableRow(
    const TableDef& def,
    const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
    std::string* error) const {
  // Rows are counted as they are visited. The count is compared only after a full scan, so a
  // failed scan or one stopped by `visit` returns without it.
  std::uint64_t rows = 0;
  bool stopped = false;
  const bool ok = ForEachStoredRow(
      def,
      [&](std::uint32_t page, int row, const std::uint8_t* bytes, std::size_t size) {
        ++rows;
        stopped = !visit(page, row, bytes, size);
        return !stopped;
      },
      error);
  if (!ok || stopped) return ok;
  const std::string disagreement = RowCountDisagreement(def, rows);
  if (disagreement.empty()) return true;
  return Fail(error, "表“" + def.info.name + "”" + disagreement);
}

std::string Engine::RowCountDisagreement(const TableDef& def, std::uint64_t rows) {
  // An empty result is agreement. The 64-bit count found is compared with the 32-bit count the
  // definition records.
  if (rows == def.row_count) return "";
  return "可读的行有 " + std::to_string(rows) + " 行，而表定义记录的是 " +
         std::to_string(def.row_count) + " 行（文件已损坏）";
}

}  // namespace brenvo::jet

namespace brenvo::jet {

// The value must start with a fixed 4-byte signature. Blocks follow, each with a 32-bit length
// (counting its own 6-byte head) and a 16-bit type. A block whose length does not fit ends the
// parse, keeping any changes already applied, and blocks of other types are skipped whole.
void ApplyColumnProperties(std::string_view lvprop, std::vector<MdbColumn>* columns) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(lvprop.data());
  const std::size_t size = lvprop.size();
  if (size < 4 || std::memcmp(b, "MR2", 4) != 0) return;
  std::vector<std::string> names;
  std::size_t pos = 4;
  while (pos + 6 <= size) {
    const std::size_t block = U32(b + pos);
    const std::uint16_t type = U16(b + pos + 4);
    if (block < 6 || block > size - pos) return;
    const std::size_t end = pos + block;
    std::size_t at = pos + 6;
    if (type == 0x80) {
      // Type 0x80 blocks list property names, each a 16-bit length and the text. Later entries
      // refer to a name by its place in this list, counted across all such blocks so far.
      while (at + 2 <= end) {
        const std::size_t n = U16(b + at);
        if (n > end - at - 2) return;
        names.push_back(DecodeJetText(lvprop.substr(at + 2, n)));
        at += 2 + n;
      }
    } else if (type == 0x00 || type == 0x01) {
      // The object the values belong to: none for the table, else a column by name.
      if (at + 6 > end) return;
      // The object header has a 32-bit length, counting itself, and a 16-bit name length, followed
      // by the name. An empty name matches no column. If two columns share the name, the last one
      // is taken.
      const std::size_t header = U32(b + at);
      const std::size_t n = U16(b + at + 4);
      if (header < 6 || header > end - at || n > header - 6) return;
      const std::string object = DecodeJetText(lvprop.substr(at + 6, n));
      MdbColumn* column = nullptr;
      for (MdbColumn& c : *columns) {
        if (!object.empty() && c.name == object) column = &c;
      }
      at += header;
      while (at + 8 <= end) {
        // Each entry holds its 16-bit length, a type byte at offset 3, a 16-bit name number at 4,
        // a 16-bit data length at 6 and the data at 8. Only boolean entries whose name is Required
        // or AllowZeroLength change the column, and a name number not yet listed is ignored.
        const std::size_t entry = U16(b + at);
        if (entry < 8 || entry > end - at) return;
        const std::size_t name = U16(b + at + 4);
        const std::size_t data = U16(b + at + 6);
        if (column != nullptr && name < names.size() && data >= 1 && 8 + data <= entry &&
            b[at + 3] == static_cast<std::uint8_t>(MdbType::kBoolean)) {
          const bool yes = b[at + 8] != 0;
          if (names[name] == "Required") column->required = yes;
          if (names[name] == "AllowZeroLength") column->allow_zero_length = yes;
        }
        at += entry;
      }
    }
    pos = end;
  }
}

}  // namespace brenvo::jet

// Appending rows: row encoding, long values, data pages, usage maps and the table definition.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_text.h"

namespace brenvo::jet {
namespace {

// The largest row an otherwise empty data page holds: all bytes after the start of the row-offset
// table, less the 2-byte offset of the row itself.
constexpr std::size_t kMaxRowSize = kMdbPageSize - kDataRowOffsets - 2;
// Long values of at most this many bytes are kept in the row's own field, after its 12-byte
// header.
constexpr std::size_t kInlineLongValue = 64;
// Each chain row starts with a 4-byte pointer to the next row, so a full chain row is exactly
// kMaxRowSize.
constexpr std::size_t kChainChunk = kMaxRowSize - 4;
// Texts longer than this are never stored compressed (Jet reads them as plain UTF-16).
constexpr std::size_t kMaxCompressedChars = 1024;

// Bytes a column takes in the fixed area. Booleans take none, since their value is the null-mask
// bit. Fixed-length text and binary use the declared length.
int FixedSize(const MdbColumn& col) {
  switch (col.type) {
    case MdbType::kBoolean:
      return 0;
    case MdbType::kByte:
      return 1;
    case MdbType::kInteger:
      return 2;
    case MdbType::kLong:
    case MdbType::kSingle:
      return 4;
    case MdbType::kMoney:
    case MdbType::kDouble:
    case MdbType::kDateTime:
      return 8;
    case MdbType::kGuid:
      return 16;
    case MdbType::kNumeric:
      return 17;
    default:
      return col.length;
  }
}

}  // namespace

// ---- What can be written ------------------------------------------------------------------

std::string Engine::AppendRefusal(const TableDef& def) const {
  // An empty result means the table may be appended to. Otherwise the first reason found is
  // returned: per column in order, then the column-count limit, then the first index that cannot
  // be kept up to date.
  if (!file_.writable()) return "数据库以只读方式打开";
  for (const auto& col : def.info.columns) {
    switch (col.type) {
      case MdbType::kBoolean:
      case MdbType::kByte:
      case MdbType::kInteger:
      case MdbType::kLong:
      case MdbType::kMoney:
      case MdbType::kSingle:
      case MdbType::kDouble:
      case MdbType::kDateTime:
      case MdbType::kBinary:
      case MdbType::kText:
      case MdbType::kOle:
      case MdbType::kMemo:
      case MdbType::kGuid:
      case MdbType::kNumeric:
        break;
      default:
        return "列“" + col.name + "”的类型（" + MdbTypeName(col.type) + "）无法写入";
    }
    // Only Long AutoNumbers can be generated, because AppendRows counts them up as 32-bit values.
    if (col.IsAutoNumber() && col.type != MdbType::kLong) {
      return "列“" + col.name + "”是无法写入的一种自动编号";
    }
    // Memo and OLE must be variable-length, and text and binary may be either. Every other type
    // except boolean must be fixed-length, which is the only layout EncodeRow writes for them.
    const bool variable_type = col.type == MdbType::kMemo || col.type == MdbType::kOle;
    const bool either = col.type == MdbType::kText || col.type == MdbType::kBinary;
    if (!either && col.type != MdbType::kBoolean && col.IsFixedLength() == variable_type) {
      return "列“" + col.name + "”的存储形式无法写入";
    }
    // EncodeRow sizes the fixed area from these offsets, so a fixed column reaching past
    // kMaxRowSize could never fit a row.
    if (col.IsFixedLength() && col.type != MdbType::kBoolean &&
        col.fixed_offset + FixedSize(col) > static_cast<int>(kMaxRowSize)) {
      return "列“" + col.name + "”超出了行的范围（表定义已损坏）";
    }
  }
  if (def.max_columns > 1000) return "表的列太多，无法写入";
  for (std::size_t i = 0; i < def.real_indexes.size(); ++i) {
    std::string why = IndexRefusal(def, def.real_indexes[i]);
    if (!why.empty()) {
      return "无法维护索引“" + RealIndexName(def, i) + "”：" + why;
    }
  }
  return "";
}

// Checks each table once, keyed by its definition page. Later calls return the stored result, a
// refusal included, without rereading. The first call reads every index, summarizes the rows and
// compares the two. On success the entries just read become the table's index_cache_ entry, so
// AppendRows need not read them again.
const Engine::TableCheck& Engine::CheckForAppend(const TableDef& def) const {
  const auto known = table_checks_.find(def.page);
  if (known != table_checks_.end()) return known->second;
  TableCheck check;
  const std::size_t index_count = def.real_indexes.size();
  std::vector<std::vector<IndexEntry>> entries(index_count);
  std::vector<std::vector<std::uint32_t>> pages(index_count);
  std::vector<IndexLayout> layouts(index_count);
  // While computing the refusal, the lambda also fills the highest AutoNumber, recount and rows of
  // check. entries, pages and layouts stay filled for the caching below.
  check.refusal = [&]() -> std::string {
    std::string error;
    for (std::size_t i = 0; i < index_count; ++i) {
      if (!ReadIndexEntries(def, def.real_indexes[i], &entries[i], &pages[i], &error, &layouts[i]))
        return error;
    }
    RowSummary summary;
    if (!SummarizeRows(def, &summary, &error, true)) return error;
    check.highest_auto_number = summary.highest_auto_number;
    const std::string count = RowCountDisagreement(def, summary.rows);
    // For a table of type 0x53, a stored row count that disagrees with the rows found is
    // tolerated: recount and rows make AppendRows store the counted number once. For any other
    // table the disagreement refuses.
    if (!count.empty() && def.table_type == 0x53) {
      check.recount = true;
      check.rows = summary.rows;
    } else if (!count.empty()) {
      return "表中" + count;
    }
    // Each index must hold exactly the entries the rows give. A difference means the tree and the
    // rows disagree.
    for (std::size_t i = 0; i < index_count; ++i) {
      const std::string difference = IndexDifference(entries[i], summary.index_entries[i]);
      if (!difference.empty()) {
        return "索引“" + RealIndexName(def, i) + "”" + difference + "（文件已损坏）";
      }
    }
    return "";
  }();
  if (check.refusal.empty()) {
    std::vector<CachedIndex> indexes;
    for (std::size_t i = 0; i < index_count; ++i) {
      indexes.push_back(
          CacheIndex(std::move(entries[i]), std::move(pages[i]), std::move(layouts[i])));
    }
    index_cache_[def.page] = std::move(indexes);
  }
  return table_checks_.emplace(def.page, std::move(check)).first->second;
}

// ---- Pages and usage maps -------------------------------------------------------------------

std::uint32_t Engine::NewPage(const MdbPage& page) { return file_.AppendPage(page); }

bool Engine::AddToUsageMap(std::uint32_t pointer, const std::vector<std::uint32_t>& add,
                           const std::vector<std::uint32_t>& remove, std::string* error) {
  if (add.empty() && remove.empty()) return true;
  // pointer names the row holding the map: page number in the top 24 bits, row number in the low
  // 8.
  const std::uint32_t page_number = pointer >> 8;
  MdbPage* target = file_.PageForWrite(page_number, error);
  if (target == nullptr) return false;
  MdbPage& page = *target;
  std::size_t start = 0, end = 0;
  std::uint16_t flags = 0;
  // The row must be on a data page and hold at least the type byte and the 4-byte first page.
  if (page[0] != kPageData || !RowBounds(page, pointer & 0xFF, &start, &end, &flags) ||
      end - start < 5) {
    return Fail(error, "页使用表不存在（文件已损坏）");
  }
  std::uint8_t* map = &page[start];
  const std::size_t size = end - start;
  // Type 0 is inline: bytes 1–4 give the first page covered, then one bit per page. Example: with
  // first page 100, page 117 is bit 1 of byte 5 + 2.
  if (map[0] == 0x00) {
    const std::uint32_t first = U32(map + 1);
    const std::size_t bits = (size - 5) * 8;
    bool fits = true;
    // Only additions decide whether the inline form still serves. Removals outside the bitmap are
    // already clear and are skipped.
    for (std::uint32_t p : add) fits = fits && p >= first && p - first < bits;
    if (fits) {
      for (std::uint32_t p : add)
        map[5 + (p - first) / 8] |= static_cast<std::uint8_t>(1u << ((p - first) % 8));
      for (std::uint32_t p : remove) {
        if (p >= first && p - first < bits)
          map[5 + (p - first) / 8] &= static_cast<std::uint8_t>(~(1u << ((p - first) % 8)));
      }
      return true;
    }
    // The pages outgrow the inline bitmap: turn the row into references to map pages.
    std::vector<std::uint32_t> pages;
    // The conversion builds the complete set: the current pages from ReadUsageMap, minus removals,
    // plus additions.
    if (!ReadUsageMap(pointer, &pages, error)) return false;
    std::set<std::uint32_t> all(pages.begin(), pages.end());
    for (std::uint32_t p : remove) all.erase(p);
    all.insert(add.begin(), add.end());
    // The row keeps its size, so the slots are the 4-byte numbers that fit after the type byte,
    // capped at kMaxMapPages. The highest page decides whether they suffice.
    const std::size_t slots = std::min(kMaxMapPages, (size - 1) / 4);
    if (!all.empty() && *all.rbegin() / kMapPageBits >= slots) {
      return Fail(error, "文件太大，表的页使用表容纳不下");
    }
    std::vector<MdbPage> map_pages(slots);
    for (std::uint32_t p : all) {
      MdbPage& mp = map_pages[p / kMapPageBits];
      if (mp.empty()) {
        mp.assign(kMdbPageSize, 0);
        mp[0] = kPageUsageMap;
        mp[1] = 0x01;
      }
      const std::size_t bit = p % kMapPageBits;
      mp[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    std::memset(map, 0, size);
    map[0] = 0x01;
    // Map pages come after the pages they describe, so allocating them needs no bit of their own.
    for (std::size_t i = 0; i < slots; ++i) {
      if (!map_pages[i].empty()) Put32(map + 1 + 4 * i, NewPage(map_pages[i]));
    }
    return true;
  }
  if (map[0] != 0x01) return Fail(error, "未知类型的页使用表（文件已损坏）");
  // Type 1: after the type byte come the page numbers of map pages. Slot s covers pages from s *
  // kMapPageBits, and each map page's bitmap starts at its byte 4.
  const std::size_t slots = std::min(kMaxMapPages, (size - 1) / 4);
  std::vector<std::pair<std::uint32_t, bool>> changes;
  for (std::uint32_t p : add) changes.push_back({p, true});
  for (std::uint32_t p : remove) changes.push_back({p, false});
  for (const auto& [p, on] : changes) {
    const std::size_t slot = p / kMapPageBits;
    if (slot >= slots) return Fail(error, "文件太大，表的页使用表容纳不下");
    std::uint32_t map_page = U32(map + 1 + 4 * slot);
    if (map_page == 0) {
      // A slot with no map page gets one only for an addition. A removal there has no bit to
      // clear.
      if (!on) continue;
      MdbPage mp(kMdbPageSize, 0);
      mp[0] = kPageUsageMap;
      mp[1] = 0x01;
      map_page = NewPage(mp);
      Put32(map + 1 + 4 * slot, map_page);
    }
    MdbPage* mp = file_.PageForWrite(map_page, error);
    if (mp == nullptr) return false;
    if ((*mp)[0] != kPageUsageMap) return Fail(error, "页使用表指向错误的页（文件已损坏）");
    const std::size_t bit = p % kMapPageBits;
    if (on) {
      (*mp)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    } else {
      (*mp)[4 + bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
  }
  return true;
}

bool Engine::UpdateGlobalMap(std::uint32_t first_new_page, std::string* error) {
  // first_new_page is the page count before the append, so every page from it to the current end
  // was taken by the append.
  if (first_new_page >= PageCount()) return true;
  // Row 0 of page 1 lists the pages of the file that are free for reuse, the pages past the
  // end of the file among them; the pages we added must be taken out of it. Access lets the
  // row grow with the file; past what a page holds it becomes a list of map pages, as the
  // maps of large tables are.
  MdbPage page;
  if (!ReadPage(1, &page, error)) return false;
  // Here and below, true with nothing changed means page 1 or its first row is not in a form
  // handled here.
  if (page[0] != kPageData) return true;  // not the layout we know; leave it alone
  const int count = U16(&page[kDataRowCount]);
  std::vector<std::string> rows;
  for (int r = 0; r < count; ++r) {
    std::size_t start = 0, end = 0;
    std::uint16_t flags = 0;
    // Any row with flags set leaves page 1 untouched, since rows are copied below as plain bytes.
    if (!RowBounds(page, r, &start, &end, &flags) || flags != 0) return true;
    rows.emplace_back(reinterpret_cast<const char*>(&page[start]), end - start);
  }
  if (rows.empty() || rows[0].size() < 5) return true;
  auto bit = [](const std::string& bytes, std::size_t offset, std::size_t i) {
    return (static_cast<unsigned char>(bytes[offset + i / 8]) >> (i % 8)) & 1;
  };
  auto set_bit = [](std::uint8_t* bytes, std::size_t i) {
    bytes[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  };
  // A copy of row 0 as it was: the bits for pages free before this append are read from it while
  // page is being changed.
  const std::string old = rows[0];
  const auto* m = reinterpret_cast<const std::uint8_t*>(old.data());

  if (m[0] == 0x00) {
    const std::uint32_t first = U32(m + 1);
    const std::size_t bits = (old.size() - 5) * 8;
    // Free before this transaction (pages outside the row are taken as used: never freed).
    auto was_free = [&](std::uint64_t p) {
      return p >= first && p - first < bits && p < first_new_page && bit(old, 5, p - first);
    };
    std::uint32_t end_page = PageCount();
    // If the inline bitmap already reaches the file's end, only the new pages' bits are cleared in
    // place. Example: first 0 and a 64-byte bitmap give 512 bits; with end_page 400 and
    // first_new_page 390, bits 390–399 are cleared.
    if (end_page - first <= bits) {
      std::uint8_t* row = &page[U16(&page[kDataRowOffsets]) & kRowOffsetMask];
      for (std::uint32_t p = std::max(first_new_page, first); p < end_page; ++p) {
        row[5 + (p - first) / 8] &= static_cast<std::uint8_t>(~(1u << ((p - first) % 8)));
      }
      file_.WritePage(1, page);
      return true;
    }
    std::size_t others = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) others += rows[r].size();
    // Otherwise the row is regrown to cover the file plus 2048 spare pages, rounded up to whole
    // bytes. Example: first 0 and end_page 5001 give 7049 bits, rounded to 7056, an 882-byte
    // bitmap.
    std::size_t grown_bits = end_page - first + 2048;
    grown_bits += (8 - grown_bits % 8) % 8;
    // The regrown row must fit on page 1 beside the other rows and their offset table.
    if (kDataRowOffsets + 2 * rows.size() + others + 5 + grown_bits / 8 <= kMdbPageSize) {
      std::string grown(5 + grown_bits / 8, '\0');
      auto* g = reinterpret_cast<std::uint8_t*>(grown.data());
      Put32(g + 1, first);
      for (std::size_t i = 0; i < grown_bits; ++i) {
        const std::uint64_t p = static_cast<std::uint64_t>(first) + i;
        // A set bit means free: pages past the end, and pages free before this append. New pages
        // and pages outside the old bitmap stay clear, that is in use.
        if (p >= end_page || was_free(p)) set_bit(g + 5, i);
      }
      rows[0] = grown;
      std::vector<std::vector<std::uint8_t>> bytes;
      for (const auto& r : rows) bytes.emplace_back(r.begin(), r.end());
      // Page 1 is rebuilt: rows in their order packed downward from the page end, the owner field
      // kept and the free space recomputed.
      MdbPage rebuilt(kMdbPageSize, 0);
      rebuilt[0] = kPageData;
      rebuilt[1] = 0x01;
      std::memcpy(&rebuilt[kDataOwner], &page[kDataOwner], 8);
      std::size_t at = kMdbPageSize;
      for (std::size_t r = 0; r < bytes.size(); ++r) {
        at -= bytes[r].size();
        std::memcpy(&rebuilt[at], bytes[r].data(), bytes[r].size());
        Put16(&rebuilt[kDataRowOffsets + 2 * r], static_cast<std::uint32_t>(at));
      }
      Put16(&rebuilt[kDataRowCount], static_cast<std::uint32_t>(bytes.size()));
      Put16(&rebuilt[kDataFreeSpace],
            static_cast<std::uint32_t>(at - kDataRowOffsets - 2 * bytes.size()));
      file_.WritePage(1, rebuilt);
      return true;
    }
    // Map pages, allocated first so that they count among the pages in use.
    const std::size_t slots = std::min(kMaxMapPages, (old.size() - 1) / 4);
    std::vector<std::uint32_t> map_pages;
    // Appends enough map pages to cover the file plus 2048 pages, up to the slot count. Each
    // NewPage appends a page, so the loop reads PageCount() anew and end_page is read again
    // afterwards.
    while (map_pages.size() < slots && map_pages.size() * kMapPageBits < PageCount() + 2048u) {
      map_pages.push_back(NewPage(MdbPage(kMdbPageSize, 0)));
    }
    end_page = PageCount();
    if (map_pages.size() * kMapPageBits < end_page) {
      return Fail(error, "文件太大，空闲页表容纳不下");
    }
    std::uint8_t* row = &page[U16(&page[kDataRowOffsets]) & kRowOffsetMask];
    // The row keeps its old size, and its bitmap is replaced by the list of map pages.
    std::memset(row, 0, old.size());
    row[0] = 0x01;
    for (std::size_t s = 0; s < map_pages.size(); ++s) {
      MdbPage mp(kMdbPageSize, 0);
      mp[0] = kPageUsageMap;
      mp[1] = 0x01;
      for (std::size_t i = 0; i < kMapPageBits; ++i) {
        const std::uint64_t p = s * kMapPageBits + i;
        if (p >= end_page || was_free(p)) set_bit(&mp[4], i);
      }
      file_.WritePage(map_pages[s], mp);
      Put32(row + 1 + 4 * s, map_pages[s]);
    }
    file_.WritePage(1, page);
    return true;
  }
  if (m[0] != 0x01) return true;
  // A list of map pages: take the new pages out, adding map pages where none covers them.
  const std::size_t slots = std::min(kMaxMapPages, (old.size() - 1) / 4);
  std::uint8_t* row = &page[U16(&page[kDataRowOffsets]) & kRowOffsetMask];
  for (std::size_t s = 0; s < slots; ++s) {
    const std::uint64_t covered_from = s * kMapPageBits;
    // First pass: empty slots up to the one covering PageCount() + 2048 get fresh map pages, which
    // themselves extend the file.
    if (covered_from >= PageCount() + 2048u) break;
    std::uint32_t map_page = U32(row + 1 + 4 * s);
    if (map_page == 0) {
      map_page = NewPage(MdbPage(kMdbPageSize, 0));
      MdbPage mp(kMdbPageSize, 0);
      mp[0] = kPageUsageMap;
      mp[1] = 0x01;
      Put32(row + 1 + 4 * s, map_page);
      file_.WritePage(map_page, mp);
    }
  }
  const std::uint32_t end_page = PageCount();
  for (std::size_t s = 0; s < slots; ++s) {
    const std::uint32_t map_page = U32(row + 1 + 4 * s);
    if (map_page == 0) continue;
    MdbPage* mp = file_.PageForWrite(map_page, error);
    if (mp == nullptr) return false;
    if ((*mp)[0] != kPageUsageMap) return true;
    // Second pass: the pages this append took are cleared. In map pages created here, pages past
    // the end are also set free, since those pages start all clear. Older map pages keep their
    // bits for pages past the end.
    for (std::size_t i = 0; i < kMapPageBits; ++i) {
      const std::uint64_t p = s * kMapPageBits + i;
      if (p >= first_new_page && p < end_page) {
        (*mp)[4 + i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
      } else if (p >= end_page && map_page >= first_new_page) {
        set_bit(&(*mp)[4], i);  // a map page of ours: the pages past the end are free
      }
    }
  }
  // Coverage is checked against the final page count, after the map pages are added.
  if (end_page > slots * kMapPageBits) return Fail(error, "文件太大，空闲页表容纳不下");
  file_.WritePage(1, page);
  return true;
}

// The definition spans def.pages. The first page holds offsets below kMdbPageSize. Each
// continuation page holds kMdbPageSize − kDefContinuation bytes, starting at its byte
// kDefContinuation. Example: offset kMdbPageSize + 10 goes to def.pages[1] at kDefContinuation +
// 10. A write crossing a page end is split over both pages.
bool Engine::WriteDefinitionBytes(const TableDef& def, std::size_t offset, const std::uint8_t* data,
                                  std::size_t size, std::string* error) {
  for (std::size_t i = 0; i < size;) {
    std::size_t page_index = 0, in_page = offset + i;
    if (in_page >= kMdbPageSize) {
      const std::size_t rest = in_page - kMdbPageSize;
      page_index = 1 + rest / (kMdbPageSize - kDefContinuation);
      in_page = kDefContinuation + rest % (kMdbPageSize - kDefContinuation);
    }
    if (page_index >= def.pages.size()) return Fail(error, "表定义太短（文件已损坏）");
    MdbPage page;
    if (!ReadPage(def.pages[page_index], &page, error)) return false;
    const std::size_t n = std::min(size - i, kMdbPageSize - in_page);
    std::memcpy(&page[in_page], data + i, n);
    file_.WritePage(def.pages[page_index], page);
    i += n;
  }
  return true;
}

bool Engine::StoreRow(TableDef* def, int long_value_column, std::string_view prefix,
                      std::string_view row, std::uint32_t* pointer, std::string* error) {
  const std::size_t size = prefix.size() + row.size();
  if (size > kMaxRowSize) return Fail(error, "一行太大，一页放不下");
  // A column number selects that column's long-value page, owner kLvalOwner and its listed maps;
  // when no map is listed, both stay 0 and no map is updated. −1 selects the table's data page.
  // current is a reference, so the page chosen is kept in def for the next call.
  const bool long_value = long_value_column >= 0;
  std::uint32_t& current =
      long_value ? def->current_lval_page[long_value_column] : def->current_data_page;
  const std::uint32_t owner = long_value ? kLvalOwner : def->page;
  std::uint32_t used_map = def->used_pages, free_map = def->free_pages;
  if (long_value) {
    used_map = free_map = 0;
    for (const auto& m : def->long_value_maps) {
      if (m.column_number == long_value_column) {
        used_map = m.used_pages;
        free_map = m.free_pages;
      }
    }
  }
  bool usable = false;
  if (current != 0) {
    const MdbPage* peek = file_.PeekPage(current, error);
    if (peek == nullptr) return false;
    const MdbPage& p = *peek;
    // The current page is reused only while it is a data page of this owner, its free space covers
    // the row plus a 2-byte offset slot, and it holds fewer than 255 rows so the row number fits
    // the pointer's low byte.
    usable = p[0] == kPageData && U32(&p[kDataOwner]) == owner &&
             U16(&p[kDataFreeSpace]) >= size + 2 && U16(&p[kDataRowCount]) < 255;
  }
  if (!usable) {
    MdbPage fresh(kMdbPageSize, 0);
    fresh[0] = kPageData;
    fresh[1] = 0x01;
    Put16(&fresh[kDataFreeSpace], kMdbPageSize - kDataRowOffsets);
    Put32(&fresh[kDataOwner], owner);
    current = NewPage(fresh);
    // Owned by the table (or the column), and with room for more rows.
    if ((used_map != 0 && !AddToUsageMap(used_map, {current}, {}, error)) ||
        (free_map != 0 && !AddToUsageMap(free_map, {current}, {}, error))) {
      return false;
    }
  }
  MdbPage* target = file_.PageForWrite(current, error);
  if (target == nullptr) return false;
  MdbPage& page = *target;
  const int count = U16(&page[kDataRowCount]);
  // Rows grow down from the page end, and the new row goes just below the lowest existing one.
  // kRowOffsetMask drops the flag bits of each offset.
  std::size_t lowest = kMdbPageSize;
  for (int r = 0; r < count; ++r) {
    lowest = std::min<std::size_t>(lowest, U16(&page[kDataRowOffsets + 2 * r]) & kRowOffsetMask);
  }
  const std::size_t at = lowest - size;
  if (!prefix.empty()) std::memcpy(&page[at], prefix.data(), prefix.size());
  if (!row.empty()) std::memcpy(&page[at + prefix.size()], row.data(), row.size());
  Put16(&page[kDataRowOffsets + 2 * count], static_cast<std::uint32_t>(at));
  Put16(&page[kDataRowCount], static_cast<std::uint32_t>(count + 1));
  // Free space is the gap between the end of the offset table, now count + 1 entries long, and the
  // new row.
  const std::size_t free_space = at - (kDataRowOffsets + 2 * (count + 1));
  Put16(&page[kDataFreeSpace], static_cast<std::uint32_t>(free_space));
  *pointer = (current << 8) | static_cast<std::uint32_t>(count);
  // The page stays current in def, so later rows still go to it while they fit.
  if (free_space < 64 && free_map != 0) {
    // Nearly full: no longer offered for inserts.
    if (!AddToUsageMap(free_map, {}, {current}, error)) return false;
  }
  return true;
}

// ---- Rows ---------------------------------------------------------------------------------------

bool Engine::EncodeLongValue(TableDef* def, int column_number, const std::string& bytes,
                             std::vector<std::uint8_t>* field, std::string* error) {
  // The field has a 12-byte header. Bytes 0–3 hold the length, with the form in the top two bits:
  // 0x80000000 means the data follows inline, 0x40000000 means one row at the pointer in bytes
  // 4–7, and neither means a chain starting at that pointer. Bytes 8–11 stay zero, and lengths are
  // limited to 30 bits.
  field->assign(12, 0);
  if (bytes.size() > 0x3FFFFFFF) return Fail(error, "备注或 OLE 值太大");
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Example: a 40-byte value gives a 52-byte field.
  if (bytes.size() <= kInlineLongValue) {
    Put32(field->data(), length | 0x80000000u);
    field->insert(field->end(), data, data + bytes.size());
    return true;
  }
  if (bytes.size() <= kMaxRowSize) {
    std::uint32_t pointer = 0;
    if (!StoreRow(def, column_number, {}, bytes, &pointer, error)) return false;
    Put32(field->data(), length | 0x40000000u);
    Put32(field->data() + 4, pointer);
    return true;
  }
  // A chain of rows, written last to first so that each knows the next.
  std::uint32_t next = 0;
  // Example: a value of two and a half chunks takes 3 rows. The last chunk is stored first with
  // link 0, and next ends as the first chunk's pointer.
  const std::size_t chunks = (bytes.size() + kChainChunk - 1) / kChainChunk;
  for (std::size_t c = chunks; c-- > 0;) {
    const std::size_t from = c * kChainChunk;
    const std::size_t n = std::min(kChainChunk, bytes.size() - from);
    char link[4];
    Put32(reinterpret_cast<std::uint8_t*>(link), next);
    if (!StoreRow(def, column_number, std::string_view(link, 4),
                  std::string_view(bytes).substr(from, n), &next, error)) {
      return false;
    }
  }
  Put32(field->data(), length);
  Put32(field->data() + 4, next);
  return true;
}

// Writes a 2-byte column count, the fixed area and the variable data. Then come a 2-byte end
// offset, the 2-byte offsets of the variable columns in reverse order, a 2-byte variable count,
// and the null mask with one bit per column number, set where a value is present.
bool Engine::EncodeRow(TableDef* def, const RowView& values, std::vector<std::uint8_t>* row,
                       std::string* error) {
  const auto& columns = def->info.columns;
  // slots is at least max_columns and covers every column number, so the mask has a bit for each
  // column.
  int slots = def->max_columns;
  std::size_t fixed_size = 0;
  int var_count = 0;
  for (const auto& col : columns) {
    slots = std::max(slots, col.number + 1);
    if (col.type == MdbType::kBoolean) continue;
    if (col.IsFixedLength()) {
      fixed_size = std::max<std::size_t>(
          fixed_size, static_cast<std::size_t>(col.fixed_offset + FixedSize(col)));
    } else {
      var_count = std::max(var_count, col.var_index + 1);
    }
  }
  std::vector<std::uint8_t> mask(static_cast<std::size_t>((slots + 7) / 8), 0);
  std::vector<std::uint8_t> fixed(fixed_size, 0);
  std::vector<std::vector<std::uint8_t>> var(static_cast<std::size_t>(var_count));
  auto set_present = [&](const MdbColumn& col) {
    mask[col.number / 8] |= static_cast<std::uint8_t>(1u << (col.number % 8));
  };
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const MdbColumn& col = columns[k];
    // A missing or null value leaves its mask bit clear and its field zero or empty.
    if (k >= values.size() || values[k] == nullptr || values[k]->IsNull()) continue;
    const MdbValue& v = *values[k];
    if (IsFixedSizeType(col.type)) {
      std::uint8_t boolean = 0;
      std::uint8_t* f = col.type == MdbType::kBoolean ? &boolean : &fixed[col.fixed_offset];
      if (!EncodeFixedValue(col, v, f, error)) return false;
      // A boolean lives only in the mask: true sets the bit, while false leaves it clear, as a
      // null does.
      if (col.type != MdbType::kBoolean || boolean != 0) set_present(col);
      continue;
    }
    std::uint8_t* f = col.IsFixedLength() ? &fixed[col.fixed_offset] : nullptr;
    switch (col.type) {
      case MdbType::kText: {
        std::string bytes =
            EncodeUtf16Le(ValueText(v), static_cast<std::size_t>(col.TextCapacity()));
        if (f != nullptr) {
          // A fixed-length text fills its column, uncompressed, padded with spaces.
          const std::size_t length = static_cast<std::size_t>(col.length);
          for (std::size_t i = 0; i + 1 < length; i += 2) {
            f[i] = ' ';
            f[i + 1] = 0;
          }
          std::memcpy(f, bytes.data(), std::min(bytes.size(), length));
        } else {
          // Only variable text in a column flagged for it is compressed. CompressJetText keeps the
          // plain bytes when the compressed form is not shorter.
          if (col.IsCompressedText()) bytes = CompressJetText(bytes);
          var[col.var_index].assign(bytes.begin(), bytes.end());
        }
        break;
      }
      case MdbType::kBinary: {
        // Binary is cut to the declared length. A fixed binary shorter than its column leaves the
        // remaining bytes zero.
        const std::string bytes = ValueText(v).substr(0, static_cast<std::size_t>(col.length));
        if (f != nullptr) {
          std::memcpy(f, bytes.data(), bytes.size());
        } else {
          var[col.var_index].assign(bytes.begin(), bytes.end());
        }
        break;
      }
      case MdbType::kMemo:
      case MdbType::kOle: {
        std::string bytes;
        if (col.type == MdbType::kMemo) {
          bytes = EncodeUtf16Le(ValueText(v));
          // bytes / 2 counts UTF-16 units, so a memo is compressed only up to kMaxCompressedChars
          // of them. OLE bytes are stored as given.
          if (col.IsCompressedText() && bytes.size() / 2 <= kMaxCompressedChars) {
            bytes = CompressJetText(bytes);
          }
        } else {
          bytes = ValueText(v);
        }
        if (!EncodeLongValue(def, col.number, bytes, &var[col.var_index], error)) return false;
        break;
      }
      default:
        return Fail(error, "列“" + col.name + "”的类型无法写入");
    }
    set_present(col);
  }
  row->clear();
  Append16(*row, static_cast<std::uint32_t>(slots));
  row->insert(row->end(), fixed.begin(), fixed.end());
  // The variable section is written whenever the table declares variable columns, even when no
  // value fills one.
  const bool has_var = def->var_columns > 0 || var_count > 0;
  if (has_var) {
    std::vector<std::uint32_t> offsets;
    for (const auto& bytes : var) {
      // Every slot gets an offset, and an empty slot gets the same offset as the next one, giving
      // length zero. Example: slots of 3 and 0 bytes after a fixed area ending at 10 give offsets
      // 10 and 13, then end 13.
      offsets.push_back(static_cast<std::uint32_t>(row->size()));
      row->insert(row->end(), bytes.begin(), bytes.end());
    }
    Append16(*row, static_cast<std::uint32_t>(row->size()));  // end of the variable data
    for (std::size_t i = offsets.size(); i-- > 0;) Append16(*row, offsets[i]);
    Append16(*row, static_cast<std::uint32_t>(var_count));
  }
  row->insert(row->end(), mask.begin(), mask.end());
  if (row->size() > kMaxRowSize) {
    return Fail(error, "表“" + def->info.name + "”的一行太大，一页放不下");
  }
  return true;
}

// Returns a table's cached index for reference checks. It returns null when the index number is
// out of range, the table is refused for appends, or reading fails. The cache is reread when
// missing or when its count differs from the table's.
const Engine::CachedIndex* Engine::KeptIndex(const TableDef& def, std::size_t real_index) const {
  if (real_index >= def.real_indexes.size() || !CheckForAppend(def).refusal.empty()) return nullptr;
  auto kept = index_cache_.find(def.page);
  if (kept == index_cache_.end() || kept->second.size() != def.real_indexes.size()) {
    std::vector<CachedIndex> read(def.real_indexes.size());
    std::string error;
    for (std::size_t i = 0; i < def.real_indexes.size(); ++i) {
      std::vector<IndexEntry> entries;
      std::vector<std::uint32_t> pages;
      IndexLayout layout;
      if (!ReadIndexEntries(def, def.real_indexes[i], &entries, &pages, &error, &layout))
        return nullptr;
      read[i] = CacheIndex(std::move(entries), std::move(pages), std::move(layout));
    }
    kept = index_cache_.insert_or_assign(def.page, std::move(read)).first;
  }
  return &kept->second[real_index];
}

bool Engine::CheckReferences(const TableDef& def, const RowView& values, std::size_t row_number,
                             std::size_t row_total, std::vector<Reference>* references,
                             std::string* error) const {
  RowView parent_row;
  // A row passes a reference when any referencing column is null, or when the referenced index
  // holds the key. Without an index table, it passes when the match key is in ref.keys. ref.keys
  // persist across calls, and a self-reference adds each row's own key, so the row itself and
  // earlier rows of the batch count.
  for (Reference& ref : *references) {
    std::string key;
    bool complete = true;
    for (std::size_t k : ref.columns) {
      complete = complete && values[k] != nullptr && !values[k]->IsNull();
    }
    if (complete && ref.index_table != nullptr) {
      // Looked up in the referenced table's index.
      const CachedIndex* index = KeptIndex(*ref.index_table, ref.real_index);
      if (index == nullptr) {
        return Fail(error, "无法读取表“" + ref.referenced_table + "”的索引“" +
                               RealIndexName(*ref.index_table, ref.real_index) +
                               "”，无法检查关系“" + ref.name + "”");
      }
      // Only the referenced columns are set, at their positions, so IndexKey builds the key the
      // parent's own index uses.
      parent_row.assign(ref.index_table->info.columns.size(), nullptr);
      for (std::size_t i = 0; i < ref.columns.size(); ++i)
        parent_row[ref.referenced_positions[i]] = values[ref.columns[i]];
      std::string why;
      if (IndexKey(*ref.index_table, ref.index_table->real_indexes[ref.real_index], parent_row,
                   &key, &why) &&
          index->HasKey(key)) {
        continue;
      }
      // key is reused for the match-key form below.
      key.clear();
    }
    // complete is recomputed with the match keys. AppendMatchKey fails only on a null, so an
    // integer 5 matches a double 5.0.
    for (std::size_t k : ref.columns) {
      complete =
          complete && values[k] != nullptr && AppendMatchKey(def.info.columns[k], *values[k], &key);
    }
    // A row refers to itself: its own key counts (a key of the table is never null).
    if (ref.self) {
      std::string own;
      bool whole = true;
      for (const std::string& name : ref.referenced_columns) {
        std::size_t k = 0;
        while (k < def.info.columns.size() && def.info.columns[k].name != name) ++k;
        whole = whole && k < def.info.columns.size() && values[k] != nullptr &&
                AppendMatchKey(def.info.columns[k], *values[k], &own);
      }
      if (whole) ref.keys.insert(own);
    }
    if (!complete) continue;  // a null refers to nothing
    if (ref.index_table == nullptr && ref.keys.count(key) != 0) continue;
    // The refusal names each referencing column with its value, and the referenced columns.
    std::string names, shown;
    for (std::size_t i = 0; i < ref.columns.size(); ++i) {
      const std::size_t k = ref.columns[i];
      names += (i > 0 ? "、“" : "“") + def.info.columns[k].name + "”";
      shown += (i > 0 ? "、" : "") + values[k]->ToText();
    }
    std::string referenced;
    for (std::size_t i = 0; i < ref.referenced_columns.size(); ++i)
      referenced += (i > 0 ? "、“" : "“") + ref.referenced_columns[i] + "”";
    return Fail(error, "无法向表“" + def.info.name + "”添加行：第 " + std::to_string(row_number) +
                           " 行（共 " + std::to_string(row_total) + " 行）的 " + names + " 为 " +
                           shown + "，表“" + ref.referenced_table + "”的 " + referenced +
                           " 中没有这个值（实施参照完整性的关系“" + ref.name + "”）");
  }
  return true;
}

bool Engine::AppendRows(TableDef* def, const std::vector<MdbRow>& rows,
                        std::vector<std::int64_t>* auto_numbers, std::string* error,
                        std::vector<Reference>* references) {
  // Refusals, then index entries, then per row: AutoNumbers, encoding, key values, required
  // checks, references, storing and index entries. After the rows, each index is checked and
  // updated. Last come the size limit, the counts in the definition and the free-page map.
  std::string refusal = AppendRefusal(*def);
  if (refusal.empty()) refusal = CheckForAppend(*def).refusal;
  if (!refusal.empty()) return Fail(error, "无法向表“" + def->info.name + "”添加行：" + refusal);
  if (rows.empty()) return true;
  // Pages from here on are the ones this call appends, handed to UpdateGlobalMap at the end.
  const std::uint32_t first_new_page = PageCount();

  // Old index entries first (checked against the rows when the table was first appended to,
  // read again after an append failed): a damaged tree stops the append before anything
  // changes.
  auto cached = index_cache_.find(def->page);
  if (cached == index_cache_.end() || cached->second.size() != def->real_indexes.size()) {
    std::vector<CachedIndex> read(def->real_indexes.size());
    for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
      std::vector<IndexEntry> entries;
      std::vector<std::uint32_t> pages;
      IndexLayout layout;
      if (!ReadIndexEntries(*def, def->real_indexes[i], &entries, &pages, error, &layout))
        return false;
      read[i] = CacheIndex(std::move(entries), std::move(pages), std::move(layout));
    }
    cached = index_cache_.insert_or_assign(def->page, std::move(read)).first;
  }
  std::vector<CachedIndex>& indexes = cached->second;
  // The page rows are appended to: the last page the table owns, when it has room.
  if (def->current_data_page == 0) {
    std::vector<std::uint32_t> owned;
    if (!ReadUsageMap(def->used_pages, &owned, error)) return false;
    MdbPage page;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
      if (!ReadPage(*it, &page, error)) return false;
      if (page[0] == kPageData && U32(&page[kDataOwner]) == def->page) {
        def->current_data_page = *it;
        break;
      }
    }
  }

  // The last AutoNumber given, or the highest in use when the definition lags behind it.
  std::uint32_t last_auto =
      std::max(def->next_auto_number, CheckForAppend(*def).highest_auto_number);
  std::vector<std::vector<IndexEntry>> new_entries(def->real_indexes.size());  // by index
  RowView values;
  // autos and canonical hold the values that values points to, one slot per column, reused for
  // each row.
  std::vector<MdbValue> autos(def->info.columns.size());
  std::vector<MdbValue> canonical(def->info.columns.size());
  std::vector<std::size_t> key_columns;
  // key_columns lists each column used by any real index, once.
  for (std::size_t k = 0; k < def->info.columns.size(); ++k) {
    for (const auto& ri : def->real_indexes) {
      for (const auto& [number, ascending] : ri.columns) {
        if (number == def->info.columns[k].number &&
            std::find(key_columns.begin(), key_columns.end(), k) == key_columns.end()) {
          key_columns.push_back(k);
        }
      }
    }
  }
  // Columns that refer to another table are compared as stored too.
  if (references != nullptr) {
    for (const Reference& ref : *references) {
      for (std::size_t k : ref.columns) {
        if (std::find(key_columns.begin(), key_columns.end(), k) == key_columns.end())
          key_columns.push_back(k);
      }
    }
  }
  // Columns that need a value: those the file marks Required, and every column of a primary
  // key or of an index that needs values (named in the reason).
  const std::size_t column_count = def->info.columns.size();
  std::vector<bool> needed(column_count, false);
  std::vector<std::string> needed_by(column_count);
  for (std::size_t k = 0; k < column_count; ++k) {
    const MdbColumn& col = def->info.columns[k];
    // AutoNumber columns are exempt because a value is always generated for them.
    needed[k] = col.required && !col.IsAutoNumber();
  }
  for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
    const RealIndex& ri = def->real_indexes[i];
    // Flag 0x08, or a primary logical index (type 0x01) on it, makes every non-AutoNumber column
    // of the index needed. When several indexes apply, the last one is named.
    bool required = (ri.flags & 0x08) != 0;
    bool primary = false;
    for (const auto& li : def->logical_indexes) {
      if (li.real_index == i && li.type == 0x01) required = primary = true;
    }
    if (!required) continue;
    for (const auto& [number, ascending] : ri.columns) {
      for (std::size_t k = 0; k < column_count; ++k) {
        if (def->info.columns[k].number != number || def->info.columns[k].IsAutoNumber()) continue;
        needed[k] = true;
        needed_by[k] =
            std::string(primary ? "主键" : "索引") + "“" + RealIndexName(*def, i) + "”的列";
      }
    }
  }
  auto row_refusal = [&](std::size_t row_number, const std::string& why) {
    return Fail(error, "无法向表“" + def->info.name + "”添加行：第 " + std::to_string(row_number) +
                           " 行（共 " + std::to_string(rows.size()) + " 行）" + why);
  };
  std::vector<std::uint8_t> bytes;
  std::size_t row_number = 0;
  for (const MdbRow& given : rows) {
    ++row_number;
    // More values than columns is refused. Fewer values leave the remaining columns null.
    if (given.size() > def->info.columns.size()) {
      return Fail(error, "一行给了 " + std::to_string(given.size()) + " 个值，而表“" +
                             def->info.name + "”只有 " + std::to_string(def->info.columns.size()) +
                             " 列");
    }
    values.assign(def->info.columns.size(), nullptr);
    for (std::size_t k = 0; k < def->info.columns.size(); ++k) {
      const MdbColumn& col = def->info.columns[k];
      if (k < given.size()) values[k] = &given[k];
      // Any value given for an AutoNumber column is replaced. Example: with last_auto 41, the rows
      // get 42, 43 and so on, stopping at INT32_MAX.
      if (col.IsAutoNumber()) {
        if (last_auto >= static_cast<std::uint32_t>(INT32_MAX))
          return Fail(error, "表“" + def->info.name + "”的自动编号已用尽");
        autos[k] = MdbValue::Integer(++last_auto);
        values[k] = &autos[k];
        if (auto_numbers != nullptr) auto_numbers->push_back(last_auto);
      }
    }
    // Encoding validates every value first, so a conversion error stops the row before the checks
    // below.
    if (!EncodeRow(def, values, &bytes, error)) return false;
    // Index keys come from the values as stored (a text given for a number column is
    // converted first).
    for (std::size_t k : key_columns) {
      // Only texts given for fixed-size key columns are converted. For example, "12" for a Long
      // column becomes the value decoded from its stored bytes, so index keys and reference
      // matches see the number 12.
      if (values[k] == nullptr || values[k]->IsNull() || values[k]->kind != MdbValue::Kind::kText ||
          !IsFixedSizeType(def->info.columns[k].type))
        continue;
      std::uint8_t stored[32] = {};
      if (!EncodeFixedValue(def->info.columns[k], *values[k], stored, error) ||
          !DecodeFixed(def->info.columns[k], stored, sizeof stored, &canonical[k], error)) {
        return false;
      }
      values[k] = &canonical[k];
    }
    for (std::size_t k = 0; k < column_count; ++k) {
      const MdbColumn& col = def->info.columns[k];
      const MdbValue* v = values[k];
      if (v == nullptr || v->IsNull()) {
        if (!needed[k]) continue;
        return row_refusal(row_number, "的“" + col.name + "”列没有值，而它不能为空（" +
                                           (needed_by[k].empty() ? "必填字段" : needed_by[k]) +
                                           "）");
      }
      // Nulls were handled above. An empty text is refused only in text or memo columns without
      // allow_zero_length.
      if (!col.allow_zero_length && (col.type == MdbType::kText || col.type == MdbType::kMemo) &&
          v->kind == MdbValue::Kind::kText && v->text.empty()) {
        return row_refusal(row_number, "的“" + col.name + "”列是空字符串，而该列不允许空字符串");
      }
    }
    if (references != nullptr &&
        !CheckReferences(*def, values, row_number, rows.size(), references, error)) {
      return false;
    }
    std::uint32_t pointer = 0;
    // The row is stored before its index entries are built, because each entry needs the row's
    // page and row number.
    if (!StoreRow(def, -1, {},
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  &pointer, error)) {
      return false;
    }
    for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
      if (!IndexListsRow(*def, def->real_indexes[i], values)) continue;
      IndexEntry e;
      if (!IndexKey(*def, def->real_indexes[i], values, &e.key, error)) return false;
      e.page = pointer >> 8;
      e.row = static_cast<std::uint8_t>(pointer & 0xFF);
      new_entries[i].push_back(std::move(e));
    }
  }

  for (std::size_t i = 0; i < def->real_indexes.size(); ++i) {
    const RealIndex& ri = def->real_indexes[i];
    std::vector<IndexEntry> added = std::move(new_entries[i]);
    // The duplicate test below compares each new entry only with the one before it, so it relies
    // on this order.
    if (!std::is_sorted(added.begin(), added.end())) std::sort(added.begin(), added.end());
    // Uniqueness and the need for values come from flags 0x01 and 0x08, or from a primary logical
    // index.
    bool unique = (ri.flags & 0x01) != 0;
    bool required = (ri.flags & 0x08) != 0;
    std::string name;
    for (const auto& li : def->logical_indexes) {
      if (li.real_index == i) {
        name = li.name;
        unique = unique || li.type == 0x01;
        required = required || li.type == 0x01;
      }
    }
    CachedIndex& index = indexes[i];
    const std::uint8_t null_flag_asc = 0x00, null_flag_desc = 0xFF;
    auto has_null = [&](const std::string& key) {
      // Each column's key starts with its flag; a null column is the flag alone.
      return !key.empty() && (static_cast<std::uint8_t>(key[0]) == null_flag_asc ||
                              static_cast<std::uint8_t>(key[0]) == null_flag_desc);
    };
    for (std::size_t k = 0; k < added.size(); ++k) {
      const IndexEntry& e = added[k];
      if (required && has_null(e.key)) {
        return Fail(error, "表“" + def->info.name + "”的索引“" + name + "”需要值");
      }
      // A key starting with a null flag is never counted as a duplicate.
      if (!unique || has_null(e.key)) continue;
      if (index.HasKey(e.key) || (k > 0 && added[k - 1].key == e.key)) {
        return Fail(error, "表“" + def->info.name + "”的唯一索引“" + name + "”中会出现重复的值");
      }
    }
    if (!InsertIndexEntries(def, i, std::move(added), &index, error)) return false;
  }

  // Access opens no file past 2 GB.
  constexpr std::uint32_t kMaxPages = (2u << 30) / kMdbPageSize;
  // Checked once all pages, including index pages, have been appended. kMaxPages is 2^31 bytes
  // divided by the page size.
  if (PageCount() > kMaxPages) {
    return Fail(error, "写入这些行后数据库将超过 2 GB，Access 打不开");
  }
  // For a tolerated row-count disagreement, the counted rows replace the stored count once, before
  // this call's rows are added.
  if (CheckForAppend(*def).recount && !def->recounted) {
    def->row_count = static_cast<std::uint32_t>(CheckForAppend(*def).rows);
    def->recounted = true;
  }
  def->row_count += static_cast<std::uint32_t>(rows.size());
  // The last number given is stored, so the next call starts one past it.
  def->next_auto_number = last_auto;
  std::uint8_t buf[4];
  Put32(buf, def->row_count);
  // The row count and the AutoNumber are written into the definition pages at their fixed offsets.
  if (!WriteDefinitionBytes(*def, kDefRowCount, buf, 4, error)) return false;
  Put32(buf, def->next_auto_number);
  if (!WriteDefinitionBytes(*def, kDefAutoNumber, buf, 4, error)) return false;
  // Last, the free-page map is updated for every page appended since first_new_page.
  return UpdateGlobalMap(first_new_page, error);
}

}  // namespace brenvo::jet

// Index trees: reading their entries, encoding keys, and putting new entries into a tree
// after an append.
//
// An index page holds entries from offset 0x1E0 on; a bitmask marks where each entry ends,
// and every entry after the first leaves out the bytes it shares with the first (the page's
// prefix length). Leaf entries are key + row pointer (page in 3 bytes and row, big-endian);
// node entries add the child page (4 bytes, big-endian), under the last key of that child.
// A node lists its children but the last, which it names in its tail field (a node of one
// child lists it). Leaves are linked to their neighbours from the first to the last, node
// pages only to those under the same parent.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"

namespace brenvo::jet {
namespace {

constexpr std::size_t kEntrySpace = kMdbPageSize - kIndexEntries;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

void AppendBigEndian(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Entries of one index page, each whole again.
bool PageEntries(const MdbPage& page, std::vector<std::string>* entries, std::string* error) {
  entries->clear();
  const std::size_t prefix = U16(&page[kIndexPrefixLength]);
  std::size_t start = 0;
  std::string first;
  for (std::size_t bit = 0; bit < (kIndexEntries - kIndexBitmask) * 8; ++bit) {
    if (!((page[kIndexBitmask + bit / 8] >> (bit % 8)) & 1)) continue;
    if (bit > kEntrySpace || bit <= start) return Fail(error, "索引页已损坏");
    std::string raw(reinterpret_cast<const char*>(&page[kIndexEntries + start]), bit - start);
    if (entries->empty()) {
      first = raw;
      if (prefix > first.size()) return Fail(error, "索引页已损坏");
      entries->push_back(raw);
    } else {
      entries->push_back(first.substr(0, prefix) + raw);
    }
    start = bit;
  }
  return true;
}

}  // namespace

std::string RealIndexName(const TableDef& def, std::size_t real_index) {
  for (const auto& li : def.logical_indexes) {
    if (li.real_index == real_index) return li.name;
  }
  return "#" + std::to_string(real_index);
}

std::string IndexEntry::Bytes() const {
  std::string out = key;
  AppendBigEndian(out, page, 3);
  out.push_back(static_cast<char>(row));
  return out;
}

bool IndexEntry::operator<(const IndexEntry& o) const {
  // Keys byte by byte (a key that is the start of another comes first), then the row.
  const int c = key.compare(o.key);
  if (c != 0) return c < 0;
  return page != o.page ? page < o.page : row < o.row;
}

std::string Engine::IndexRefusal(const TableDef& def, const RealIndex& index) const {
  if (index.columns.empty()) return "它没有列";
  for (const auto& [number, ascending] : index.columns) {
    const MdbColumn* col = nullptr;
    for (const auto& c : def.info.columns) {
      if (c.number == number) col = &c;
    }
    if (col == nullptr) return "它引用了不存在的列";
    switch (col->type) {
      case MdbType::kInteger:
      case MdbType::kLong:
      case MdbType::kMoney:
      case MdbType::kSingle:
      case MdbType::kDouble:
      case MdbType::kDateTime:
        break;
      case MdbType::kText:
      case MdbType::kMemo:
        if (col->sort_order != kGeneralSortOrder) {
          return "它的键含文本列“" + col->name + "”，Access 按“" + SortOrderName(col->sort_order) +
                 "”排序次序排列它，只支持“常规”排序次序";
        }
        break;
      default:
        return "它的键含 " + MdbTypeName(col->type) + " 类型的列“" + col->name + "”，不支持这种键";
    }
  }
  return "";
}

bool Engine::IndexListsRow(const TableDef& def, const RealIndex& index, const RowView& row) {
  if ((index.flags & 0x02) == 0) return true;
  for (const auto& [number, ascending] : index.columns) {
    for (std::size_t k = 0; k < def.info.columns.size(); ++k) {
      if (def.info.columns[k].number == number && row[k] != nullptr && !row[k]->IsNull()) {
        return true;
      }
    }
  }
  return false;
}

bool Engine::IndexKey(const TableDef& def, const RealIndex& index, const RowView& row,
                      std::string* key, std::string* error) const {
  key->clear();
  for (const auto& [number, ascending] : index.columns) {
    std::size_t k = 0;
    while (k < def.info.columns.size() && def.info.columns[k].number != number) ++k;
    const MdbColumn& col = def.info.columns[k];
    static const MdbValue kNull;
    const MdbValue& v = row[k] != nullptr ? *row[k] : kNull;
    if (v.IsNull()) {
      key->push_back(static_cast<char>(ascending ? 0x00 : 0xFF));
      continue;
    }
    key->push_back(static_cast<char>(ascending ? 0x7F : 0x80));
    if (col.type == MdbType::kText || col.type == MdbType::kMemo) {
      // The text as stored: a text column keeps what fits.
      const std::size_t stored =
          col.type == MdbType::kText ? static_cast<std::size_t>(col.TextCapacity()) : 0;
      const std::size_t units = stored == 0 ? kMaxTextKeyUnits : std::min(stored, kMaxTextKeyUnits);
      const std::string text = EncodeUtf16Le(ValueText(v), units);
      std::string why;
      if (!AppendGeneralTextKey(text, ascending, key, &why)) {
        return Fail(error, "表“" + def.info.name + "”的列“" + col.name + "”：" + why);
      }
      continue;
    }
    std::string bytes;
    switch (col.type) {
      case MdbType::kInteger:
        AppendBigEndian(bytes, static_cast<std::uint16_t>(v.integer) ^ 0x8000u, 2);
        break;
      case MdbType::kLong:
        AppendBigEndian(bytes, static_cast<std::uint32_t>(v.integer) ^ 0x80000000u, 4);
        break;
      case MdbType::kMoney:
        AppendBigEndian(bytes, static_cast<std::uint64_t>(v.integer) ^ (1ull << 63), 8);
        break;
      case MdbType::kSingle: {
        float f = static_cast<float>(v.number);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        bits = (bits & 0x80000000u) ? ~bits : bits ^ 0x80000000u;
        AppendBigEndian(bytes, bits, 4);
        break;
      }
      default: {  // doubles and dates
        std::uint64_t bits;
        std::memcpy(&bits, &v.number, 8);
        bits = (bits >> 63) ? ~bits : bits ^ (1ull << 63);
        AppendBigEndian(bytes, bits, 8);
        break;
      }
    }
    if (!ascending) {
      for (char& c : bytes) c = static_cast<char>(~c);
    }
    *key += bytes;
  }
  return true;
}

bool Engine::SummarizeRows(const TableDef& def, RowSummary* summary, std::string* error,
                           bool whole_rows) const {
  const std::size_t columns = def.info.columns.size();
  summary->index_entries.assign(def.real_indexes.size(), {});
  summary->rows = 0;
  summary->highest_auto_number = 0;
  std::vector<bool> wanted(columns, false);
  std::vector<bool> keyed(def.real_indexes.size(), false);
  for (std::size_t i = 0; i < def.real_indexes.size(); ++i) {
    if (!IndexRefusal(def, def.real_indexes[i]).empty()) continue;
    keyed[i] = true;
    summary->index_entries[i].reserve(std::min<std::size_t>(def.row_count, 1u << 20));
    for (const auto& [number, ascending] : def.real_indexes[i].columns) {
      for (std::size_t k = 0; k < columns; ++k) {
        if (def.info.columns[k].number == number) wanted[k] = true;
      }
    }
  }
  std::vector<std::size_t> autos;
  for (std::size_t k = 0; k < columns; ++k) {
    const MdbColumn& col = def.info.columns[k];
    if (col.IsAutoNumber() && col.type == MdbType::kLong) {
      wanted[k] = true;
      autos.push_back(k);
    }
  }
  MdbRow values;
  RowView view;
  error->clear();
  const bool ok = ForEachStoredRow(
      def,
      [&](std::uint32_t page, int row, const std::uint8_t* bytes, std::size_t size) {
        if (!DecodeRow(def, bytes, size, &values, error, &wanted, whole_rows)) {
          *error = "第 " + std::to_string(summary->rows + 1) + " 行无法读取：" + *error;
          return false;
        }
        ++summary->rows;
        for (std::size_t k : autos) {
          const std::int64_t n = values[k].integer;
          if (!values[k].IsNull() && n > static_cast<std::int64_t>(summary->highest_auto_number)) {
            summary->highest_auto_number = static_cast<std::uint32_t>(n);
          }
        }
        view = ViewOf(values);
        for (std::size_t i = 0; i < keyed.size(); ++i) {
          if (!keyed[i] || !IndexListsRow(def, def.real_indexes[i], view)) continue;
          IndexEntry entry{{}, page, static_cast<std::uint8_t>(row)};
          if (!IndexKey(def, def.real_indexes[i], view, &entry.key, error)) return false;
          summary->index_entries[i].push_back(std::move(entry));
        }
        return true;
      },
      error);
  if (!ok || !error->empty()) return false;
  // Rows appended in key order (AutoNumbers) come out sorted already.
  for (auto& entries : summary->index_entries) {
    if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());
  }
  return true;
}

std::string Engine::IndexDifference(const std::vector<IndexEntry>& stored,
                                    const std::vector<IndexEntry>& expected) {
  if (stored.size() != expected.size()) {
    return "有 " + std::to_string(stored.size()) + " 个条目，而行有 " +
           std::to_string(expected.size()) + " 行";
  }
  for (std::size_t k = 0; k < stored.size(); ++k) {
    if (stored[k].key != expected[k].key || stored[k].page != expected[k].page ||
        stored[k].row != expected[k].row) {
      return "在第 " + std::to_string(k) + " 个条目处与行不符";
    }
  }
  return "";
}

bool Engine::ReadIndexEntries(const TableDef& def, const RealIndex& index,
                              std::vector<IndexEntry>* entries, std::vector<std::uint32_t>* pages,
                              std::string* error, IndexLayout* layout) const {
  entries->clear();
  pages->clear();
  std::set<std::uint32_t> seen;
  std::vector<std::string> raw;
  MdbPage page;
  // The pages met at each depth, and whether the tree is laid out as IndexLayout says.
  IndexLayout by_depth;
  bool regular = true;
  int leaf_depth = -1;
  // Depth-first, children in order, so the leaves come out in key order.
  std::function<bool(std::uint32_t, int)> walk = [&](std::uint32_t n, int depth) {
    if (depth > 16 || !seen.insert(n).second)
      return Fail(error, "表“" + def.info.name + "”的索引树成环（文件已损坏）");
    if (!ReadPage(n, &page, error)) return false;
    if ((page[0] != kPageIndexLeaf && page[0] != kPageIndexNode) ||
        U32(&page[kIndexOwner]) != def.page) {
      return Fail(error, "表“" + def.info.name + "”的索引指向不属于它的页'+D+'");
    }
    pages->push_back(n);
    const bool leaf = page[0] == kPageIndexLeaf;
    const std::uint32_t tail = U32(&page[kIndexTail]);
    std::vector<std::string> list;
    if (!PageEntries(page, &list, error)) return false;
    const auto d = static_cast<std::size_t>(depth);
    if (by_depth.size() <= d) by_depth.resize(d + 1);
    by_depth[d].push_back({n, list.size()});
    for (const std::string& e : list) {
      if (e.size() < (leaf ? 4u : 8u))
        return Fail(error, "表“" + def.info.name + "”的索引页已损坏");
      if (leaf) {
        IndexEntry entry;
        entry.key = e.substr(0, e.size() - 4);
        const auto* p = reinterpret_cast<const std::uint8_t*>(e.data() + e.size() - 4);
        entry.page = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        entry.row = p[3];
        entries->push_back(entry);
      }
    }
    if (leaf) {
      if (leaf_depth < 0) leaf_depth = depth;
      regular = regular && leaf_depth == depth && (!list.empty() || depth == 0);
      return true;
    }
    // A node lists its children but (when it has several) the last, its tail.
    const std::size_t at = by_depth[d].size() - 1;
    std::uint32_t last_child = 0;
    for (const std::string& e : list) {
      last_child = BigEndian32(reinterpret_cast<const std::uint8_t*>(e.data() + e.size() - 4));
      const std::size_t before = entries->size();
      if (!walk(last_child, depth + 1)) return false;
      // The entry names its child's last entry.
      regular = regular && entries->size() > before &&
                e.compare(0, e.size() - 4, entries->back().Bytes()) == 0;
    }
    if (tail != 0 && tail != last_child) {
      const std::size_t before = entries->size();
      if (!walk(tail, depth + 1)) return false;
      regular = regular && entries->size() > before;
      ++by_depth[d][at].count;
    }
    regular = regular && by_depth[d][at].count > 0;
    return true;
  };
  if (!walk(index.root, 0)) return false;
  for (std::size_t i = 1; i < entries->size(); ++i) {
    if ((*entries)[i] < (*entries)[i - 1]) {
      return Fail(error, "表“" + def.info.name + "”的索引顺序错乱（文件已损坏）");
    }
  }
  if (layout != nullptr) {
    layout->clear();
    if (regular) layout->assign(by_depth.rbegin(), by_depth.rend());
  }
  return true;
}

Engine::CachedIndex Engine::CacheIndex(std::vector<IndexEntry> entries,
                                       std::vector<std::uint32_t> pages, IndexLayout layout) {
  CachedIndex index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].key != entries[i - 1].key) ++index.distinct;
  }
  index.pages = std::move(pages);
  std::size_t counted = 0;
  for (const IndexTreePage& leaf : layout.empty() ? std::vector<IndexTreePage>{} : layout[0])
    counted += leaf.count;
  if (layout.empty() || counted != entries.size()) {
    index.leaves.push_back(std::move(entries));
    return index;
  }
  index.layout = std::move(layout);
  auto at = entries.begin();
  for (const IndexTreePage& leaf : index.layout[0]) {
    const auto end = at + static_cast<std::ptrdiff_t>(leaf.count);
    index.leaves.emplace_back(std::make_move_iterator(at), std::make_move_iterator(end));
    at = end;
  }
  return index;
}

bool Engine::CachedIndex::HasKey(const std::string& key) const {
  const IndexEntry probe{key, 0, 0};
  // The first leaf whose last entry is not before the key.
  const auto leaf = std::partition_point(
      leaves.begin(), leaves.end(),
      [&](const std::vector<IndexEntry>& l) { return !l.empty() && l.back() < probe; });
  if (leaf == leaves.end()) return false;
  const auto at = std::lower_bound(leaf->begin(), leaf->end(), probe);
  return at != leaf->end() && at->key == key;
}

namespace {

// Entries of index pages, their bytes one after another.
class EntryList {
 public:
  void Reserve(std::size_t entries, std::size_t bytes) {
    ends_.reserve(entries);
    bytes_.reserve(bytes);
  }
  // A leaf entry: the key, then the row (page in 3 bytes and row, big-endian).
  void Add(const IndexEntry& e) {
    bytes_ += e.key;
    AppendBigEndian(bytes_, e.page, 3);
    bytes_.push_back(static_cast<char>(e.row));
    ends_.push_back(bytes_.size());
  }
  // A node entry: the last entry under the child, then the child's page.
  void Add(const IndexEntry& last, std::uint32_t child) {
    Add(last);
    AppendBigEndian(bytes_, child, 4);
    ends_.back() = bytes_.size();
  }
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(start, ends_[i] - start);
  }
  // Entries [from, to) as a list of their own.
  EntryList Slice(std::size_t from, std::size_t to) const {
    EntryList out;
    const std::size_t start = from == 0 ? 0 : ends_[from - 1];
    const std::size_t end = to == 0 ? 0 : ends_[to - 1];
    out.bytes_.assign(bytes_, start, end - start);
    out.ends_.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) out.ends_.push_back(ends_[i] - start);
    return out;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// What entries list[from, to) take on a page: the first whole, the others without the bytes
// all of them share with it.
std::size_t SharedPrefix(const EntryList& list, std::size_t from, std::size_t to) {
  if (to - from < 2) return 0;
  std::size_t prefix = list[from].size();
  for (std::size_t e = from + 1; e < to && prefix > 0; ++e) {
    prefix = std::min(prefix, CommonPrefix(list[from], list[e]));
  }
  return prefix;
}

// Splits a list of entries into pages; returns where each page's entries start (one empty
// page for an empty list). With `fill` each page takes as many entries as fit, which suits
// the last page of a level, where appended keys go; otherwise the entries are spread over
// as many pages as filling would take, so that inserts in the middle find room.
std::vector<std::size_t> Pack(const EntryList& list, bool fill) {
  auto pack = [&](std::size_t target) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < list.size()) {
      starts.push_back(i);
      const std::string_view first = list[i];
      std::size_t prefix = first.size();
      std::size_t rest_length = 0, raw = first.size(), j = i + 1;
      for (; j < list.size(); ++j) {
        const std::string_view entry = list[j];
        const std::size_t p = std::min(prefix, CommonPrefix(first, entry));
        const std::size_t used = first.size() + rest_length + entry.size() - (j - i) * p;
        if (used > kEntrySpace || raw + entry.size() > target) break;
        prefix = p;
        rest_length += entry.size();
        raw += entry.size();
      }
      i = j;
    }
    if (starts.empty()) starts.push_back(0);
    return starts;
  };
  std::vector<std::size_t> starts = pack(SIZE_MAX);
  if (fill || starts.size() < 2) return starts;
  std::size_t total = 0;
  for (std::size_t i = 0; i < list.size(); ++i) total += list[i].size();
  const std::size_t pages = starts.size();
  for (std::size_t slack = 0; slack < 4; ++slack) {
    // Each page at most its share of the bytes (a little more on each try).
    std::vector<std::size_t> spread = pack(total / pages + 1 + slack * kEntrySpace / 16);
    if (spread.size() == pages) return spread;
  }
  return starts;
}

// A page of an index tree. A node page lists its children but the last, which it names as
// its tail; a node of one child lists it.
MdbPage BuildIndexPage(bool leaf, std::uint32_t owner, std::uint32_t prev, std::uint32_t next,
                       const EntryList& list) {
  MdbPage page(kMdbPageSize, 0);
  page[0] = leaf ? kPageIndexLeaf : kPageIndexNode;
  page[1] = 0x01;
  Put32(&page[kIndexOwner], owner);
  Put32(&page[kIndexPrev], prev);
  Put32(&page[kIndexNext], next);
  std::size_t to = list.size();
  if (!leaf && to > 1) {
    --to;
    const std::string_view tail = list[to];
    Put32(&page[kIndexTail],
          BigEndian32(reinterpret_cast<const std::uint8_t*>(tail.data() + tail.size() - 4)));
  }
  const std::size_t prefix = SharedPrefix(list, 0, to);
  Put16(&page[kIndexPrefixLength], static_cast<std::uint32_t>(prefix));
  std::size_t at = 0;
  for (std::size_t e = 0; e < to; ++e) {
    const std::string_view bytes = list[e];
    const std::size_t skip = e == 0 ? 0 : prefix;
    std::memcpy(&page[kIndexEntries + at], bytes.data() + skip, bytes.size() - skip);
    at += bytes.size() - skip;
    page[kIndexBitmask + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
  }
  Put16(&page[kIndexFreeSpace], static_cast<std::uint32_t>(kEntrySpace - at));
  return page;
}

// What to write of one level of a tree: by page, whether it is written whole, and its items.
struct LevelWrite {
  std::vector<bool> rebuilt;
  std::vector<EntryList> items;
};

// Writes a tree laid out as `layout`: the pages to rebuild whole (with `compare`, left alone
// when they hold what they held), and of the others only their links to their neighbours, where
// these changed. Leaves are linked from the first to the last, node pages only to those under the
// same parent.
bool WriteTreePages(PageFile& file, std::uint32_t owner, const IndexLayout& layout,
                    const std::vector<LevelWrite>& writes, bool compare, std::string* error) {
  for (std::size_t d = 0; d < layout.size(); ++d) {
    const std::vector<IndexTreePage>& level = layout[d];
    const LevelWrite& w = writes[d];
    std::vector<std::size_t> parent(level.size(), 0);
    if (d + 1 < layout.size()) {
      std::size_t j = 0;
      for (std::size_t q = 0; q < layout[d + 1].size(); ++q) {
        for (std::size_t c = 0; c < layout[d + 1][q].count && j < level.size(); ++c)
          parent[j++] = q;
      }
    }
    const bool leaf = d == 0;
    for (std::size_t j = 0; j < level.size(); ++j) {
      const std::uint32_t prev =
          j > 0 && (leaf || parent[j - 1] == parent[j]) ? level[j - 1].number : 0;
      const std::uint32_t next =
          j + 1 < level.size() && (leaf || parent[j + 1] == parent[j]) ? level[j + 1].number : 0;
      const MdbPage* current = nullptr;
      if (w.rebuilt[j]) {
        MdbPage page = BuildIndexPage(leaf, owner, prev, next, w.items[j]);
        if (compare) {
          if ((current = file.PeekPage(level[j].number, error)) == nullptr) return false;
          if (*current == page) continue;
        }
        file.WritePage(level[j].number, std::move(page));
        continue;
      }
      const bool moved = (j > 0 && w.rebuilt[j - 1]) ||
                         (j + 1 < level.size() && w.rebuilt[j + 1]) ||
                         (!leaf && d + 1 < layout.size() && writes[d + 1].rebuilt[parent[j]]);
      if (!moved) continue;
      if ((current = file.PeekPage(level[j].number, error)) == nullptr) return false;
      if (U32(&(*current)[kIndexPrev]) == prev && U32(&(*current)[kIndexNext]) == next) continue;
      MdbPage* page = file.PageForWrite(level[j].number, error);
      if (page == nullptr) return false;
      Put32(&(*page)[kIndexPrev], prev);
      Put32(&(*page)[kIndexNext], next);
    }
  }
  return true;
}

}  // namespace

// Records what an index now holds in the table definition: its root and its number of
// distinct keys.
bool Engine::FinishIndexWrite(TableDef* def, std::size_t real_index, const CachedIndex& index,
                              std::string* error) {
  RealIndex& ri = def->real_indexes[real_index];
  const std::uint32_t root = index.layout.back().front().number;
  std::uint8_t buf[4];
  if (root != ri.root) {
    Put32(buf, root);
    if (!WriteDefinitionBytes(*def, ri.definition_offset + 38, buf, 4, error)) return false;
    ri.root = root;
  }
  Put32(buf, static_cast<std::uint32_t>(index.distinct));
  return WriteDefinitionBytes(*def, kDefFirstIndexCounts + kRealIndexCountSize * real_index + 4,
                              buf, 4, error);
}

bool Engine::RebuildIndex(TableDef* def, std::size_t real_index, CachedIndex* index,
                          std::string* error) {
  RealIndex& ri = def->real_indexes[real_index];
  std::vector<IndexEntry> entries;
  for (auto& leaf : index->leaves) {
    if (entries.empty()) {
      entries = std::move(leaf);
    } else {
      entries.insert(entries.end(), std::make_move_iterator(leaf.begin()),
                     std::make_move_iterator(leaf.end()));
    }
  }
  index->leaves.clear();
  // The tree's pages are reused in order, then new ones added at the end of the file.
  std::vector<std::uint32_t> pool = index->pages;
  std::sort(pool.begin(), pool.end());
  std::size_t pooled = 0;
  std::vector<std::uint32_t> added_pages;
  auto take_page = [&]() {
    if (pooled < pool.size()) return pool[pooled++];
    std::uint32_t n = NewPage(MdbPage(kMdbPageSize, 0));
    added_pages.push_back(n);
    return n;
  };

  // Level by level, each page as full as it can be.
  IndexLayout layout;
  std::vector<LevelWrite> writes;
  EntryList list;
  list.Reserve(entries.size(), entries.size() * (entries.empty() ? 0 : entries[0].key.size() + 8));
  for (const IndexEntry& e : entries) list.Add(e);
  std::vector<const IndexEntry*> below_last;  // the last entry under each page below
  while (true) {
    const bool leaf = layout.empty();
    const std::vector<std::size_t> starts = Pack(list, true);
    std::vector<IndexTreePage> level;
    LevelWrite w;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : list.size();
      level.push_back({take_page(), to - starts[k]});
      w.rebuilt.push_back(true);
      w.items.push_back(list.Slice(starts[k], to));
      if (leaf) {
        index->leaves.emplace_back(entries.begin() + starts[k], entries.begin() + to);
      }
    }
    std::vector<const IndexEntry*> last(level.size(), nullptr);
    for (std::size_t k = 0; k < level.size(); ++k) {
      const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : list.size();
      if (leaf) {
        last[k] = index->leaves[k].empty() ? nullptr : &index->leaves[k].back();
      } else {
        last[k] = below_last[to - 1];
      }
    }
    const bool root = level.size() == 1;
    if (!root) {
      list = EntryList();
      for (std::size_t k = 0; k < level.size(); ++k) list.Add(*last[k], level[k].number);
    }
    layout.push_back(std::move(level));
    writes.push_back(std::move(w));
    below_last = std::move(last);
    if (root) break;
  }
  if (!WriteTreePages(file_, def->page, layout, writes, true, error)) return false;

  std::vector<std::uint32_t> unused(pool.begin() + static_cast<std::ptrdiff_t>(pooled), pool.end());
  if (!AddToUsageMap(ri.used_pages, added_pages, unused, error)) return false;
  index->pages.assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(pooled));
  index->pages.insert(index->pages.end(), added_pages.begin(), added_pages.end());
  index->layout = std::move(layout);
  index->distinct = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].key != entries[i - 1].key) ++index->distinct;
  }
  return FinishIndexWrite(def, real_index, *index, error);
}

bool Engine::InsertIndexEntries(TableDef* def, std::size_t real_index,
                                std::vector<IndexEntry> added, CachedIndex* index,
                                std::string* error) {
  if (added.empty()) return true;
  // Keys not in the index before.
  for (std::size_t k = 0; k < added.size(); ++k) {
    if (k > 0 && added[k].key == added[k - 1].key) continue;
    if (!index->HasKey(added[k].key)) ++index->distinct;
  }
  std::vector<std::vector<IndexEntry>>& leaves = index->leaves;
  if (leaves.empty()) leaves.emplace_back();
  IndexLayout& layout = index->layout;

  // Each new entry goes into the first leaf whose last entry comes after it, or the last
  // leaf; so a leaf's last entry changes only at the end of the index.
  const std::size_t leaf_count = leaves.size();
  std::vector<std::pair<std::size_t, std::size_t>> incoming(leaf_count, {0, 0});  // in `added`
  {
    std::size_t leaf = 0;
    for (std::size_t k = 0; k < added.size(); ++k) {
      while (leaf + 1 < leaf_count && leaves[leaf].back() < added[k]) ++leaf;
      if (incoming[leaf].second == 0) incoming[leaf].first = k;
      ++incoming[leaf].second;
    }
  }
  const bool grows = leaves.back().empty() || leaves.back().back() < added.back();
  for (std::size_t k = 0; k < leaf_count; ++k) {
    const auto [from, n] = incoming[k];
    if (n == 0) continue;
    std::vector<IndexEntry>& leaf = leaves[k];
    const auto first = added.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = first + static_cast<std::ptrdiff_t>(n);
    if (leaf.empty() || leaf.back() < *first) {
      leaf.insert(leaf.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    } else if (n <= 8) {
      for (auto e = first; e != last; ++e)
        leaf.insert(std::upper_bound(leaf.begin(), leaf.end(), *e), std::move(*e));
    } else {
      std::vector<IndexEntry> merged;
      merged.reserve(leaf.size() + n);
      std::merge(std::make_move_iterator(leaf.begin()), std::make_move_iterator(leaf.end()),
                 std::make_move_iterator(first), std::make_move_iterator(last),
                 std::back_inserter(merged));
      leaf = std::move(merged);
    }
  }
  if (layout.empty()) return RebuildIndex(def, real_index, index, error);

  std::vector<std::uint32_t> added_pages;
  auto new_page = [&]() {
    const std::uint32_t n = NewPage(MdbPage(kMdbPageSize, 0));
    added_pages.push_back(n);
    return n;
  };
  // Level by level from the leaves: which pages take new items, and which pages' last
  // entries change. A page that overflows is split: its first part keeps the page, the
  // others go on new pages right after it.
  std::vector<bool> changed(leaf_count), last_changed(leaf_count, false);
  for (std::size_t k = 0; k < leaf_count; ++k) {
    layout[0][k].count = leaves[k].size();
    changed[k] = incoming[k].second > 0;
  }
  last_changed.back() = grows;
  std::vector<LevelWrite> writes;
  std::vector<const IndexEntry*> below_last;  // the last entry under each page below
  for (std::size_t depth = 0; depth < layout.size(); ++depth) {
    const bool leaf = depth == 0;
    const std::size_t old_pages = layout[depth].size();
    std::vector<IndexTreePage> now;
    LevelWrite w;
    std::vector<std::size_t> pieces(old_pages, 1);
    std::vector<std::vector<IndexEntry>> now_leaves;
    std::vector<std::size_t> last_child;  // nodes: the child (below) that each page ends with
    std::size_t item = 0;
    for (std::size_t k = 0; k < old_pages; ++k) {
      const IndexTreePage page = layout[depth][k];
      const std::size_t from = item;
      item += page.count;
      if (!changed[k]) {
        now.push_back(page);
        w.rebuilt.push_back(false);
        w.items.emplace_back();
        if (leaf) now_leaves.push_back(std::move(leaves[k]));
        last_child.push_back(item - 1);
        continue;
      }
      EntryList list;
      list.Reserve(page.count, page.count * (leaf ? leaves[k][0].key.size() + 4 : 64));
      for (std::size_t i = from; i < item; ++i) {
        if (leaf) {
          list.Add(leaves[k][i - from]);
        } else {
          list.Add(*below_last[i], layout[depth - 1][i].number);
        }
      }
      const std::vector<std::size_t> starts = Pack(list, k + 1 == old_pages);
      pieces[k] = starts.size();
      for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : list.size();
        now.push_back({p == 0 ? page.number : new_page(), end - starts[p]});
        w.rebuilt.push_back(true);
        w.items.push_back(list.Slice(starts[p], end));
        if (leaf) {
          now_leaves.emplace_back(std::make_move_iterator(leaves[k].begin() + starts[p]),
                                  std::make_move_iterator(leaves[k].begin() + end));
        }
        last_child.push_back(from + end - 1);
      }
    }
    std::vector<const IndexEntry*> last(now.size());
    if (leaf) {
      leaves = std::move(now_leaves);
      for (std::size_t j = 0; j < now.size(); ++j) last[j] = &leaves[j].back();
    } else {
      for (std::size_t j = 0; j < now.size(); ++j) last[j] = below_last[last_child[j]];
    }
    // What the level above sees: children that split or whose last entry changed. A root
    // that split gets a new root above its parts.
    if (depth + 1 == layout.size() && now.size() > 1) layout.push_back({{new_page(), 1}});
    if (depth + 1 < layout.size()) {
      std::vector<IndexTreePage>& above = layout[depth + 1];
      std::vector<bool> above_changed(above.size(), false), above_last(above.size(), false);
      std::size_t child = 0;
      for (std::size_t q = 0; q < above.size(); ++q) {
        std::size_t count = 0;
        for (std::size_t c = 0; c < above[q].count; ++c, ++child) {
          count += pieces[child];
          above_changed[q] = above_changed[q] || pieces[child] > 1 || last_changed[child];
          above_last[q] = last_changed[child];
        }
        above[q].count = count;
      }
      changed = std::move(above_changed);
      last_changed = std::move(above_last);
    }
    layout[depth] = std::move(now);
    writes.push_back(std::move(w));
    below_last = std::move(last);
  }
  if (!WriteTreePages(file_, def->page, layout, writes, false, error)) return false;

  RealIndex& ri = def->real_indexes[real_index];
  if (!AddToUsageMap(ri.used_pages, added_pages, {}, error)) return false;
  index->pages.insert(index->pages.end(), added_pages.begin(), added_pages.end());
  return FinishIndexWrite(def, real_index, *index, error);
}

}  // namespace brenvo::jet

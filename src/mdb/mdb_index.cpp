// Index trees: reading their entries, encoding keys, and rewriting a tree after an append.
//
// An index page holds entries from offset 0x1E0 on; a bitmask marks where each entry ends,
// and every entry after the first leaves out the bytes it shares with the first (the page's
// prefix length). Leaf entries are key + row pointer (page in 3 bytes and row, big-endian);
// node entries add the child page (4 bytes, big-endian), under the last key of that child.

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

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

std::size_t CommonPrefix(const std::string& a, const std::string& b) {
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
    if (bit > kEntrySpace || bit <= start) return Fail(error, "an index page is damaged");
    std::string raw(reinterpret_cast<const char*>(&page[kIndexEntries + start]), bit - start);
    if (entries->empty()) {
      first = raw;
      if (prefix > first.size()) return Fail(error, "an index page is damaged");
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
  if (index.columns.empty()) return "it names no column";
  for (const auto& [number, ascending] : index.columns) {
    const MdbColumn* col = nullptr;
    for (const auto& c : def.info.columns) {
      if (c.number == number) col = &c;
    }
    if (col == nullptr) return "it refers to a missing column";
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
          return "its keys include the text column \"" + col->name + "\", which Access orders in the " +
                 SortOrderName(col->sort_order) +
                 " sort order; only the General sort order is supported";
        }
        break;
      default:
        return "its keys include column \"" + col->name + "\" of type " + MdbTypeName(col->type) +
               ", whose key form is not supported";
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
        return Fail(error, "column \"" + col.name + "\" of table \"" + def.info.name + "\": " + why);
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

bool Engine::SummarizeRows(const TableDef& def, RowSummary* summary, std::string* error) const {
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
        if (!DecodeRow(def, bytes, size, &values, error, &wanted)) return false;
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
    return "holds " + std::to_string(stored.size()) + " entries for " +
           std::to_string(expected.size()) + " rows";
  }
  for (std::size_t k = 0; k < stored.size(); ++k) {
    if (stored[k].key != expected[k].key || stored[k].page != expected[k].page ||
        stored[k].row != expected[k].row) {
      return "differs from its rows at entry " + std::to_string(k);
    }
  }
  return "";
}

bool Engine::ReadIndexEntries(const TableDef& def, const RealIndex& index,
                              std::vector<IndexEntry>* entries, std::vector<std::uint32_t>* pages,
                              std::string* error) const {
  entries->clear();
  pages->clear();
  std::set<std::uint32_t> seen;
  std::vector<std::string> raw;
  MdbPage page;
  // Depth-first, children in order, so the leaves come out in key order.
  std::function<bool(std::uint32_t, int)> walk = [&](std::uint32_t n, int depth) {
    if (depth > 16 || !seen.insert(n).second)
      return Fail(error, "an index tree of table \"" + def.info.name + "\" loops (damaged file)");
    if (!ReadPage(n, &page, error)) return false;
    if ((page[0] != kPageIndexLeaf && page[0] != kPageIndexNode) ||
        U32(&page[kIndexOwner]) != def.page) {
      return Fail(error, "an index of table \"" + def.info.name +
                             "\" points to a page that is not its own (damaged file)");
    }
    pages->push_back(n);
    const bool leaf = page[0] == kPageIndexLeaf;
    const std::uint32_t tail = U32(&page[kIndexTail]);
    std::vector<std::string> list;
    if (!PageEntries(page, &list, error)) return false;
    for (const std::string& e : list) {
      if (e.size() < (leaf ? 4u : 8u))
        return Fail(error, "an index page of table \"" + def.info.name + "\" is damaged");
      if (leaf) {
        IndexEntry entry;
        entry.key = e.substr(0, e.size() - 4);
        const auto* p = reinterpret_cast<const std::uint8_t*>(e.data() + e.size() - 4);
        entry.page = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        entry.row = p[3];
        entries->push_back(entry);
      }
    }
    if (!leaf) {
      std::uint32_t last_child = 0;
      for (const std::string& e : list) {
        last_child = BigEndian32(reinterpret_cast<const std::uint8_t*>(e.data() + e.size() - 4));
        if (!walk(last_child, depth + 1)) return false;
      }
      if (tail != 0 && tail != last_child && !walk(tail, depth + 1)) return false;
    }
    return true;
  };
  if (!walk(index.root, 0)) return false;
  for (std::size_t i = 1; i < entries->size(); ++i) {
    if ((*entries)[i] < (*entries)[i - 1]) {
      return Fail(error,
                  "an index of table \"" + def.info.name + "\" is out of order (damaged file)");
    }
  }
  return true;
}

namespace {

// Greedy packing: as many entries per page as fit once the shared prefix is left out.
// Returns where each page's entries start.
std::vector<std::size_t> Pack(const std::vector<std::string>& list) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < list.size()) {
    starts.push_back(i);
    const std::string& first = list[i];
    std::size_t prefix = first.size();
    std::size_t rest_length = 0, j = i + 1;
    for (; j < list.size(); ++j) {
      const std::size_t p = std::min(prefix, CommonPrefix(first, list[j]));
      const std::size_t used = first.size() + rest_length + list[j].size() - (j - i) * p;
      if (used > kEntrySpace) break;
      prefix = p;
      rest_length += list[j].size();
    }
    i = j;
  }
  return starts;
}

MdbPage BuildIndexPage(bool leaf, std::uint32_t owner, std::uint32_t prev, std::uint32_t next,
                       const std::vector<std::string>& list, std::size_t from, std::size_t to) {
  MdbPage page(kMdbPageSize, 0);
  page[0] = leaf ? kPageIndexLeaf : kPageIndexNode;
  page[1] = 0x01;
  Put32(&page[kIndexOwner], owner);
  Put32(&page[kIndexPrev], prev);
  Put32(&page[kIndexNext], next);
  std::size_t prefix = 0;
  if (to - from > 1) prefix = CommonPrefix(list[from], list[to - 1]);
  Put16(&page[kIndexPrefixLength], static_cast<std::uint32_t>(prefix));
  std::size_t at = 0;
  for (std::size_t e = from; e < to; ++e) {
    const std::string& bytes = list[e];
    const std::size_t skip = e == from ? 0 : prefix;
    std::memcpy(&page[kIndexEntries + at], bytes.data() + skip, bytes.size() - skip);
    at += bytes.size() - skip;
    page[kIndexBitmask + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
  }
  Put16(&page[kIndexFreeSpace], static_cast<std::uint32_t>(kEntrySpace - at));
  return page;
}

}  // namespace

bool Engine::WriteIndex(TableDef* def, std::size_t real_index, std::size_t first_changed,
                        CachedIndex* index, std::string* error) {
  RealIndex& ri = def->real_indexes[real_index];
  const std::vector<IndexEntry>& entries = index->entries;

  // Leaves before the one the first new entry falls into stay as they are, when we know
  // how the tree was laid out; otherwise every page is rewritten.
  std::size_t keep = 0;
  if (!index->leaf_first.empty()) {
    const auto it =
        std::upper_bound(index->leaf_first.begin(), index->leaf_first.end(), first_changed);
    keep = it == index->leaf_first.begin()
               ? 0
               : static_cast<std::size_t>(it - index->leaf_first.begin()) - 1;
  }
  std::vector<std::size_t> leaf_first(
      index->leaf_first.begin(), index->leaf_first.begin() + static_cast<std::ptrdiff_t>(keep));
  std::vector<std::uint32_t> leaf_pages(
      index->leaf_pages.begin(), index->leaf_pages.begin() + static_cast<std::ptrdiff_t>(keep));
  // Pages to reuse: the rewritten leaves' first, in order, then the rest of the tree.
  std::vector<std::uint32_t> pool(index->leaf_pages.begin() + static_cast<std::ptrdiff_t>(keep),
                                  index->leaf_pages.end());
  {
    std::unordered_set<std::uint32_t> taken(index->leaf_pages.begin(), index->leaf_pages.end());
    std::vector<std::uint32_t> rest;
    for (std::uint32_t p : index->pages) {
      if (taken.count(p) == 0) rest.push_back(p);
    }
    std::sort(rest.begin(), rest.end());
    pool.insert(pool.end(), rest.begin(), rest.end());
  }
  std::size_t pooled = 0;
  std::vector<std::uint32_t> added_pages;
  auto take_page = [&]() {
    if (pooled < pool.size()) return pool[pooled++];
    std::uint32_t n = NewPage(MdbPage(kMdbPageSize, 0));
    added_pages.push_back(n);
    return n;
  };
  auto write = [&](std::uint32_t n, const MdbPage& page) {
    const MdbPage* current = file_.PeekPage(n, error);
    if (current == nullptr) return false;
    if (*current != page) file_.WritePage(n, page);
    return true;
  };

  // Leaves from the first rewritten one on.
  const std::size_t start = keep < index->leaf_first.size() ? index->leaf_first[keep] : 0;
  std::vector<std::string> tail;
  tail.reserve(entries.size() - start);
  for (std::size_t e = start; e < entries.size(); ++e) tail.push_back(entries[e].Bytes());
  const std::vector<std::size_t> starts = Pack(tail);
  const std::size_t new_leaves = std::max<std::size_t>(starts.size(), 1);
  for (std::size_t k = 0; k < new_leaves; ++k) {
    leaf_first.push_back(start + (starts.empty() ? 0 : starts[k]));
    leaf_pages.push_back(take_page());
  }
  for (std::size_t k = 0; k < new_leaves; ++k) {
    const std::size_t j = keep + k;
    const std::size_t from = starts.empty() ? 0 : starts[k];
    const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : tail.size();
    const MdbPage page =
        BuildIndexPage(true, def->page, j > 0 ? leaf_pages[j - 1] : 0,
                       j + 1 < leaf_pages.size() ? leaf_pages[j + 1] : 0, tail, from, to);
    if (!write(leaf_pages[j], page)) return false;
  }

  // Nodes above the leaves, each entry the last one of a child and the child's page.
  std::vector<std::uint32_t> level_pages = leaf_pages;
  std::vector<std::string> level;
  for (std::size_t j = 0; j < leaf_pages.size(); ++j) {
    const std::size_t end = j + 1 < leaf_first.size() ? leaf_first[j + 1] : entries.size();
    if (end == 0) break;  // the one leaf of an empty index
    std::string e = entries[end - 1].Bytes();
    AppendBigEndian(e, leaf_pages[j], 4);
    level.push_back(std::move(e));
  }
  while (level_pages.size() > 1) {
    const std::vector<std::size_t> node_starts = Pack(level);
    std::vector<std::uint32_t> pages;
    for (std::size_t k = 0; k < node_starts.size(); ++k) pages.push_back(take_page());
    std::vector<std::string> parents;
    for (std::size_t k = 0; k < node_starts.size(); ++k) {
      const std::size_t from = node_starts[k];
      const std::size_t to = k + 1 < node_starts.size() ? node_starts[k + 1] : level.size();
      const MdbPage page = BuildIndexPage(false, def->page, k > 0 ? pages[k - 1] : 0,
                                          k + 1 < pages.size() ? pages[k + 1] : 0, level, from, to);
      if (!write(pages[k], page)) return false;
      std::string e = level[to - 1];
      e.resize(e.size() - 4);
      AppendBigEndian(e, pages[k], 4);
      parents.push_back(std::move(e));
    }
    level = std::move(parents);
    level_pages = std::move(pages);
  }
  const std::uint32_t root = level_pages.front();

  std::vector<std::uint32_t> unused(pool.begin() + static_cast<std::ptrdiff_t>(pooled), pool.end());
  if (!AddToUsageMap(ri.used_pages, added_pages, unused, error)) return false;
  index->pages.assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(pooled));
  index->pages.insert(index->pages.end(), leaf_pages.begin(),
                      leaf_pages.begin() + static_cast<std::ptrdiff_t>(keep));
  index->pages.insert(index->pages.end(), added_pages.begin(), added_pages.end());
  index->leaf_first = std::move(leaf_first);
  index->leaf_pages = std::move(leaf_pages);

  if (root != ri.root) {
    std::uint8_t buf[4];
    Put32(buf, root);
    if (!WriteDefinitionBytes(*def, ri.definition_offset + 38, buf, 4, error)) return false;
    ri.root = root;
  }
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].key != entries[i - 1].key) ++distinct;
  }
  std::uint8_t buf[4];
  Put32(buf, static_cast<std::uint32_t>(distinct));
  return WriteDefinitionBytes(*def, kDefFirstIndexCounts + kRealIndexCountSize * real_index + 4,
                              buf, 4, error);
}

}  // namespace brenvo::jet

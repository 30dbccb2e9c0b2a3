// Index trees: reading their entries, encoding keys, and rewriting a tree after an append.
//
// An index page holds entries from offset 0x1E0 on; a bitmask marks where each entry ends,
// and every entry after the first leaves out the bytes it shares with the first (the page's
// prefix length). Leaf entries are key + row pointer (page in 3 bytes and row, big-endian);
// node entries add the child page (4 bytes, big-endian), under the last key of that child.

#include <algorithm>
#include <cstring>
#include <set>

#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"

namespace brenvo::jet {
namespace {

constexpr std::size_t kEntrySpace = kMdbPageSize - kIndexEntries;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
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

std::string IndexEntry::Bytes() const {
  std::string out = key;
  AppendBigEndian(out, page, 3);
  out.push_back(static_cast<char>(row));
  return out;
}

bool IndexEntry::operator<(const IndexEntry& o) const {
  if (key.size() == o.key.size()) {
    // Same as comparing the whole entries: the pointer is big-endian.
    const int c = key.compare(o.key);
    if (c != 0) return c < 0;
    return page != o.page ? page < o.page : row < o.row;
  }
  return Bytes() < o.Bytes();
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
      case MdbType::kInteger: case MdbType::kLong: case MdbType::kMoney:
      case MdbType::kSingle: case MdbType::kDouble: case MdbType::kDateTime:
        break;
      case MdbType::kText: case MdbType::kMemo:
        return "its keys include the text column \"" + col->name +
               "\", which Access orders by a collation that is not supported";
      default:
        return "its keys include column \"" + col->name + "\" of type " + MdbTypeName(col->type) +
               ", whose key form is not supported";
    }
  }
  return "";
}

std::string Engine::IndexKey(const TableDef& def, const RealIndex& index, const RowView& row) const {
  std::string key;
  for (const auto& [number, ascending] : index.columns) {
    std::size_t k = 0;
    while (k < def.info.columns.size() && def.info.columns[k].number != number) ++k;
    const MdbColumn& col = def.info.columns[k];
    static const MdbValue kNull;
    const MdbValue& v = row[k] != nullptr ? *row[k] : kNull;
    if (v.IsNull()) {
      key.push_back(static_cast<char>(ascending ? 0x00 : 0xFF));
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
    key.push_back(static_cast<char>(ascending ? 0x7F : 0x80));
    key += bytes;
  }
  return key;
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
    if (depth > 16 || !seen.insert(n).second) return Fail(error, "an index tree of table \"" + def.info.name + "\" loops (damaged file)");
    if (!ReadPage(n, &page, error)) return false;
    if ((page[0] != kPageIndexLeaf && page[0] != kPageIndexNode) || U32(&page[kIndexOwner]) != def.page) {
      return Fail(error, "an index of table \"" + def.info.name + "\" points to a page that is not its own (damaged file)");
    }
    pages->push_back(n);
    const bool leaf = page[0] == kPageIndexLeaf;
    const std::uint32_t tail = U32(&page[kIndexTail]);
    std::vector<std::string> list;
    if (!PageEntries(page, &list, error)) return false;
    for (const std::string& e : list) {
      if (e.size() < (leaf ? 4u : 8u)) return Fail(error, "an index page of table \"" + def.info.name + "\" is damaged");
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
      return Fail(error, "an index of table \"" + def.info.name + "\" is out of order (damaged file)");
    }
  }
  return true;
}

bool Engine::WriteIndex(TableDef* def, std::size_t real_index, const std::vector<IndexEntry>& entries,
                        std::vector<std::uint32_t>* pages_io, std::string* error) {
  RealIndex& index = def->real_indexes[real_index];
  std::vector<std::uint32_t> reuse(pages_io->begin(), pages_io->end());
  std::sort(reuse.begin(), reuse.end());
  std::size_t reused = 0;
  std::vector<std::uint32_t> added_pages;
  auto take_page = [&]() {
    if (reused < reuse.size()) return reuse[reused++];
    std::uint32_t n = NewPage(MdbPage(kMdbPageSize, 0));
    added_pages.push_back(n);
    return n;
  };

  struct Built {
    std::uint32_t number = 0;
    std::vector<std::string> entries;
  };
  // Greedy packing: as many entries per page as fit once the shared prefix is left out.
  auto pack = [](const std::vector<std::string>& list) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t i = 0;
    while (i < list.size()) {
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
      ranges.push_back({i, j});
      i = j;
    }
    if (ranges.empty()) ranges.push_back({0, 0});
    return ranges;
  };

  std::vector<std::string> level_entries;
  level_entries.reserve(entries.size());
  for (const auto& e : entries) level_entries.push_back(e.Bytes());
  bool leaf = true;
  std::vector<std::vector<Built>> levels;
  while (true) {
    std::vector<Built> pages;
    for (const auto& [from, to] : pack(level_entries)) {
      Built b;
      b.entries.assign(level_entries.begin() + static_cast<std::ptrdiff_t>(from),
                       level_entries.begin() + static_cast<std::ptrdiff_t>(to));
      b.number = take_page();
      pages.push_back(std::move(b));
    }
    levels.push_back(std::move(pages));
    if (levels.back().size() == 1) break;
    // The next level lists each page under its last entry.
    std::vector<std::string> parents;
    for (const Built& b : levels.back()) {
      std::string e = b.entries.back();
      if (!leaf) e.resize(e.size() - 4);
      AppendBigEndian(e, b.number, 4);
      parents.push_back(std::move(e));
    }
    level_entries = std::move(parents);
    leaf = false;
  }

  MdbPage page, current;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const auto& pages = levels[level];
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const Built& b = pages[k];
      page.assign(kMdbPageSize, 0);
      page[0] = level == 0 ? kPageIndexLeaf : kPageIndexNode;
      page[1] = 0x01;
      Put32(&page[kIndexOwner], def->page);
      Put32(&page[kIndexPrev], k > 0 ? pages[k - 1].number : 0);
      Put32(&page[kIndexNext], k + 1 < pages.size() ? pages[k + 1].number : 0);
      std::size_t prefix = 0;
      if (b.entries.size() > 1) prefix = CommonPrefix(b.entries.front(), b.entries.back());
      Put16(&page[kIndexPrefixLength], static_cast<std::uint32_t>(prefix));
      std::size_t at = 0;
      for (std::size_t e = 0; e < b.entries.size(); ++e) {
        const std::string& bytes = b.entries[e];
        const std::size_t skip = e == 0 ? 0 : prefix;
        std::memcpy(&page[kIndexEntries + at], bytes.data() + skip, bytes.size() - skip);
        at += bytes.size() - skip;
        page[kIndexBitmask + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
      }
      Put16(&page[kIndexFreeSpace], static_cast<std::uint32_t>(kEntrySpace - at));
      if (!ReadPage(b.number, &current, error)) return false;
      if (current != page) file_.WritePage(b.number, page);
    }
  }
  std::vector<std::uint32_t> unused(reuse.begin() + static_cast<std::ptrdiff_t>(reused), reuse.end());
  if (!AddToUsageMap(index.used_pages, added_pages, unused, error)) return false;
  pages_io->assign(reuse.begin(), reuse.begin() + static_cast<std::ptrdiff_t>(reused));
  pages_io->insert(pages_io->end(), added_pages.begin(), added_pages.end());

  const std::uint32_t root = levels.back().front().number;
  if (root != index.root) {
    std::uint8_t buf[4];
    Put32(buf, root);
    if (!WriteDefinitionBytes(*def, index.definition_offset + 38, buf, 4, error)) return false;
    index.root = root;
  }
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].key != entries[i - 1].key) ++distinct;
  }
  std::uint8_t buf[4];
  Put32(buf, static_cast<std::uint32_t>(distinct));
  return WriteDefinitionBytes(*def, kDefFirstIndexCounts + kRealIndexCountSize * real_index + 4, buf, 4, error);
}

}  // namespace brenvo::jet

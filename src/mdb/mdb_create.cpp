// A new database from nothing: the header page, the file's free-page map, the system catalog
// and the built-in table with its primary-key index.

#include <chrono>
#include <cmath>
#include <cstring>

#include "mdb/mdb_create.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"

namespace brenvo::jet {
namespace {

// Jet scrambles part of the header with RC4 under a fixed key.
void Rc4(const std::uint8_t* key, std::size_t key_size, std::uint8_t* data, std::size_t size) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % key_size]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (std::size_t n = 0, i = 0, j = 0; n < size; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

constexpr std::uint32_t kDefinitionMagic = 0x0659;
constexpr std::uint32_t kRealIndexMagic = 0x0783;

}  // namespace

double NowAsJetDate() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  return 25569.0 + seconds / 86400.0;  // 1970-01-01 is day 25569
}

MdbPage BuildHeaderPage(double created) {
  MdbPage page(kMdbPageSize, 0);
  page[1] = 0x01;
  std::memcpy(&page[4], "Standard Jet DB", 15);
  Put32(&page[0x14], 1);  // Jet 4
  std::uint8_t* h = &page[0];
  for (int i = 0; i < 6; ++i) Put32(h + 0x18 + 4 * i, i == 0 ? 0x100 : i == 1 ? 0x101 : i);
  Put16(h + 0x3C, 0x04E4);  // code page of the header's own texts
  // No password: the password bytes hold only the mask Jet derives from the creation date.
  const std::uint32_t mask = static_cast<std::uint32_t>(std::floor(created));
  for (int i = 0; i < 40; i += 4) Put32(h + 0x42 + i, mask);
  Put32(h + 0x6A, 0x21AA);
  Put32(h + 0x6E, kGeneralSortOrder);
  std::uint64_t bits;
  std::memcpy(&bits, &created, 8);
  Put64(h + 0x72, bits);
  const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  Rc4(key, 4, h + 0x18, 128);
  Put32(h + 0x98, 0x0654);
  std::memcpy(h + 0x9C, "4.0", 3);
  h[0xE00] = 0x01;
  for (std::size_t i = 0xE01; i < kMdbPageSize; i += 2) h[i] = 0x01;
  return page;
}

MdbPage BuildDataPage(std::uint32_t owner, const std::vector<std::vector<std::uint8_t>>& rows) {
  MdbPage page(kMdbPageSize, 0);
  page[0] = kPageData;
  page[1] = 0x01;
  Put32(&page[kDataOwner], owner);
  std::size_t at = kMdbPageSize;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    at -= rows[r].size();
    std::memcpy(&page[at], rows[r].data(), rows[r].size());
    Put16(&page[kDataRowOffsets + 2 * r], static_cast<std::uint32_t>(at));
  }
  Put16(&page[kDataRowCount], static_cast<std::uint32_t>(rows.size()));
  Put16(&page[kDataFreeSpace], static_cast<std::uint32_t>(at - kDataRowOffsets - 2 * rows.size()));
  return page;
}

std::vector<std::uint8_t> EmptyUsageMap(std::uint32_t first_page, bool all_free) {
  std::vector<std::uint8_t> row(69, all_free ? 0xFF : 0x00);
  row[0] = 0x00;
  Put32(&row[1], first_page);
  return row;
}

MdbPage BuildEmptyLeaf(std::uint32_t owner) {
  MdbPage page(kMdbPageSize, 0);
  page[0] = kPageIndexLeaf;
  page[1] = 0x01;
  Put16(&page[kIndexFreeSpace], kMdbPageSize - kIndexEntries);
  Put32(&page[kIndexOwner], owner);
  return page;
}

MdbPage BuildDefinitionPage(const NewTable& t) {
  std::vector<std::uint8_t> b(kDefFirstIndexCounts, 0);
  b[0] = kPageTableDef;
  b[1] = 0x01;
  Put32(&b[12], kDefinitionMagic);
  b[kDefAutoNumberFlag] = 0x01;
  b[kDefTableType] = t.system ? 0x53 : 0x4E;
  int var_columns = 0;
  for (const auto& c : t.columns) var_columns += (c.flags & 0x01) ? 0 : 1;
  Put16(&b[kDefMaxColumns], static_cast<std::uint32_t>(t.columns.size()));
  Put16(&b[kDefVarColumns], static_cast<std::uint32_t>(var_columns));
  Put16(&b[kDefColumns], static_cast<std::uint32_t>(t.columns.size()));
  Put32(&b[kDefLogicalIndexes], static_cast<std::uint32_t>(t.indexes.size()));
  Put32(&b[kDefRealIndexes], static_cast<std::uint32_t>(t.indexes.size()));
  Put32(&b[kDefUsedPages], t.used_pages);
  Put32(&b[kDefFreePages], t.free_pages);
  for (std::size_t i = 0; i < t.indexes.size(); ++i) b.insert(b.end(), 12, 0);
  int fixed_offset = 0, var_index = 0;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const NewColumn& c = t.columns[i];
    std::uint8_t col[kColumnSize] = {};
    col[0] = static_cast<std::uint8_t>(c.type);
    Put32(col + 1, kDefinitionMagic);
    Put16(col + 5, static_cast<std::uint32_t>(i));
    const bool fixed = (c.flags & 0x01) != 0;
    Put16(col + 7, fixed ? 0 : static_cast<std::uint32_t>(var_index++));
    Put16(col + 9, static_cast<std::uint32_t>(i));
    Put16(col + 11, kGeneralSortOrder);
    col[15] = c.flags;
    col[16] = c.extra_flags;
    Put16(col + 21, fixed ? static_cast<std::uint32_t>(fixed_offset) : 0);
    Put16(col + 23, static_cast<std::uint32_t>(c.length));
    if (fixed && c.type != MdbType::kBoolean) fixed_offset += c.length;
    b.insert(b.end(), col, col + kColumnSize);
  }
  auto append_name = [&](const std::string& name) {
    const std::string utf16 = EncodeUtf16Le(name);
    Append16(b, static_cast<std::uint32_t>(utf16.size()));
    b.insert(b.end(), utf16.begin(), utf16.end());
  };
  for (const auto& c : t.columns) append_name(c.name);
  for (const auto& ix : t.indexes) {
    std::uint8_t r[kRealIndexSize] = {};
    Put32(r, kRealIndexMagic);
    for (int k = 0; k < 10; ++k) {
      const bool used = static_cast<std::size_t>(k) < ix.columns.size();
      Put16(r + 4 + 3 * k, used ? static_cast<std::uint32_t>(ix.columns[k]) : 0xFFFF);
      r[4 + 3 * k + 2] = used ? (ix.descending ? 0x02 : 0x01) : 0x00;
    }
    Put32(r + 34, ix.used_pages);
    Put32(r + 38, ix.root);
    r[46] = ix.flags;
    b.insert(b.end(), r, r + kRealIndexSize);
  }
  for (std::size_t i = 0; i < t.indexes.size(); ++i) {
    std::uint8_t l[kLogicalIndexSize] = {};
    Put32(l, kDefinitionMagic);
    Put32(l + 4, static_cast<std::uint32_t>(i));
    Put32(l + 8, static_cast<std::uint32_t>(i));
    Put32(l + 13, 0xFFFFFFFF);
    l[21] = 0x04;
    l[22] = 0x04;
    l[23] = t.indexes[i].primary_key ? 0x01 : 0x00;
    b.insert(b.end(), l, l + kLogicalIndexSize);
  }
  for (const auto& ix : t.indexes) append_name(ix.name);
  for (const auto& m : t.long_value_maps) {
    Append16(b, static_cast<std::uint32_t>(m.column_number));
    Append32(b, m.used_pages);
    Append32(b, m.free_pages);
  }
  Append16(b, 0xFFFF);
  Put32(&b[kDefLength], static_cast<std::uint32_t>(b.size()));
  Put16(&b[2], static_cast<std::uint32_t>(kMdbPageSize - b.size() - 8));
  MdbPage page(kMdbPageSize, 0);
  std::memcpy(page.data(), b.data(), std::min(b.size(), kMdbPageSize));
  return page;
}

std::string PropertyBlock(const std::vector<NewProperty>& properties) {
  std::vector<std::uint8_t> names, values;
  for (const auto& p : properties) {
    const std::string name = EncodeUtf16Le(p.name);
    Append16(names, static_cast<std::uint32_t>(name.size()));
    names.insert(names.end(), name.begin(), name.end());
  }
  // Values of the object itself: a header naming no object, then one entry per property
  // (length, DDL flag, type, name number, data length, data).
  Append32(values, 6);
  Append16(values, 0);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const NewProperty& p = properties[i];
    std::string data;
    if (p.type == MdbType::kText) {
      data = EncodeUtf16Le(p.text);
    } else if (p.type == MdbType::kBoolean) {
      data.push_back(p.number != 0 ? '\x01' : '\x00');
    } else {
      std::uint8_t n[4];
      Put32(n, static_cast<std::uint32_t>(p.number));
      data.assign(reinterpret_cast<const char*>(n), 4);
    }
    Append16(values, static_cast<std::uint32_t>(8 + data.size()));
    values.push_back(0x00);
    values.push_back(static_cast<std::uint8_t>(p.type));
    Append16(values, static_cast<std::uint32_t>(i));
    Append16(values, static_cast<std::uint32_t>(data.size()));
    values.insert(values.end(), data.begin(), data.end());
  }
  std::vector<std::uint8_t> out = {'M', 'R', '2', 0};
  auto block = [&](std::uint16_t type, const std::vector<std::uint8_t>& body) {
    Append32(out, static_cast<std::uint32_t>(6 + body.size()));
    Append16(out, type);
    out.insert(out.end(), body.begin(), body.end());
  };
  block(0x80, names);
  block(0x00, values);
  return std::string(out.begin(), out.end());
}

bool WriteNewTable(Engine& engine, NewTable* t, std::uint32_t* page, std::string* error) {
  // The definition first, so that the maps can start at its page.
  const std::uint32_t def_page = engine.NewPage(MdbPage(kMdbPageSize, 0));
  const std::uint32_t map_page = engine.NewPage(MdbPage(kMdbPageSize, 0));
  std::vector<std::vector<std::uint8_t>> maps;
  auto map_row = [&]() {
    maps.push_back(EmptyUsageMap(def_page, false));
    return (map_page << 8) | static_cast<std::uint32_t>(maps.size() - 1);
  };
  t->used_pages = map_row();
  t->free_pages = map_row();
  for (auto& ix : t->indexes) {
    ix.used_pages = map_row();
    ix.root = engine.NewPage(BuildEmptyLeaf(def_page));
    const std::uint32_t bit = ix.root - def_page;
    maps.back()[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  t->long_value_maps.clear();
  for (std::size_t i = 0; i < t->columns.size(); ++i) {
    const MdbType type = t->columns[i].type;
    if (type != MdbType::kMemo && type != MdbType::kOle) continue;
    const std::uint32_t used = map_row();
    t->long_value_maps.push_back({static_cast<int>(i), used, map_row()});
  }
  const MdbPage definition = BuildDefinitionPage(*t);
  if (U32(&definition[kDefLength]) > kMdbPageSize) {
    return Fail(error, "表“" + t->name + "”的定义一页放不下");
  }
  engine.file().WritePage(def_page, definition);
  engine.file().WritePage(map_page, BuildDataPage(0, maps));
  *page = def_page;
  return true;
}

}  // namespace brenvo::jet

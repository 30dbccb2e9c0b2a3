// The file's map of free pages (row 0 of page 1) after appends: the pages we add are never
// left marked free, pages in use never become free, and the map keeps covering the end of
// the file as it grows, first inline, then through map pages.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::TempDir;

// Decodes the free-page map of a Jet file from raw bytes and checks it across appends. ReadFreeMap
// finds the map row on page 1 and reads it either as an inline bitmap or as a list of map pages.
// It returns the pages marked free and how far the map reaches. ExpectConsistent compares maps
// taken from one file before and after writing. One test grows a new file in steps until the map
// changes kind; the other appends to copies of Access fixtures.
constexpr std::size_t kPage = 4096;
// One map page describes this many pages: its bitmap follows a 4-byte header, so 4092 bytes give
// 32736 bits.
constexpr std::size_t kMapBits = (kPage - 4) * 8;

// These are little-endian reads; the caller keeps every byte read inside the string.
std::uint32_t U16At(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t U32At(const std::string& b, std::size_t at) {
  return U16At(b, at) | U16At(b, at + 2) << 16;
}

struct FreeMap {
  std::uint64_t covered_to = 0;  // pages below this are described
  std::set<std::uint64_t> free;
};

FreeMap ReadFreeMap(const std::string& file) {
  FreeMap map;
  // Row 0's offset comes from the first row-table entry at byte 14 of page 1, with its top three
  // bits masked off, added to the page's start.
  const std::size_t row = kPage + (U16At(file, kPage + 14) & 0x1FFF);
  const std::size_t end = 2 * kPage;
  const auto type = static_cast<unsigned char>(file[row]);
  if (type == 0) {
    const std::uint32_t first = U32At(file, row + 1);
    // The inline bitmap runs from after the type byte and 4-byte first page to the end of page 1.
    // A row at page offset 3840 leaves 251 bytes, or 2008 bits, covering pages first to
    // first+2007.
    const std::size_t bits = (end - row - 5) * 8;
    map.covered_to = first + bits;
    for (std::size_t i = 0; i < bits; ++i) {
      // Bit i, read low bit first within each byte, marks page first+i as free.
      if ((static_cast<unsigned char>(file[row + 5 + i / 8]) >> (i % 8)) & 1)
        map.free.insert(first + i);
    }
  } else {
    // Otherwise the row lists up to 17 map page numbers; slot s covers pages s*32736 to
    // (s+1)*32736-1, and a zero slot has no map page.
    for (std::size_t s = 0; s < 17 && row + 1 + 4 * s + 4 <= end; ++s) {
      const std::uint32_t page = U32At(file, row + 1 + 4 * s);
      if (page == 0) continue;
      // Coverage reaches the end of the highest used slot, even when lower slots are zero.
      map.covered_to = std::max<std::uint64_t>(map.covered_to, (s + 1) * kMapBits);
      for (std::size_t i = 0; i < kMapBits; ++i) {
        if ((static_cast<unsigned char>(file[page * kPage + 4 + i / 8]) >> (i % 8)) & 1) {
          map.free.insert(s * kMapBits + i);
        }
      }
    }
  }
  return map;
}

void ExpectConsistent(const std::string& before, const std::string& after) {
  const FreeMap old_map = ReadFreeMap(before), new_map = ReadFreeMap(after);
  const std::uint64_t old_pages = before.size() / kPage, new_pages = after.size() / kPage;
  EXPECT_GE(new_map.covered_to, new_pages) << "the end of the file is not covered";
  for (std::uint64_t p : new_map.free) {
    // Bits past the end of the file describe pages not yet there and are not checked.
    if (p >= new_pages) continue;
    // A free page inside the file must have existed before and already been free.
    ASSERT_LT(p, old_pages) << "a page we added is marked free";
    ASSERT_TRUE(old_map.free.count(p)) << "page " << p << " in use became free";
  }
  // The map must also mark the first page past the end as free.
  EXPECT_TRUE(new_map.free.count(new_pages)) << "the page after the end is not free";
}

std::vector<MdbRow> MemoRows(int count, std::size_t chars) {
  // All rows are the same: a null first column, a short text, and a memo of chars copies of m.
  return std::vector<MdbRow>(count, MdbRow{MdbValue::Null(), MdbValue::Text("t"),
                                           MdbValue::Text(std::string(chars, 'm'))});
}

TEST(FreePageMapTest, StaysConsistentAsTheFileGrows) {
  TempDir dir;
  const auto path = dir.path() / "grow.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  struct Step {
    const char* label;
    int rows;
    std::size_t chars;
    int map_kind;  // 0 inline bitmap, 1 map pages
  };
  // Small, then past the first 512 pages (the row grows), then past what one row can
  // describe (map pages), then more.
  for (const Step& step :
       {Step{"few", 10, 3000, 0}, Step{"past 512 pages", 900, 3000, 0},
        Step{"past an inline map", 17, 4'000'000, 1}, Step{"more", 200, 3000, 1}}) {
    SCOPED_TRACE(step.label);
    const std::string before = FileBytes(path);
    {
      auto db = MdbDatabase::Open(path, true, &error);
      ASSERT_NE(db, nullptr) << error;
      ASSERT_TRUE(db->AppendRows("Brenvo", MemoRows(step.rows, step.chars), &error)) << error;
    }
    const std::string after = FileBytes(path);
    ExpectConsistent(before, after);
    // The map row's type byte must match the kind this step expects.
    EXPECT_EQ(after[kPage + (U16At(after, kPage + 14) & 0x1FFF)], step.map_kind);
  }
  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::uint64_t count = 0;
  ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &count, &error)) << error;
  // The four steps add 10 + 900 + 17 + 200 = 1127 rows.
  EXPECT_EQ(count, 1127u);
}

TEST(FreePageMapTest, AccessFilesWithEitherKindOfMap) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  for (const char* file : {"testV2000.mdb", "testRefGlobalV2000.mdb", "compIndexTestV2000.mdb"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    const auto path = dir.path() / file;
    std::filesystem::copy_file(FixtureDir() / file, path);
    const std::string before = FileBytes(path);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    for (const MdbTable& table : db->tables()) {
      std::string why;
      // Tables that CanAppend rejects are skipped; every other append must succeed.
      if (!db->CanAppend(table, &why)) continue;
      // The 400 rows get distinct Text and Long values; other columns stay null.
      std::vector<MdbRow> rows(400, MdbRow(table.columns.size()));
      for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
          if (table.columns[c].type == MdbType::kText)
            rows[i][c] = MdbValue::Text(std::string(36, 'x') + std::to_string(1000 + i));
          if (table.columns[c].type == MdbType::kLong)
            rows[i][c] = MdbValue::Integer(100000 + static_cast<int>(i));
        }
      }
      ASSERT_TRUE(db->AppendRows(table.name, rows, &error)) << error;
    }
    db.reset();
    // The final file is compared with the fixture as copied, after the database is closed.
    ExpectConsistent(before, FileBytes(path));
  }
}

}  // namespace
}  // namespace brenvo

// Files that are not Jet 4 databases, or are damaged, are refused and never changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::TempDir;

constexpr std::size_t kPage = 4096;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small built-in database with a few rows, as bytes.
std::string GoodDatabase(const std::filesystem::path& where) {
  std::string error;
  EXPECT_TRUE(MdbDatabase::CreateBuiltIn(where, &error)) << error;
  auto db = MdbDatabase::Open(where, true, &error);
  EXPECT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  for (int i = 0; i < 50; ++i) {
    rows.push_back({MdbValue::Null(), MdbValue::Text("标题" + std::to_string(i)),
                    MdbValue::Text(std::string(3000, 'x'))});
  }
  EXPECT_TRUE(db->AppendRows("Brenvo", rows, &error)) << error;
  return FileBytes(where);
}

// Where the definition of the built-in table starts in a database's bytes.
std::size_t BuiltInDefinition(const std::filesystem::path& file) {
  std::string error;
  auto db = MdbDatabase::Open(file, false, &error);
  EXPECT_NE(db, nullptr) << error;
  return db == nullptr ? 0 : db->FindTable("Brenvo")->definition_page * kPage;
}

struct DamageCase {
  const char* label;
  std::function<void(std::string&)> damage;
  const char* message;  // part of the error expected
  bool opens;           // damage found only when the table is read or appended to
};

TEST(DamagedFileTest, RefusedWithAClearMessageAndLeftUntouched) {
  TempDir dir;
  const std::string good = GoodDatabase(dir.path() / "good.mdb");
  ASSERT_GT(good.size(), 8 * kPage);
  const std::size_t def = BuiltInDefinition(dir.path() / "good.mdb");
  ASSERT_NE(def, 0u);
  auto put32 = [](std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  const DamageCase cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "不是 Access 数据库", false},
      {"a text file", [](std::string& b) { b = "标题,内容\n"; }, "4 KB 页", false},
      {"zeros", [](std::string& b) { b.assign(3 * kPage, '\0'); }, "没有 Jet 数据库文件头", false},
      {"Jet 3", [&](std::string& b) { put32(b, 0x14, 0); }, "Jet 3", false},
      {"Access 2007", [&](std::string& b) { put32(b, 0x14, 2); }, "2007", false},
      {"accdb", [](std::string& b) { b.replace(4, 15, "Standard ACE DB"); }, ".accdb", false},
      {"truncated", [](std::string& b) { b.resize(b.size() - 100); }, "文件不完整", false},
      {"cut at a page", [](std::string& b) { b.resize(5 * kPage); }, "超出", false},
      {"catalog page", [](std::string& b) { b[2 * kPage] = 0x01; }, "系统目录", false},
      {"table definition", [&](std::string& b) { b[def] = 0x04; }, "Brenvo", false},
      {"column count",
       [&](std::string& b) {
         b[def + 45] = 0;
         b[def + 46] = 0;
       },
       "Brenvo", false},
      {"usage map past the end",
       [&](std::string& b) {
         // The table's map of its pages (a row the definition points to); move its window away.
         const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(b[at]); };
         const std::size_t map_page = u8(def + 56) | u8(def + 57) << 8 | u8(def + 58) << 16;
         const std::size_t slot = map_page * kPage + 14 + 2 * u8(def + 55);
         const std::size_t row = (u8(slot) | u8(slot + 1) << 8) & 0x1FFF;
         put32(b, map_page * kPage + row + 1, 0x00F00000);
       },
       "超出文件末尾", true},
      {"index root on a data page",
       [&](std::string& b) {
         // The real index starts after the counts (12), columns (4 x 25) and names.
         const std::size_t names = 4 * 2 + 2 * (2 + 2 + 2 + 2);
         put32(b, def + 63 + 12 + 100 + names + 38, 2);
       },
       "索引", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = good;
    c.damage(bytes);
    const auto path = dir.path() / "damaged.mdb";
    WriteBytes(path, bytes);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    if (!c.opens) {
      EXPECT_EQ(db, nullptr);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    } else {
      ASSERT_NE(db, nullptr) << error;
      const MdbTable* table = db->FindTable("Brenvo");
      ASSERT_NE(table, nullptr);
      EXPECT_FALSE(db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("new")}}, &error));
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(FileBytes(path) == bytes) << "the file was changed";
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
  }
}

// Where the structures of the table of GoodDatabase lie in its bytes.
struct GoodLayout {
  std::size_t definition = 0;
  std::size_t data = 0;  // its first data page
  std::size_t leaf = 0;  // the leaf of its primary key
};

GoodLayout FindLayout(const std::string& b, std::size_t definition) {
  GoodLayout layout;
  layout.definition = definition;
  const std::size_t page = definition / kPage;
  for (std::size_t at = definition + kPage; at + kPage <= b.size(); at += kPage) {
    const bool owned = static_cast<unsigned char>(b[at + 4]) == (page & 0xFF) &&
                       static_cast<unsigned char>(b[at + 5]) == (page >> 8) && b[at + 6] == 0 &&
                       b[at + 7] == 0;
    if (b[at] == 0x01 && owned && layout.data == 0) layout.data = at;
    if (b[at] == 0x04 && owned && layout.leaf == 0) layout.leaf = at;
  }
  return layout;
}

// One damaged byte that leaves every page readable, but the table no longer agrees with
// itself: rows the scan cannot see, an index that lists other rows. Appending would build on
// the damage (an index of 51 entries for 50 rows grows to 52 for 51), so it is refused and
// the file left as it is; a read says what it found instead of handing over fewer rows.
TEST(DamagedFileTest, TableThatDisagreesWithItselfIsRefusedAndReadsSaySo) {
  TempDir dir;
  const std::string good = GoodDatabase(dir.path() / "good.mdb");
  const GoodLayout at = FindLayout(good, BuiltInDefinition(dir.path() / "good.mdb"));
  ASSERT_NE(at.data, 0u);
  ASSERT_NE(at.leaf, 0u);
  struct Case {
    const char* label;
    std::function<void(std::string&)> damage;
    const char* message;  // part of the reason, empty for the sound file
    bool read_fails;      // whether reading the rows must fail too
  };
  const Case cases[] = {
      {"sound file", [](std::string&) {}, "", false},
      // Leaf entries end where the bitmask says; the one after the first ends at byte 14.
      {"two index entries run together", [&](std::string& b) { b[at.leaf + 0x1B + 1] &= ~0x40; },
       "索引“PrimaryKey”有 49 个条目，而行有 50 行", false},
      {"an index entry names another row", [&](std::string& b) { b[at.leaf + 0x1E0 + 8] ^= 0x01; },
       "索引“PrimaryKey”在第 ", false},
      {"a row flagged deleted", [&](std::string& b) { b[at.data + 14 + 1] |= 0x80; },
       "可读的行有 49 行，而表定义记录的是 50 行", true},
      {"a page of rows owned by another table", [&](std::string& b) { b[at.data + 4] = 9; },
       "，而表定义记录的是 50 行", true},
      {"fewer rows on a page", [&](std::string& b) { --b[at.data + 12]; },
       "可读的行有 49 行，而表定义记录的是 50 行", true},
      {"the definition's row count", [&](std::string& b) { b[at.definition + 16] = 51; },
       "可读的行有 50 行，而表定义记录的是 51 行", true},
  };
  const auto path = dir.path() / "damaged.mdb";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = good;
    c.damage(bytes);
    const bool sound = *c.message == '\0';
    WriteBytes(path, bytes);
    {
      std::string error, why;
      auto db = MdbDatabase::Open(path, true, &error);
      ASSERT_NE(db, nullptr) << error;
      const MdbTable* table = db->FindTable("Brenvo");
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(db->CanAppend(*table, &why), sound) << why;
      EXPECT_NE(why.find(c.message), std::string::npos) << why;
      const MdbRow row = {MdbValue::Null(), MdbValue::Text("new")};
      for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(db->AppendRows("Brenvo", {row}, &error), sound) << error;
        if (!sound) {
          EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
      }
    }
    if (!sound) {
      EXPECT_TRUE(FileBytes(path) == bytes) << "the file was changed";
      EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
      std::string error;
      EXPECT_EQ(AccessTable::Open(path, "Brenvo", &error), nullptr);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    std::string error;
    auto db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    const MdbTable& table = *db->FindTable("Brenvo");
    const std::string read_message = c.read_fails ? c.message : "";
    std::vector<MdbRow> rows;
    EXPECT_EQ(db->ReadRows(table, &rows, &error), !c.read_fails) << error;
    EXPECT_NE(error.find(read_message), std::string::npos) << error;
    std::size_t visited = 0;
    EXPECT_EQ(db->ForEachRow(
                  table, [&](const MdbRow&) { return ++visited > 0; }, &error),
              !c.read_fails);
    EXPECT_EQ(visited, rows.size());
    std::uint64_t count = 0;
    EXPECT_EQ(db->CountRows(table, &count, &error), !c.read_fails) << error;
    EXPECT_NE(error.find(read_message), std::string::npos) << error;
    // A range that reaches the last row sees the whole table; one that stops short does not.
    EXPECT_EQ(db->ReadRowRange(table, 40, 100, &rows, &error), !c.read_fails) << error;
    EXPECT_NE(error.find(read_message), std::string::npos) << error;
    const std::size_t readable = visited;
    EXPECT_EQ(db->ReadRowRange(table, 0, 10, &rows, &error), readable >= 10 || !c.read_fails);
    EXPECT_EQ(rows.size(), std::min<std::size_t>(readable, 10));
    db.reset();
    EXPECT_EQ(AccessTable::OpenForReading(path, "Brenvo", &error) != nullptr, !c.read_fails);
    EXPECT_NE(error.find(read_message), std::string::npos) << error;
  }
}

// The AutoNumber a table records is the last number it gave. When it lags behind the
// numbers in use (a file written by a program that gave numbers itself), new rows take the
// numbers after the highest one instead of repeating one.
TEST(DamagedFileTest, AutoNumberBehindTheNumbersInUseContinuesAfterTheHighest) {
  TempDir dir;
  std::string bytes = GoodDatabase(dir.path() / "good.mdb");
  bytes[4 * kPage + 20] = 7;  // last given: 7 of 50
  const auto path = dir.path() / "lagging.mdb";
  WriteBytes(path, bytes);
  std::string error;
  {
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    std::vector<std::int64_t> autos;
    ASSERT_TRUE(db->AppendRows(
        "Brenvo",
        {{MdbValue::Null(), MdbValue::Text("a")}, {MdbValue::Null(), MdbValue::Text("b")}}, &error,
        &autos))
        << error;
    EXPECT_EQ(autos, (std::vector<std::int64_t>{51, 52}));
  }
  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("Brenvo"), &checked, &error)) << error;
  EXPECT_EQ(checked, 1);
}

TEST(DamagedFileTest, MissingFileAndFolderAreErrors) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(MdbDatabase::Open(dir.path() / "none.mdb", false, &error), nullptr);
  EXPECT_NE(error.find("none.mdb"), std::string::npos) << error;
  EXPECT_EQ(MdbDatabase::Open(dir.path(), false, &error), nullptr);
  EXPECT_FALSE(MdbDatabase::CreateBuiltIn(dir.path() / "no" / "such" / "dir.mdb", &error));
  EXPECT_FALSE(error.empty());
}

// Bytes changed at random all over a file: every operation either works or says why; none
// crashes or reads outside what it was given (the sanitizer build checks the latter).
TEST(DamagedFileTest, RandomDamageNeverCrashes) {
  TempDir dir;
  std::vector<std::string> originals = {GoodDatabase(dir.path() / "good.mdb")};
  if (!testing::FixtureDir().empty()) {
    originals.push_back(FileBytes(testing::FixtureDir() / "testV2000.mdb").substr(0, 64 * kPage));
    originals.push_back(FileBytes(testing::FixtureDir() / "compIndexTestV2000.mdb"));
  }
  std::uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const auto path = dir.path() / "fuzzed.mdb";
  int opened = 0;
  for (int round = 0; round < 240; ++round) {
    std::string bytes = originals[static_cast<std::size_t>(round) % originals.size()];
    const int changes = 1 + static_cast<int>(next() % 24);
    for (int c = 0; c < changes; ++c) {
      // Mostly the structures at the start of pages, sometimes anywhere.
      std::size_t at = next() % bytes.size();
      if (next() % 2 == 0) at = (at / kPage) * kPage + next() % 96;
      bytes[at] = static_cast<char>(next());
    }
    WriteBytes(path, bytes);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    if (db == nullptr) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++opened;
    for (const MdbTable& table : db->tables()) {
      std::vector<MdbRow> rows;
      if (!db->ReadRows(table, &rows, &error)) {
        EXPECT_FALSE(error.empty());
      }
      int checked = 0;
      if (!db->VerifyIndexes(table, &checked, &error)) {
        EXPECT_FALSE(error.empty());
      }
      MdbRow row(table.columns.size());
      if (!db->AppendRows(table.name, {row}, &error)) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
  EXPECT_GT(opened, 0) << "no damaged file opened at all: the test checks too little";
}

TEST(LockTest, OneWriterAtATimeAndNoReaderWhileItWrites) {
  TempDir dir;
  const auto path = dir.path() / "locked.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  {
    auto writer = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_EQ(MdbDatabase::Open(path, true, &error), nullptr);
    EXPECT_NE(error.find("正被其他程序使用"), std::string::npos) << error;
    EXPECT_EQ(MdbDatabase::Open(path, false, &error), nullptr);
    EXPECT_FALSE(MdbDatabase::CreateBuiltIn(path, &error)) << "replaced under a writer";
  }
  auto reader = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(reader, nullptr) << error;
  auto second_reader = MdbDatabase::Open(path, false, &error);
  EXPECT_NE(second_reader, nullptr) << error;
  EXPECT_EQ(MdbDatabase::Open(path, true, &error), nullptr);
}

}  // namespace
}  // namespace brenvo

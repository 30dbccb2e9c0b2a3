// Index trees kept by appends: entries go into the leaf they belong in, full leaves and nodes
// split (up to a new root), and an append rewrites only the pages it must.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/utf8.h"
#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::HaveMdbTools;
using testing::TempDir;

constexpr std::size_t kPage = 4096;

// The layout of the title index as read from the file: empty when the tree is not one whose
// node entries name the last entry of each child (or the tail its last child), leaves all
// at one depth.
jet::IndexLayout TitleIndexLayout(const std::filesystem::path& path, const std::string& table) {
  std::string error;
  std::uint32_t definition = 0;
  {
    auto db = MdbDatabase::Open(path, false, &error);
    EXPECT_NE(db, nullptr) << error;
    if (db == nullptr) return {};
    definition = db->FindTable(table)->definition_page;
  }
  jet::Engine engine;
  EXPECT_TRUE(engine.file().Open(path, false, &error)) << error;
  jet::TableDef def;
  EXPECT_TRUE(engine.LoadDefinition(definition, &def, &error)) << error;
  for (const auto& li : def.logical_indexes) {
    if (li.name != "标题") continue;
    std::vector<jet::IndexEntry> entries;
    std::vector<std::uint32_t> pages;
    jet::IndexLayout layout;
    EXPECT_TRUE(engine.ReadIndexEntries(def, def.real_indexes[li.real_index], &entries, &pages,
                                        &error, &layout))
        << error;
    return layout;
  }
  ADD_FAILURE() << "no title index";
  return {};
}

// Pages changed or added.
std::size_t PagesThatDiffer(const std::string& before, const std::string& after) {
  std::size_t differ = (after.size() - std::min(after.size(), before.size())) / kPage;
  for (std::size_t p = 0; p < std::min(before.size(), after.size()) / kPage; ++p) {
    if (before.compare(p * kPage, kPage, after, p * kPage, kPage) != 0) ++differ;
  }
  return differ;
}

// Long titles make for few entries per page (about nine), so that a few hundred rows in
// shuffled order split leaves, then nodes, then the root, more than once.
TEST(IndexTreeTest, SplitsAtEveryLevelKeepTheTreeSound) {
  TempDir dir;
  const auto path = dir.path() / "tree.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  MdbTableSpec spec = BuiltInTableSpec();
  spec.name = "文章";
  spec.columns[1].size = 255;
  spec.indexes.push_back({"标题", {1}});
  {
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    ASSERT_TRUE(db->CreateTable(spec, &error)) << error;
  }
  Random random(20240229);
  auto title = [&]() {
    std::string t;
    for (int c = 0; c < 200; ++c)
      AppendUtf8(t, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    return t;
  };
  std::vector<MdbRow> all;
  std::size_t depth = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Each session takes the tree as the last one left it.
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    for (int commit = 0; commit < 2; ++commit) {
      std::vector<MdbRow> rows;
      for (int i = 0; i < 60; ++i) {
        // Some titles repeat, some sort before or after all the others.
        std::string t = i % 17 == 0 && !all.empty() ? all[all.size() / 2][1].text : title();
        if (i == 5) t = "0" + t;
        if (i == 6) t = "龥" + t;
        rows.push_back({MdbValue::Null(), MdbValue::Text(t), MdbValue::Text("内容")});
      }
      ASSERT_TRUE(db->AppendRows("文章", rows, &error)) << error;
      all.insert(all.end(), rows.begin(), rows.end());
      int checked = 0;
      ASSERT_TRUE(db->VerifyIndexes(*db->FindTable("文章"), &checked, &error)) << error;
      EXPECT_EQ(checked, 2);
    }
    db.reset();
    const jet::IndexLayout layout = TitleIndexLayout(path, "文章");
    ASSERT_FALSE(layout.empty()) << "the tree is not laid out as appends keep it";
    ASSERT_EQ(layout.back().size(), 1u);
    std::size_t entries = 0;
    for (const auto& leaf : layout.front()) {
      EXPECT_GT(leaf.count, 0u);
      entries += leaf.count;
    }
    EXPECT_EQ(entries, all.size());
    depth = layout.size();
  }
  // Leaves, at least two levels of nodes: the root split twice.
  EXPECT_GE(depth, 4u);

  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> read;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("文章"), &read, &error)) << error;
  ASSERT_EQ(read.size(), all.size());
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable("文章"), read));
  }
}

// A row whose key sorts first in a tree of many full leaves changes its leaf (and what a
// split takes), the row's data page, the definition, the other index's last leaf and the
// maps: never the leaves after it.
TEST(IndexTreeTest, AnAppendRewritesOnlyThePagesItMust) {
  TempDir dir;
  const auto path = dir.path() / "few.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  MdbTableSpec spec = BuiltInTableSpec();
  spec.name = "文章";
  spec.columns[1].size = 255;
  spec.indexes.push_back({"标题", {1}});
  Random random(7);
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->CreateTable(spec, &error)) << error;
  auto title = [&](std::string start) {
    for (int c = 0; c < 120; ++c)
      AppendUtf8(start, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    return start;
  };
  std::vector<MdbRow> rows;
  for (int i = 0; i < 600; ++i) rows.push_back({MdbValue::Null(), MdbValue::Text(title(""))});
  ASSERT_TRUE(db->AppendRows("文章", rows, &error)) << error;
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened);
    if (reopened) {
      db.reset();
      db = MdbDatabase::Open(path, true, &error);
      ASSERT_NE(db, nullptr) << error;
    }
    // Keys as long as the others: they do not fit in what is left of a full leaf.
    for (const char* first : {"0", "00", "000", "0000", "00000"}) {
      const std::string before = FileBytes(path);
      ASSERT_TRUE(
          db->AppendRows("文章", {{MdbValue::Null(), MdbValue::Text(title(first))}}, &error))
          << error;
      // At most: the two leaves and two nodes of a split at both levels, the next leaf and
      // node linked back, the root, the data page, the definition, the last leaf of the
      // other index, the table's page map and the file's: of some 55 index pages.
      EXPECT_LE(PagesThatDiffer(before, FileBytes(path)), 12u) << first;
    }
    int checked = 0;
    EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("文章"), &checked, &error)) << error;
  }
}

}  // namespace
}  // namespace brenvo

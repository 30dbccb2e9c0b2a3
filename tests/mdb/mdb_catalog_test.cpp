// The system catalog of a new database against the one of an empty database Access made, and
// tables created in copies of databases Access made.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_text.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::TempDir;

// What a system table is made of, independent of where its pages lie.
struct Shape {
  // Columns and indexes are kept as sets of text, so two catalogs compare equal whatever their
  // page positions or order.
  std::set<std::string> columns;  // "name type length flags"
  std::set<std::string> indexes;  // "name: columns, flags, primary key"
  bool operator==(const Shape&) const = default;
};

// Everything ReadCatalog gathers from one file, compared field by field between a database Access
// made and a new one.
struct Catalog {
  std::map<std::string, Shape> tables;                      // system tables by name
  std::map<std::string, std::set<std::string>> properties;  // property names by object
  std::set<std::string> objects;                            // names of catalog rows
  std::string why;                                          // empty when every index verified
};

// Names in the first block of an LvProp value.
std::set<std::string> PropertyNames(const std::string& blob) {
  // A blob shorter than 10 bytes, or one not starting with the four bytes "MR2\0", gives an empty
  // set. The block's end is 4 plus the 32-bit value at offset 4, clipped to the blob's size.
  std::set<std::string> names;
  if (blob.size() < 10 || blob.compare(0, 4, std::string("MR2\0", 4)) != 0) return names;
  const auto* b = reinterpret_cast<const std::uint8_t*>(blob.data());
  const std::size_t end = std::min<std::size_t>(blob.size(), 4 + jet::U32(b + 4));
  // Names start at offset 10. Each is a 16-bit length n followed by n bytes of Jet text, so `at`
  // moves by 2 + n. The loop stops when fewer than two bytes remain before `end`.
  for (std::size_t at = 10; at + 2 <= end;) {
    const std::size_t n = jet::U16(b + at);
    names.insert(DecodeJetText(blob.substr(at + 2, n)));
    at += 2 + n;
  }
  return names;
}

// Opens the file read-only and loads the catalog table from its definition on page 2. It then
// scans the catalog rows once and loads each system table found. On any failure it returns what it
// has so far, with `why` set.
Catalog ReadCatalog(const std::filesystem::path& path) {
  Catalog c;
  jet::Engine engine;
  std::string error;
  // The comma expression stores the error in `why`, then returns `c`.
  if (!engine.file().Open(path, false, &error)) return c.why = error, c;
  jet::TableDef catalog;
  if (!engine.LoadDefinition(2, &catalog, &error)) return c.why = error, c;
  catalog.info.name = "MSysObjects";
  // Maps column names to positions, so catalog rows can be read by name.
  std::map<std::string, int> at;
  for (std::size_t k = 0; k < catalog.info.columns.size(); ++k)
    at[catalog.info.columns[k].name] = static_cast<int>(k);
  std::vector<std::pair<std::string, std::uint32_t>> system;
  MdbRow v;
  engine.ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        EXPECT_TRUE(engine.DecodeRow(catalog, row, size, &v, &error)) << error;
        const std::string name = v[at["Name"]].text;
        c.objects.insert(name);
        // Rows of Type 1 whose name starts with "MSys" are system tables. Their Id is passed to
        // LoadDefinition as the page of the table's definition.
        if (v[at["Type"]].integer == 1 && name.rfind("MSys", 0) == 0)
          system.push_back({name, static_cast<std::uint32_t>(v[at["Id"]].integer)});
        const auto names = PropertyNames(v[at["LvProp"]].text);
        // Property names are kept only for objects that are not of Type 1 and whose LvProp holds
        // at least one name.
        if (!names.empty() && v[at["Type"]].integer != 1) c.properties[name] = names;
        return true;
      },
      &error);
  for (const auto& [name, page] : system) {
    jet::TableDef def;
    if (!engine.LoadDefinition(page, &def, &error)) return c.why = name + ": " + error, c;
    def.info.name = name;
    Shape& shape = c.tables[name];
    for (const MdbColumn& col : def.info.columns) {
      // Only the low three bits of the column flags take part in the comparison.
      shape.columns.insert(col.name + " " + std::to_string(static_cast<int>(col.type)) + " " +
                           std::to_string(col.length) + " " + std::to_string(col.flags & 0x07));
    }
    for (const auto& li : def.logical_indexes) {
      const jet::RealIndex& ri = def.real_indexes[li.real_index];
      std::string text = li.name + ":";
      // Real indexes name their columns by column number, so each number is looked up to get its
      // name; a descending column gets " desc".
      for (const auto& [number, ascending] : ri.columns) {
        for (const MdbColumn& col : def.info.columns) {
          if (col.number == number) text += " " + col.name + (ascending ? "" : " desc");
        }
      }
      shape.indexes.insert(text + ", flags " + std::to_string(ri.flags) + ", type " +
                           std::to_string(li.type));
    }
    // Every index whose keys we can form holds one entry per row, as its rows call for.
    jet::Engine::RowSummary rows;
    // SummarizeRows forms the entries each real index should hold for the table's rows. Indexes
    // that IndexRefusal rejects are skipped, and the first index whose stored entries differ ends
    // the read with `why` set.
    if (!engine.SummarizeRows(def, &rows, &error)) return c.why = name + ": " + error, c;
    for (std::size_t i = 0; i < def.real_indexes.size(); ++i) {
      if (!engine.IndexRefusal(def, def.real_indexes[i]).empty()) continue;
      std::vector<jet::IndexEntry> stored;
      std::vector<std::uint32_t> pages;
      if (!engine.ReadIndexEntries(def, def.real_indexes[i], &stored, &pages, &error))
        return c.why = name + ": " + error, c;
      const std::string difference = jet::Engine::IndexDifference(stored, rows.index_entries[i]);
      if (!difference.empty()) return c.why = name + " index " + difference, c;
    }
  }
  return c;
}

TEST(CatalogTest, NewDatabaseHasTheCatalogOfAnEmptyAccessDatabase) {
  // Needs the fixture `empty.mdb` made by Access, so the test is skipped when the fixture folder
  // is not found.
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(dir.path() / "new.mdb", &error)) << error;
  const Catalog access = ReadCatalog(FixtureDir() / "empty.mdb");
  const Catalog ours = ReadCatalog(dir.path() / "new.mdb");
  ASSERT_EQ(access.why, "");
  ASSERT_EQ(ours.why, "");
  // The empty Access database has five system tables; the new database must have the same columns
  // and indexes in each.
  ASSERT_EQ(access.tables.size(), 5u);
  for (const auto& [name, shape] : access.tables) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ours.tables.count(name), 1u);
    EXPECT_EQ(ours.tables.at(name).columns, shape.columns);
    EXPECT_EQ(ours.tables.at(name).indexes, shape.indexes);
  }
  EXPECT_EQ(ours.tables.size(), access.tables.size());
  std::map<std::string, std::set<std::string>> expected_properties = access.properties;
  // The new database keeps no AccessLayout, so its properties are dropped from what is expected.
  expected_properties.erase("AccessLayout");  // Access's own, see below
  EXPECT_EQ(ours.properties, expected_properties);
  EXPECT_TRUE(ours.properties.at("MSysDb").count("AccessVersion"));
  // Every object of the empty database but the layout Access keeps for its own window.
  std::set<std::string> expected = access.objects;
  expected.erase("AccessLayout");
  // The new database also holds its own built-in table.
  expected.insert("Brenvo");
  EXPECT_EQ(ours.objects, expected);
  if (HaveMdbTools()) {
    std::string out;
    ASSERT_TRUE(testing::RunCommand(
        "mdb-tables -S -1 " + testing::ShellQuote((dir.path() / "new.mdb").string()), &out));
    for (const char* table : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships",
                              "MSysAccessObjects", "Brenvo"}) {
      EXPECT_NE(out.find(table), std::string::npos) << table;
    }
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(testing::ExportTable(dir.path() / "new.mdb", "MSysACEs", &rows));
    EXPECT_EQ(rows.size(), 52u + 3u);  // the empty database's, and the built-in table's three
  }
}

// The table the exchange and the article output write into, created in a copy of each
// database Access made: listed and read back by mdbtools, the catalog's indexes kept.
TEST(CatalogTest, TablesCreatedInAccessFilesReadBack) {
  // Each fixture is copied into its own temporary folder, so the fixture files are never written.
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  for (const auto& entry : std::filesystem::directory_iterator(FixtureDir())) {
    if (entry.path().extension() != ".mdb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TempDir dir;
    const auto path = dir.path() / "copy.mdb";
    std::filesystem::copy_file(entry.path(), path);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    // The built-in table's columns under another name, plus a second index on column 1, the title.
    // That is why two indexes are verified later.
    MdbTableSpec spec = BuiltInTableSpec();
    spec.name = "文章";
    MdbNewIndex title;
    title.name = "标题";
    title.columns = {1};
    spec.indexes.push_back(title);
    ASSERT_TRUE(db->CreateTable(spec, &error)) << error;
    // Covers a Null memo, a 5,000-byte memo and an empty title in one batch.
    const std::vector<MdbRow> rows = {
        {MdbValue::Null(), MdbValue::Text("第二篇"), MdbValue::Text("内容"), MdbValue::Null()},
        {MdbValue::Null(), MdbValue::Text("Mixed 标题 1"), MdbValue::Text(std::string(5000, 'x')),
         MdbValue::Text("描述")},
        {MdbValue::Null(), MdbValue::Text(""), MdbValue::Null(), MdbValue::Null()},
    };
    ASSERT_TRUE(db->AppendRows("文章", rows, &error)) << error;
    // A second table of the same name, letter case aside, is refused and nothing written.
    const std::string before = FileBytes(path);
    // Either way the name already exists in this copy. "BRENVO" clashes with the built-in table by
    // letter case only where the copy has one, and otherwise "文章", just created, is used again.
    spec.name = "BRENVO";
    if (db->FindTable("Brenvo") == nullptr) {
      spec.name = "文章";
    }
    EXPECT_FALSE(db->CreateTable(spec, &error));
    EXPECT_NE(error.find("已有名为"), std::string::npos) << error;
    EXPECT_TRUE(FileBytes(path) == before);
    // The writer is closed before the read-only reopen; the lock test shows a reader is refused
    // while a writer is open.
    db.reset();

    db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    const MdbTable* table = db->FindTable("文章");
    ASSERT_NE(table, nullptr);
    std::vector<MdbRow> read;
    ASSERT_TRUE(db->ReadRows(*table, &read, &error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1][2].text, std::string(5000, 'x'));
    int checked = 0;
    EXPECT_TRUE(db->VerifyIndexes(*table, &checked, &error)) << error;
    EXPECT_EQ(checked, 2);
    // Creating the table and appending must leave every catalog index verifiable.
    EXPECT_EQ(ReadCatalog(path).why, "");
    if (HaveMdbTools()) {
      std::vector<std::string> names;
      ASSERT_TRUE(testing::ListTables(path, &names));
      EXPECT_NE(std::find(names.begin(), names.end(), "文章"), names.end());
      EXPECT_TRUE(testing::MatchesExport(path, *table, read));
    }
  }
}

// Every spec below must be refused before any byte is written, leaving the one built-in table. A
// read-only database refuses even a valid spec.
TEST(CatalogTest, TablesThatCannotBeWrittenAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const auto path = dir.path() / "new.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  const std::string before = FileBytes(path);
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  struct Case {
    const char* label;
    MdbTableSpec spec;
    const char* message;
  };
  const MdbNewColumn text{"标题", MdbType::kText, 100};
  // Specs are {name, columns, indexes}. A text of 256 is refused where 100 is accepted, and index
  // column 3 does not exist in a one-column table.
  const Case cases[] = {
      {"no name", {"", {text}, {}}, "表名"},
      {"no columns", {"t", {}, {}}, "1 到 255 列"},
      {"text too long", {"t", {{"标题", MdbType::kText, 256}}, {}}, "大小"},
      {"same column twice", {"t", {text, {"标题", MdbType::kLong}}, {}}, "有两列"},
      {"index of a memo", {"t", {{"内容", MdbType::kMemo}}, {{"i", {0}}}}, "不能建索引"},
      {"index of no column", {"t", {text}, {{"i", {3}}}}, "不存在的列"},
      {"AutoNumber text", {"t", {{"n", MdbType::kText, 10, true}}, {}}, "须为长整型"},
      {"built-in table again", BuiltInTableSpec(), "已有名为"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(db->CreateTable(c.spec, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(db->tables().size(), 1u);
  }
  // The database is closed before the bytes are compared, so nothing held open escapes the check.
  db.reset();
  EXPECT_TRUE(FileBytes(path) == before);
  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(db->CreateTable({"t", {text}, {}}, &error));
  EXPECT_NE(error.find("只读"), std::string::npos) << error;
}

}  // namespace
}  // namespace brenvo

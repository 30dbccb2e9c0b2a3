// Appends to tables in enforced relationships: a row must find the key it refers to in the
// related table, or the append is refused with the file untouched. The engine only adds
// rows, so a change on the referenced side can never leave a row without its key.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::TempDir;

// indexTestV2000.mdb, as Access made it: Table1.otherfk1 refers to Table2.id (relationship
// "Table2Table1", deletes cascade) and Table1.otherfk2 to Table3.id ("Table3Table1",
// updates cascade), both enforced. Table2 holds ids 0 to 2, Table3 ids 10 to 13.
class RelationshipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
    path_ = dir_.path() / "related.mdb";
    std::filesystem::copy_file(FixtureDir() / "indexTestV2000.mdb", path_);
    std::string error;
    db_ = MdbDatabase::Open(path_, true, &error);
    ASSERT_NE(db_, nullptr) << error;
  }
  static MdbRow Child(int id, MdbValue fk1, MdbValue fk2) {
    return {MdbValue::Integer(id), std::move(fk1), std::move(fk2), MdbValue::Text("新行"),
            MdbValue::Integer(0)};
  }
  TempDir dir_;
  std::filesystem::path path_;
  std::unique_ptr<MdbDatabase> db_;
};

TEST_F(RelationshipTest, RowsWhoseKeysExistGoInOthersAreRefusedUntouched) {
  std::string error;
  std::string why;
  EXPECT_TRUE(db_->CanAppend(*db_->FindTable("Table1"), &why)) << why;
  // Keys that exist, given as numbers or as text; nulls refer to nothing.
  const std::vector<MdbRow> good = {Child(100, MdbValue::Integer(1), MdbValue::Integer(11)),
                                    Child(101, MdbValue::Text("2"), MdbValue::Text("13")),
                                    Child(102, MdbValue::Null(), MdbValue::Null())};
  ASSERT_TRUE(db_->AppendRows("Table1", good, &error)) << error;

  struct Bad {
    MdbRow row;
    const char* relationship;
    const char* value;
  };
  const Bad bad[] = {
      {Child(200, MdbValue::Integer(99), MdbValue::Integer(11)), "Table2Table1",
       "“otherfk1” 为 99，表“Table2”的 “id” 中没有这个值"},
      {Child(201, MdbValue::Integer(0), MdbValue::Integer(14)), "Table3Table1",
       "“otherfk2” 为 14，表“Table3”的 “id” 中没有这个值"},
      {Child(202, MdbValue::Text("-1"), MdbValue::Null()), "Table2Table1", "为 -1，"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.relationship);
    const std::string before = FileBytes(path_);
    // The bad row last in a batch: nothing of the batch goes in.
    EXPECT_FALSE(db_->AppendRows(
        "Table1", {Child(300, MdbValue::Integer(1), MdbValue::Integer(10)), b.row}, &error));
    EXPECT_NE(error.find(b.relationship), std::string::npos) << error;
    EXPECT_NE(error.find(b.value), std::string::npos) << error;
    EXPECT_NE(error.find("第 2 行（共 2 行）"), std::string::npos) << error;
    EXPECT_TRUE(FileBytes(path_) == before) << "a refused append changed the file";
  }

  // Rows appended leaving out the refused ones: the keys are looked up once for the whole
  // batch, however often it is halved, and only the row without its key is left out.
  std::string first_error;
  EXPECT_EQ(
      db_->AppendRowsLeavingOutRefused("Table1",
                                       {Child(110, MdbValue::Integer(0), MdbValue::Null()),
                                        Child(111, MdbValue::Integer(98), MdbValue::Null()),
                                        Child(112, MdbValue::Integer(2), MdbValue::Integer(12)),
                                        Child(113, MdbValue::Null(), MdbValue::Integer(10))},
                                       &first_error),
      1u);
  EXPECT_NE(first_error.find("“otherfk1” 为 98"), std::string::npos) << first_error;

  // A key added to the referenced table can be referred to at once.
  ASSERT_TRUE(db_->AppendRows("Table2", {{MdbValue::Integer(50), MdbValue::Text("新的")}}, &error))
      << error;
  ASSERT_TRUE(
      db_->AppendRows("Table1", {Child(103, MdbValue::Integer(50), MdbValue::Null())}, &error))
      << error;
  db_.reset();

  db_ = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db_, nullptr) << error;
  for (const char* name : {"Table1", "Table2"}) {
    const MdbTable& table = *db_->FindTable(name);
    int checked = 0;
    EXPECT_TRUE(db_->VerifyIndexes(table, &checked, &error)) << name << ": " << error;
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db_->ReadRows(table, &rows, &error)) << error;
    EXPECT_EQ(rows.size(), std::string(name) == "Table1" ? 11u : 4u);
    if (HaveMdbTools()) {
      EXPECT_TRUE(testing::MatchesExport(path_, table, rows));
    }
  }
}

// Where the grbit of a relationship's row lies in the file (0 when not found).
std::size_t GrbitOffset(const std::filesystem::path& path, const std::string& relationship) {
  jet::Engine engine;
  std::string error;
  if (!engine.file().Open(path, false, &error)) return 0;
  jet::TableDef catalog, rel;
  if (!engine.LoadDefinition(2, &catalog, &error)) return 0;
  std::uint32_t rel_page = 0;
  MdbRow values;
  auto column = [](const jet::TableDef& def, const char* name) {
    std::size_t k = 0;
    while (k < def.info.columns.size() && def.info.columns[k].name != name) ++k;
    return k;
  };
  engine.ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        if (engine.DecodeRow(catalog, row, size, &values, &error) &&
            values[column(catalog, "Name")].text == "MSysRelationships") {
          rel_page = static_cast<std::uint32_t>(values[column(catalog, "Id")].integer) & 0xFFFFFF;
        }
        return true;
      },
      &error);
  if (rel_page == 0 || !engine.LoadDefinition(rel_page, &rel, &error)) return 0;
  const MdbColumn& grbit = rel.info.columns[column(rel, "grbit")];
  std::size_t offset = 0;
  engine.ForEachStoredRow(
      rel,
      [&](std::uint32_t page, int row, const std::uint8_t* bytes, std::size_t size) {
        if (!engine.DecodeRow(rel, bytes, size, &values, &error) ||
            values[column(rel, "szRelationship")].text != relationship) {
          return true;
        }
        MdbPage data;
        std::size_t start = 0, end = 0;
        std::uint16_t flags = 0;
        if (engine.ReadPage(page, &data, &error) &&
            engine.RowBounds(data, row, &start, &end, &flags)) {
          // A row starts with its column count (2 bytes), then the fixed-length values.
          offset = page * 4096 + start + 2 + static_cast<std::size_t>(grbit.fixed_offset);
        }
        return true;
      },
      &error);
  return offset;
}

// A relationship marked as not enforced (grbit 0x2) checks nothing; the other one still does.
TEST_F(RelationshipTest, RelationshipsNotEnforcedCheckNothing) {
  db_.reset();
  const std::size_t at = GrbitOffset(path_, "Table2Table1");
  ASSERT_NE(at, 0u);
  std::string bytes = FileBytes(path_);
  ASSERT_EQ(static_cast<unsigned char>(bytes[at + 1]), 0x10u);  // 4096: deletes cascade
  bytes[at] = static_cast<char>(bytes[at] | 0x02);
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string error;
  db_ = MdbDatabase::Open(path_, true, &error);
  ASSERT_NE(db_, nullptr) << error;
  EXPECT_TRUE(
      db_->AppendRows("Table1", {Child(100, MdbValue::Integer(99), MdbValue::Integer(11))}, &error))
      << error;
  EXPECT_FALSE(db_->AppendRows("Table1", {Child(101, MdbValue::Integer(99), MdbValue::Integer(14))},
                               &error));
  EXPECT_NE(error.find("Table3Table1"), std::string::npos) << error;
}

}  // namespace
}  // namespace brenvo

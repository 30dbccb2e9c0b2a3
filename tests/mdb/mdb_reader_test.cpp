// Our reader against mdbtools on databases written by Access itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::ListTables;

// Each instance takes one fixture file name and opens that file read-only.
class AccessFixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Both checks skip the test instead of failing it, so machines without the fixture folder or
  // without mdbtools still pass; a GTEST_SKIP in SetUp keeps the test body from running.
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
    if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (mdb-export) is not installed";
  }
};

// Three checks per file: the table names come in the order mdb-tables lists them, each table's
// rows match mdb-export apart from row order, and CountRows agrees with the number of rows
// ReadRows returned.
TEST_P(AccessFixtureTest, EveryTableReadsAsMdbExportShowsIt) {
  const auto path = FixtureDir() / GetParam();
  std::string error;
  auto db = MdbDatabase::Open(path, /*writable=*/false, &error);
  ASSERT_NE(db, nullptr) << error;

  std::vector<std::string> names;
  ASSERT_TRUE(ListTables(path, &names));
  std::vector<std::string> ours;
  for (const auto& t : db->tables()) ours.push_back(t.name);
  // Whole vectors are compared, so the order of the names counts as well as which names appear.
  EXPECT_EQ(ours, names);

  for (const MdbTable& table : db->tables()) {
    // Any failure inside the loop is tagged with the table's name, so one bad table in a fixture
    // can be told from the rest.
    SCOPED_TRACE(table.name);
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db->ReadRows(table, &rows, &error)) << error;
    EXPECT_TRUE(testing::MatchesExport(path, table, rows));
    std::uint64_t count = 0;
    ASSERT_TRUE(db->CountRows(table, &count, &error)) << error;
    EXPECT_EQ(count, rows.size());
  }
}

INSTANTIATE_TEST_SUITE_P(AccessFiles, AccessFixtureTest,
                         ::testing::Values("empty.mdb", "bigIndexTestV2000.mdb",
                                           "compIndexTestV2000.mdb", "delColTestV2000.mdb",
                                           "delTestV2000.mdb", "fixedNumericTestV2000.mdb",
                                           "fixedTextTestV2000.mdb", "indexCursorTestV2000.mdb",
                                           "indexTestV2000.mdb", "overflowTestV2000.mdb",
                                           "queryTestV2000.mdb", "test2V2000.mdb",
                                           "testIndexPropertiesV2000.mdb", "testPromotionV2000.mdb",
                                           "testRefGlobalV2000.mdb", "testV2000.mdb"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // The test name is the file name up to its first dot, so
                           // "testV2000.mdb" becomes "testV2000"; each name in the list gives a
                           // name made only of letters and digits.
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace brenvo

// Appending to copies of databases written by Access, and refusing what cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/mdb_text.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::TempDir;

// Copies Access-written fixture files, checks that their existing indexes agree with the keys
// computed here, then appends generated rows to every table and checks the result. The
// parameterised tests run once per name in kFixtures, each writing only to a copy in a temporary
// directory. For each table the append must either succeed, keep the old rows, store the new
// values and keep indexes valid, or fail with the file byte-for-byte unchanged. A read-only
// reopen, plus an mdbtools export when available, then checks what reached the disk.
// IndexMaintenanceTest drives many appends with keys in mixed order into the first table of two
// fixtures.
const char* const kFixtures[] = {"bigIndexTestV2000.mdb",
                                 "compIndexTestV2000.mdb",
                                 "delColTestV2000.mdb",
                                 "delTestV2000.mdb",
                                 "fixedNumericTestV2000.mdb",
                                 "fixedTextTestV2000.mdb",
                                 "indexCursorTestV2000.mdb",
                                 "indexTestV2000.mdb",
                                 "overflowTestV2000.mdb",
                                 "queryTestV2000.mdb",
                                 "test2V2000.mdb",
                                 "testIndexPropertiesV2000.mdb",
                                 "testPromotionV2000.mdb",
                                 "testRefGlobalV2000.mdb",
                                 "testV2000.mdb"};

// New rows for a table: texts that say which row they are, numbers past every existing
// one so that unique indexes stay unique.
std::vector<MdbRow> NewRows(const MdbTable& table, const std::vector<MdbRow>& old, int count) {
  // Each new row holds one value per column, in column order; column types the switch does not
  // list stay null.
  std::vector<MdbRow> rows;
  for (int k = 0; k < count; ++k) {
    MdbRow row(table.columns.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const MdbColumn& col = table.columns[c];
      // This is the largest integer field over the old rows in this column, never below 0. With
      // old values 5, 41 and 17, the three new Integer or Long values are 42, 43 and 44; with no
      // old rows they are 1, 2 and 3.
      std::int64_t max = 0;
      for (const auto& r : old) max = std::max(max, r[c].integer);
      switch (col.type) {
        case MdbType::kText:
        case MdbType::kMemo:
          row[c] = MdbValue::Text("新行" + std::to_string(k) + " " + col.name);
          break;
        case MdbType::kByte:
          // Byte columns get 0, 1 and 2, with no offset past existing values.
          row[c] = MdbValue::Integer(k);
          break;
        case MdbType::kInteger:
        case MdbType::kLong:
          row[c] = MdbValue::Integer(max + 1 + k);
          break;
        case MdbType::kDouble:
        case MdbType::kSingle:
          row[c] = MdbValue::Double(1000.5 + k);
          break;
        case MdbType::kDateTime:
          // Dates, money and numeric values are passed as text; the numeric rows get -7, -8 and
          // -9.
          row[c] = MdbValue::Text("2024-02-29 12:34:56");
          break;
        case MdbType::kBoolean:
          row[c] = MdbValue::Boolean(k % 2 == 0);
          break;
        case MdbType::kMoney:
          row[c] = MdbValue::Text("12.3456");
          break;
        case MdbType::kNumeric:
          row[c] = MdbValue::Text("-" + std::to_string(k + 7));
          break;
        default:
          break;  // left null
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

class FixtureAppendTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Every test here reads Access-written files, so it is skipped when the fixture directory is
    // absent.
    if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  }
};

TEST_P(FixtureAppendTest, IndexesWrittenByAccessMatchOurKeys) {
  std::string error;
  // The fixture itself is opened read-only (false), before anything is appended.
  auto db = MdbDatabase::Open(FixtureDir() / GetParam(), false, &error);
  ASSERT_NE(db, nullptr) << error;
  for (const MdbTable& table : db->tables()) {
    int checked = 0;
    // checked receives how many indexes were verified; only success matters here.
    EXPECT_TRUE(db->VerifyIndexes(table, &checked, &error)) << table.name << ": " << error;
  }
}

TEST_P(FixtureAppendTest, AppendsKeepOldRowsAndIndexesOrRefuseUntouched) {
  TempDir dir;
  const auto path = dir.path() / GetParam();
  // Each run works on a fresh copy, so the fixture is never written.
  std::filesystem::copy_file(FixtureDir() / GetParam(), path);
  std::string error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  std::map<std::string, std::vector<MdbRow>> expected;
  for (const MdbTable& table : db->tables()) {
    SCOPED_TRACE(table.name);
    std::vector<MdbRow> old;
    ASSERT_TRUE(db->ReadRows(table, &old, &error)) << error;
    std::string why;
    // CanAppend answers before AppendRows runs, and the two are compared; why holds its reason
    // when it says no.
    const bool can = db->CanAppend(table, &why);
    const auto rows = NewRows(table, old, 3);
    // This snapshot of the whole file proves that a refused append wrote nothing.
    const std::string before = FileBytes(path);
    const bool appended = db->AppendRows(table.name, rows, &error);
    // An append that CanAppend allowed may still fail on a relationship check, recognised by that
    // text in the error. It is the only failure accepted for an appendable table.
    if (can && !appended && error.find("（实施参照完整性的关系") != std::string::npos) {
      // The numbers made up here are keys the related table lacks (the relationship tests
      // add rows that find theirs): refused with the file untouched.
      EXPECT_TRUE(FileBytes(path) == before) << "a refused append changed the file";
      std::cout << "  [refused, no related key] " << GetParam() << " " << table.name << "\n";
      // A refused table keeps its old rows in expected, so the reopen below expects an unchanged
      // count.
      expected[table.name] = old;
      continue;
    }
    if (!can) {
      EXPECT_FALSE(appended);
      // The error from AppendRows must contain the reason CanAppend gave.
      EXPECT_NE(error.find(why), std::string::npos) << error;
      EXPECT_TRUE(FileBytes(path) == before) << "a refused append changed the file";
      std::cout << "  [refused] " << GetParam() << " " << table.name << ": " << why << "\n";
      expected[table.name] = old;
      continue;
    }
    ASSERT_TRUE(appended) << error;
    std::vector<MdbRow> now;
    ASSERT_TRUE(db->ReadRows(*db->FindTable(table.name), &now, &error)) << error;
    // Exactly the three new rows were added: none dropped, none duplicated.
    ASSERT_EQ(now.size(), old.size() + rows.size());
    // Old rows must come back first and in their old order, compared as text.
    for (std::size_t r = 0; r < old.size(); ++r) {
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        EXPECT_EQ(now[r][c].ToText(), old[r][c].ToText()) << "old row " << r;
      }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const MdbColumn& col = table.columns[c];
        // Only Text, Memo and Long values are compared one by one; other columns are checked only
        // through the row count and index verification.
        if (col.type == MdbType::kText || col.type == MdbType::kMemo ||
            col.type == MdbType::kLong) {
          // A text column keeps what fits.
          const std::string given =
              col.type == MdbType::kText
                  ? DecodeJetText(EncodeUtf16Le(rows[r][c].ToText(), col.TextCapacity()))
                  : rows[r][c].ToText();
          EXPECT_EQ(now[old.size() + r][c].ToText(), given) << col.name;
        }
      }
    }
    std::cout << "  [appended] " << GetParam() << " " << table.name << "\n";
    int checked = 0;
    EXPECT_TRUE(db->VerifyIndexes(*db->FindTable(table.name), &checked, &error)) << error;
    expected[table.name] = now;
  }
  // The database is closed before the reopen, so the reopen sees only what the file holds.
  db.reset();

  // Everything again from a fresh open, and through mdbtools.
  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  for (const MdbTable& table : db->tables()) {
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db->ReadRows(table, &rows, &error)) << error;
    // Each table's count is compared with what the first session recorded, old or appended.
    EXPECT_EQ(rows.size(), expected[table.name].size()) << table.name;
    if (HaveMdbTools()) {
      EXPECT_TRUE(testing::MatchesExport(path, table, rows));
    }
  }
}

// Keys that land before, between and after the ones there, over several appends in one
// session: the leaves the new keys fall into are rewritten, the others kept.
TEST(IndexMaintenanceTest, KeysInAnyOrderOverManyAppends) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  for (const char* file : {"indexCursorTestV2000.mdb", "compIndexTestV2000.mdb"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    const auto path = dir.path() / file;
    std::filesystem::copy_file(FixtureDir() / file, path);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    // This copy of the first table's description supplies the name that FindTable looks up after
    // each append.
    const MdbTable table = db->tables().front();  // a Long key first, then texts
    std::uint64_t state = 12345;
    // Even rounds use ascending keys from here: rounds 0, 2 and 4 take 1,000,000 to 1,002,099 in
    // order.
    std::int64_t next_key = 1'000'000;
    for (int round = 0; round < 6; ++round) {
      std::vector<MdbRow> rows;
      for (int i = 0; i < 700; ++i) {
        // This 64-bit linear congruential step advances for every row, even in rounds that do not
        // use it. Odd rounds take its top 24 bits times 8, plus the round: n = 5 in round 3 gives
        // key 43. Each odd round's keys thus have their own remainder mod 8.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Distinct keys: a running number spread over the range in a shuffled order.
        const std::int64_t key =
            (round % 2 == 0) ? next_key++ : static_cast<std::int64_t>(state >> 40) * 8 + round;
        MdbRow row(table.columns.size());
        // Column 0 gets the key; every other column gets r followed by the row number.
        row[0] = MdbValue::Integer(key);
        for (std::size_t c = 1; c < row.size(); ++c)
          row[c] = MdbValue::Text("r" + std::to_string(i));
        rows.push_back(std::move(row));
      }
      ASSERT_TRUE(db->AppendRows(table.name, rows, &error)) << error;
      int checked = 0;
      ASSERT_TRUE(db->VerifyIndexes(*db->FindTable(table.name), &checked, &error))
          << "round " << round << ": " << error;
      // Exactly one index on this table is found and verified.
      ASSERT_EQ(checked, 1);
    }
    db.reset();
    // After closing, a read-only reopen verifies the tree as stored and compares rows with
    // mdbtools.
    db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    int checked = 0;
    EXPECT_TRUE(db->VerifyIndexes(*db->FindTable(table.name), &checked, &error)) << error;
    if (testing::HaveMdbTools()) {
      std::vector<MdbRow> rows;
      ASSERT_TRUE(db->ReadRows(*db->FindTable(table.name), &rows, &error)) << error;
      EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable(table.name), rows));
    }
  }
}

// Test names drop everything from the first dot, since gtest names may not contain one:
// testV2000.mdb becomes testV2000.
INSTANTIATE_TEST_SUITE_P(AccessFiles, FixtureAppendTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace brenvo

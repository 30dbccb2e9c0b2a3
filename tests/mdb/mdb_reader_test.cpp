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

using testing::ExportTable;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::kNullMarker;
using testing::ListTables;

// Whether our value and the field mdb-export printed for it mean the same.
bool SameValue(const MdbColumn& col, const MdbValue& ours, const std::string& theirs,
               std::string* why) {
  if (theirs == kNullMarker) {
    *why = "mdb-export has NULL, we have \"" + ours.ToText() + "\"";
    return ours.IsNull();
  }
  if (ours.IsNull()) {
    *why = "we have NULL, mdb-export has \"" + theirs + "\"";
    return false;
  }
  const std::string text = ours.ToText();
  *why = "we have \"" + text + "\", mdb-export has \"" + theirs + "\"";
  switch (col.type) {
    case MdbType::kSingle:
    case MdbType::kDouble:
    case MdbType::kNumeric: {
      const double a = std::strtod(text.c_str(), nullptr);
      const double b = std::strtod(theirs.c_str(), nullptr);
      const double tolerance = col.type == MdbType::kSingle ? 1e-6 : 1e-12;
      return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
    }
    case MdbType::kBinary:
    case MdbType::kOle: {
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string theirs_upper = theirs;
      for (char& c : theirs_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return upper == theirs_upper;
    }
    default:
      return text == theirs;
  }
}

class AccessFixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
    if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (mdb-export) is not installed";
  }
};

TEST_P(AccessFixtureTest, EveryTableReadsAsMdbExportShowsIt) {
  const auto path = FixtureDir() / GetParam();
  std::string error;
  auto db = MdbDatabase::Open(path, /*writable=*/false, &error);
  ASSERT_NE(db, nullptr) << error;

  std::vector<std::string> names;
  ASSERT_TRUE(ListTables(path, &names));
  std::vector<std::string> ours;
  for (const auto& t : db->tables()) ours.push_back(t.name);
  EXPECT_EQ(ours, names);

  for (const MdbTable& table : db->tables()) {
    SCOPED_TRACE(table.name);
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db->ReadRows(table, &rows, &error)) << error;
    std::vector<std::vector<std::string>> expected;
    ASSERT_TRUE(ExportTable(path, table.name, &expected));
    ASSERT_EQ(rows.size(), expected.size());
    // mdbtools lists a row that moved to another page (overflow) where it moved to; we list
    // it where it was written. Order both by their texts so that only contents are compared.
    auto text_key = [&](auto field) {
      std::string key;
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const auto type = table.columns[c].type;
        if (type == MdbType::kText || type == MdbType::kMemo) key += field(c);
        key += '\x1f';
      }
      return key;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const MdbRow& a, const MdbRow& b) {
      return text_key([&](std::size_t c) { return a[c].ToText(); }) <
             text_key([&](std::size_t c) { return b[c].ToText(); });
    });
    auto export_text = [](const std::string& f) { return f == kNullMarker ? std::string() : f; };
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return text_key([&](std::size_t c) { return c < a.size() ? export_text(a[c]) : ""; }) <
             text_key([&](std::size_t c) { return c < b.size() ? export_text(b[c]) : ""; });
    });
    std::uint64_t count = 0;
    ASSERT_TRUE(db->CountRows(table, &count, &error)) << error;
    EXPECT_EQ(count, rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(expected[r].size(), table.columns.size()) << "row " << r;
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        std::string why;
        EXPECT_TRUE(SameValue(table.columns[c], rows[r][c], expected[r][c], &why))
            << "row " << r << " column " << table.columns[c].name << ": " << why;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AccessFiles, AccessFixtureTest,
    ::testing::Values("empty.mdb", "bigIndexTestV2000.mdb", "compIndexTestV2000.mdb",
                      "delColTestV2000.mdb", "delTestV2000.mdb", "fixedNumericTestV2000.mdb",
                      "fixedTextTestV2000.mdb", "indexCursorTestV2000.mdb",
                      "indexTestV2000.mdb", "overflowTestV2000.mdb", "queryTestV2000.mdb",
                      "test2V2000.mdb", "testIndexPropertiesV2000.mdb",
                      "testPromotionV2000.mdb", "testRefGlobalV2000.mdb", "testV2000.mdb"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      std::string name = param.param;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace brenvo

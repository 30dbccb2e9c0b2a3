// The table interface the article output and the library exchange use.

#include "mdb/access_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "mdb/mdb_internal.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FixtureDir;
using testing::TempDir;

class AccessTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() / "文章库.mdb";
    std::string error;
    ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path_, &error)) << error;
  }
  TempDir dir_;
  std::filesystem::path path_;
};

TEST_F(AccessTableTest, RecordsAddedFieldByFieldReadBack) {
  std::string error;
  auto table = AccessTable::Open(path_, "Brenvo", &error);
  ASSERT_NE(table, nullptr) << error;
  EXPECT_EQ(table->ColumnCount(), 4);
  EXPECT_FALSE(table->SetField(1, "no record yet"));
  ASSERT_TRUE(table->AddRecord(&error)) << error;
  EXPECT_TRUE(table->SetField(1, "第一篇"));
  EXPECT_TRUE(table->SetField(2, ""));  // stored as one space
  EXPECT_TRUE(table->SetField(3, "描述"));
  EXPECT_FALSE(table->SetField(0, "99")) << "the AutoNumber is not set by hand";
  EXPECT_FALSE(table->SetField(4, "past the last column"));
  EXPECT_FALSE(table->SetField(-1, "x"));
  ASSERT_TRUE(table->AddRecord(&error)) << error;
  EXPECT_TRUE(table->SetField(1, "第二篇"));
  EXPECT_EQ(table->RecordCount(), 2u);
  ASSERT_TRUE(table->Close(&error)) << error;

  auto read = AccessTable::OpenForReading(path_, "Brenvo", &error);
  ASSERT_NE(read, nullptr) << error;
  ASSERT_EQ(read->RecordCount(), 2u);
  struct Field {
    std::uint64_t record;
    int column;
    const char* text;
  };
  for (const Field& f :
       {Field{1, 1, "1"}, Field{1, 2, "第一篇"}, Field{1, 3, " "}, Field{1, 4, "描述"},
        Field{2, 1, "2"}, Field{2, 2, "第二篇"}, Field{2, 3, ""}}) {
    std::string text;
    EXPECT_TRUE(read->ReadField(f.record, f.column, &text, &error)) << error;
    EXPECT_EQ(text, f.text) << f.record << "/" << f.column;
  }
  std::string text;
  EXPECT_FALSE(read->ReadField(3, 1, &text, &error));
  EXPECT_FALSE(read->ReadField(1, 5, &text, &error));
  EXPECT_FALSE(read->ReadField(0, 1, &text, &error));
  EXPECT_FALSE(read->AddRecord(&error));
}

TEST_F(AccessTableTest, ManyRecordsAreCommittedInBatchesAndAtClose) {
  std::string error;
  {
    auto table = AccessTable::Open(path_, "Brenvo", &error);
    ASSERT_NE(table, nullptr) << error;
    for (int i = 0; i < 1234; ++i) {
      ASSERT_TRUE(table->AddRecord(&error)) << error;
      table->SetField(1, "标题" + std::to_string(i));
      table->SetField(2, std::string(2000, 'x'));
    }
    EXPECT_EQ(table->RecordCount(), 1234u);
    std::string text;
    ASSERT_TRUE(table->ReadField(1234, 2, &text, &error)) << error;
    EXPECT_EQ(text, "标题1233");
    ASSERT_TRUE(table->AddRecord(&error)) << error;
    table->SetField(1, "最后");
    // Destruction commits the last record.
  }
  auto db = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::uint64_t count = 0;
  ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &count, &error)) << error;
  EXPECT_EQ(count, 1235u);
  auto read = AccessTable::OpenForReading(path_, "Brenvo", &error);
  ASSERT_NE(read, nullptr) << error;
  for (std::uint64_t r = 1; r <= 1234; ++r) {
    std::string text;
    ASSERT_TRUE(read->ReadField(r, 2, &text, &error)) << error;
    ASSERT_EQ(text, "标题" + std::to_string(r - 1));
  }
  if (testing::HaveMdbTools()) {
    std::vector<std::vector<std::string>> exported;
    ASSERT_TRUE(testing::ExportTable(path_, "Brenvo", &exported));
    ASSERT_EQ(exported.size(), 1235u);
    EXPECT_EQ(exported.back()[0], "1235");
    EXPECT_EQ(exported.back()[1], "最后");
  }
}

// Commits come by time, or when the rows waiting grow large in bytes or in number; never
// with nothing waiting.
TEST(CommitPacerTest, CommitsWhenASecondHasPassedOrMuchWaits) {
  struct Case {
    const char* name;
    std::chrono::milliseconds interval;
    std::size_t rows, bytes_per_row;
    bool due;
  };
  const std::chrono::hours never(1);
  const Case cases[] = {
      {"nothing waits, time is up", std::chrono::milliseconds(0), 0, 0, false},
      {"one row, time is up", std::chrono::milliseconds(0), 1, 10, true},
      {"many small rows, time not up", never, CommitPacer::kRows - 1, 100, false},
      {"the row limit", never, CommitPacer::kRows, 100, true},
      {"the byte limit", never, 16, CommitPacer::kBytes / 16, true},
      {"just under the byte limit", never, 16, CommitPacer::kBytes / 16 - 1, false},
  };
  for (const Case& c : cases) {
    CommitPacer pacer(c.interval);
    for (std::size_t i = 0; i < c.rows; ++i) pacer.Added(c.bytes_per_row);
    EXPECT_EQ(pacer.Due(), c.due) << c.name;
    pacer.Committed();
    EXPECT_FALSE(pacer.Due()) << c.name << ": nothing waits after a commit";
    EXPECT_EQ(pacer.waiting_rows(), 0u) << c.name;
  }
  EXPECT_EQ(CommitPacer::RowBytes({MdbValue::Null(), MdbValue::Text("标题"), MdbValue::Text("x")}),
            7u);
}

TEST_F(AccessTableTest, ColumnCountNamesTheTableExactly) {
  EXPECT_EQ(AccessTable::ColumnCount(path_, "Brenvo"), 4);
  EXPECT_EQ(AccessTable::ColumnCount(path_, "brenvo"), 0);
  EXPECT_EQ(AccessTable::ColumnCount(path_, "MSysObjects"), 0);
  EXPECT_EQ(AccessTable::ColumnCount(dir_.path() / "missing.mdb", "Brenvo"), 0);
  std::string error;
  EXPECT_EQ(AccessTable::Open(path_, "contents", &error), nullptr);
  EXPECT_NE(error.find("contents"), std::string::npos);
}

TEST(AccessTableFixtureTest, TextsForNumberColumnsAreCheckedAndIndexed) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  TempDir dir;
  const auto path = dir.path() / "cursor.mdb";
  std::filesystem::copy_file(FixtureDir() / "indexCursorTestV2000.mdb", path);
  std::string error;
  {
    auto table = AccessTable::Open(path, "test", &error);  // id Long (indexed), value Text
    ASSERT_NE(table, nullptr) << error;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(table->AddRecord(&error)) << error;
      EXPECT_FALSE(table->SetField(0, "abc"));
      EXPECT_FALSE(table->SetField(0, "3000000000"));
      EXPECT_TRUE(table->SetField(0, std::to_string(500 - i * 100)));
      EXPECT_TRUE(table->SetField(1, "值" + std::to_string(i)));
    }
    ASSERT_TRUE(table->Close(&error)) << error;
  }
  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("test"), &checked, &error)) << error;
  EXPECT_EQ(checked, 1);
  // A table indexed on a text column (General sort order) takes records too.
  std::filesystem::copy_file(FixtureDir() / "bigIndexTestV2000.mdb", dir.path() / "big.mdb");
  {
    auto table = AccessTable::Open(dir.path() / "big.mdb", "Table1", &error);  // col1 indexed
    ASSERT_NE(table, nullptr) << error;
    for (const char* text : {"标题乙", "", "Title A", "标题甲"}) {
      ASSERT_TRUE(table->AddRecord(&error)) << error;
      EXPECT_TRUE(table->SetField(0, text));
    }
    ASSERT_TRUE(table->Close(&error)) << error;
  }
  db = MdbDatabase::Open(dir.path() / "big.mdb", false, &error);
  ASSERT_NE(db, nullptr) << error;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("Table1"), &checked, &error)) << error;
  EXPECT_EQ(checked, 1);
}

// How a text given for a column of each type is stored, as read back.
TEST(ValueConversionTest, TextsAreConvertedToTheColumnType) {
  struct Case {
    MdbType type;
    int scale;
    const char* text;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {MdbType::kByte, 0, "255", "255"},
      {MdbType::kByte, 0, "256", nullptr},
      {MdbType::kByte, 0, "-1", nullptr},
      {MdbType::kInteger, 0, "-32768", "-32768"},
      {MdbType::kInteger, 0, "32768", nullptr},
      {MdbType::kLong, 0, " 42 ", "42"},
      {MdbType::kLong, 0, "12.0", "12"},
      {MdbType::kLong, 0, "12.5", nullptr},
      {MdbType::kLong, 0, "十二", nullptr},
      {MdbType::kLong, 0, "2147483648", nullptr},
      {MdbType::kMoney, 0, "12.34565", "12.3457"},
      {MdbType::kMoney, 0, "-0.5", "-0.5000"},
      {MdbType::kDouble, 0, "3.25", "3.25"},
      {MdbType::kDouble, 0, "1e400", nullptr},
      {MdbType::kDouble, 0, "", nullptr},
      {MdbType::kSingle, 0, "0.5", "0.5"},
      {MdbType::kDateTime, 0, "2024-02-29 12:34:56", "2024-02-29 12:34:56"},
      {MdbType::kDateTime, 0, "1899/12/30", "1899-12-30 00:00:00"},
      {MdbType::kDateTime, 0, "1850-06-01 06:00:00", "1850-06-01 06:00:00"},
      {MdbType::kDateTime, 0, "2024-13-01", nullptr},
      {MdbType::kDateTime, 0, "yesterday", nullptr},
      {MdbType::kBoolean, 0, "真", "1"},
      {MdbType::kBoolean, 0, "假", "0"},
      {MdbType::kBoolean, 0, "maybe", nullptr},
      {MdbType::kNumeric, 2, "-12.345", "-12.35"},
      {MdbType::kNumeric, 0, "123456789012345678", "123456789012345678"},
      {MdbType::kNumeric, 0, "1234567890123456789", nullptr},  // precision 18
      {MdbType::kGuid, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}",
       "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {MdbType::kGuid, 0, "not a guid", nullptr},
  };
  jet::Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MdbTypeName(c.type)) + " " + c.text);
    MdbColumn col;
    col.name = "c";
    col.type = c.type;
    col.precision = 18;
    col.scale = c.scale;
    col.length = 17;
    std::string why;
    const MdbValue value = MdbValue::Text(c.text);
    const bool ok = jet::CheckValue(col, value, &why);
    EXPECT_EQ(ok, c.stored != nullptr) << why;
    if (!ok || c.stored == nullptr) continue;
    std::uint8_t bytes[32] = {};
    ASSERT_TRUE(jet::EncodeFixedValue(col, value, bytes, &why)) << why;
    MdbValue back;
    if (c.type == MdbType::kBoolean) {
      back = MdbValue::Boolean(bytes[0] != 0);
    } else {
      ASSERT_TRUE(engine.DecodeFixed(col, bytes, sizeof bytes, &back, &why)) << why;
    }
    EXPECT_EQ(back.ToText(), c.stored);
  }
}

// Dates as a file holds them, read back as text: the first and last day Access holds, and
// numbers no date can be (a damaged file) shown as numbers.
TEST(ValueConversionTest, DatesOutsideWhatAccessHoldsAreShownAsNumbers) {
  const struct {
    double days;
    const char* text;
  } cases[] = {
      {-657434.0, "0100-01-01 00:00:00"},
      {2958465.75, "9999-12-31 18:00:00"},
      {2958466.0, "2958466"},
      {-657435.0, "-657435"},
      {5.83249e+252, "5.83249e+252"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    MdbValue value;
    value.kind = MdbValue::Kind::kDateTime;
    value.number = c.days;
    EXPECT_EQ(value.ToText(), c.text) << c.days;
  }
}

}  // namespace
}  // namespace brenvo

// The built-in database: created from nothing, appended to, and read back by mdbtools.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"
#include "mdb/mdb_database.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::ExportTable;
using testing::HaveMdbTools;
using testing::kNullMarker;
using testing::ListTables;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

// Builds `times` copies of `unit` joined end to end, reserving the full size first; `times` 0
// gives an empty string. For example, Repeat("ab", 3) is "ababab".
std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Whether mdb-export shows `ours` as it can. mdbtools 1.0 reads text as UCS-2 (characters
// outside the BMP become "??"), shows an empty text as NULL, and stops every value at
// 200,000 bytes.
bool SameAsMdbTools(const std::string& exported, const std::string& ours) {
  // The limit counts bytes of the re-encoded text, not characters.
  constexpr std::size_t kMdbToolsValueLimit = 200000;
  // An empty value passes whether mdb-export wrote the NULL marker or nothing at all.
  if (ours.empty()) return exported == kNullMarker || exported.empty();
  std::string bmp;
  std::size_t pos = 0;
  while (pos < ours.size()) {
    const char32_t c = DecodeUtf8At(ours, pos);
    if (c > 0xFFFF) {
      bmp += "??";
    } else {
      AppendUtf8(bmp, c);
    }
  }
  // Above the limit, the export must be a prefix of `bmp` of 199,997 to 200,000 bytes. The slack
  // of three bytes covers a cut that falls inside a character of up to three bytes. For example,
  // the 2,000,000-byte ASCII memo must come back as its first 199,997 to 200,000 bytes.
  if (bmp.size() > kMdbToolsValueLimit) {
    return exported.size() >= kMdbToolsValueLimit - 3 && exported.size() <= kMdbToolsValueLimit &&
           bmp.compare(0, exported.size(), exported) == 0;
  }
  return exported == bmp;
}

// Every test gets its own temporary folder and a freshly created built-in database. A failed
// ASSERT in SetUp stops the test before its body runs.
class BuiltInDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.path() / "文章库.mdb";
    std::string error;
    ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path_, &error)) << error;
  }
  // Called after the checks that need only this library, so those checks still run where mdbtools
  // is missing.
  void RequireMdbTools() {
    if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (mdb-export) is not installed";
  }

  TempDir dir_;
  std::filesystem::path path_;
};

TEST_F(BuiltInDatabaseTest, HoldsTheBuiltInTableEmpty) {
  std::string error;
  auto db = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_EQ(db->tables().size(), 1u);
  const MdbTable* table = db->FindTable("Brenvo");
  ASSERT_NE(table, nullptr);
  struct Expected {
    const char* name;
    MdbType type;
    int length;
    bool auto_number;
  };
  // The Text length is kept in bytes. Its 400 is what mdb-schema shows below as Text (200),
  // matching the 200-character cut applied to titles.
  const Expected expected[] = {{"编号", MdbType::kLong, 4, true},
                               {"标题", MdbType::kText, 400, false},
                               {"内容", MdbType::kMemo, 0, false},
                               {"描述", MdbType::kMemo, 0, false}};
  ASSERT_EQ(table->columns.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table->columns[i].name, expected[i].name);
    EXPECT_EQ(table->columns[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(table->columns[i].length, expected[i].length) << expected[i].name;
    EXPECT_EQ(table->columns[i].IsAutoNumber(), expected[i].auto_number) << expected[i].name;
  }
  ASSERT_EQ(table->indexes.size(), 1u);
  EXPECT_TRUE(table->indexes[0].primary_key);
  EXPECT_EQ(table->indexes[0].columns, std::vector<int>{0});
  // The count starts at 99, so a CountRows that left it untouched fails the check for zero.
  std::uint64_t count = 99;
  ASSERT_TRUE(db->CountRows(*table, &count, &error)) << error;
  EXPECT_EQ(count, 0u);
  std::string why;
  // Open was given false, so the database is read-only; CanAppend must refuse and fill `why`.
  EXPECT_FALSE(db->CanAppend(*table, &why)) << "opened for reading only";
  EXPECT_FALSE(why.empty());

  RequireMdbTools();
  std::vector<std::string> names;
  ASSERT_TRUE(ListTables(path_, &names));
  EXPECT_EQ(names, std::vector<std::string>{"Brenvo"});
  std::string schema;
  ASSERT_TRUE(RunCommand("mdb-schema " + ShellQuote(path_.string()), &schema));
  // mdb-schema separates a column name from its type with three tabs.
  EXPECT_NE(schema.find("[编号]\t\t\tLong Integer"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[标题]\t\t\tText (200)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[内容]\t\t\tMemo"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[描述]\t\t\tMemo"), std::string::npos) << schema;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ExportTable(path_, "Brenvo", &rows));
  EXPECT_TRUE(rows.empty());
}

// Creating the database again over a file that already holds a row must leave an empty table, not
// reopen the old one.
TEST_F(BuiltInDatabaseTest, CreatingReplacesAnExistingFile) {
  std::string error;
  {
    auto db = MdbDatabase::Open(path_, true, &error);
    ASSERT_NE(db, nullptr) << error;
    // The row gives two values for four columns, and the append accepts it.
    ASSERT_TRUE(db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("旧")}}, &error))
        << error;
  }
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path_, &error)) << error;
  auto db = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::uint64_t count = 99;
  ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &count, &error)) << error;
  EXPECT_EQ(count, 0u);
}

// One row per storage form a text can take.
struct TextCase {
  const char* label;
  std::string title;
  std::string content;
  std::string description;
  std::string stored_title;  // after cutting to 200 characters
};

// `title200` is 200 characters of three UTF-8 bytes each, 600 bytes in all. "title cut to 200"
// keeps the same 200 and drops the two extra characters. "memo page chain" is 2,000,001
// characters, about 6 MB.
std::vector<TextCase> TextCases() {
  const std::string title200 = Repeat("标", 200);
  return {
      {"ascii, compressed", "Hello, world", "plain ascii memo", "short", "Hello, world"},
      {"chinese", "中文标题", "正文内容，含标点。", "描述", "中文标题"},
      {"title of exactly 200", title200, "x", "y", title200},
      {"title cut to 200", title200 + "多余", "x", "y", title200},
      {"low byte zero cannot compress", "一二丁", "一" + Repeat("a", 100), "丁", "一二丁"},
      {"outside the BMP", "😀 emoji", "𠀀 and 😀", "😀", "😀 emoji"},
      {"mixed runs", "abc中def文", Repeat("abc中", 50), "x中y", "abc中def文"},
      {"memo inline (64 bytes)", "t", Repeat("中", 32), "d", "t"},
      {"memo one page", "t", Repeat("中文", 1000), "d", "t"},
      {"memo page chain", "t", Repeat("长", 2'000'000) + "尾", "d", "t"},
      {"memo long ascii", "t", Repeat("abcdefghij", 200'000), "d", "t"},
      {"empty texts", "", "", "", ""},
      {"line breaks", "a\r\nb", "第一行\r\n第二行\n", "\t", "a\r\nb"},
  };
}

// All cases go into one batch, so their AutoNumbers must run 1 to N in case order. They are read
// back after reopening read-only.
TEST_F(BuiltInDatabaseTest, AppendedRowsReadBackExactly) {
  std::string error;
  const auto cases = TextCases();
  {
    auto db = MdbDatabase::Open(path_, true, &error);
    ASSERT_NE(db, nullptr) << error;
    std::vector<MdbRow> rows;
    for (const auto& c : cases) {
      // A Null first value lets the AutoNumber column take the next number.
      rows.push_back({MdbValue::Null(), MdbValue::Text(c.title), MdbValue::Text(c.content),
                      MdbValue::Text(c.description)});
    }
    std::vector<std::int64_t> autos;
    ASSERT_TRUE(db->AppendRows("Brenvo", rows, &error, &autos)) << error;
    ASSERT_EQ(autos.size(), cases.size());
    for (std::size_t i = 0; i < autos.size(); ++i)
      EXPECT_EQ(autos[i], static_cast<std::int64_t>(i + 1));
  }
  auto db = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("Brenvo"), &rows, &error)) << error;
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(rows[i][0].integer, static_cast<std::int64_t>(i + 1));
    // Titles are compared with `stored_title`, the cut form. Content and description must come
    // back byte for byte, including the 6 MB memo.
    EXPECT_EQ(rows[i][1].text, cases[i].stored_title);
    EXPECT_EQ(rows[i][2].text, cases[i].content);
    EXPECT_EQ(rows[i][3].text, cases[i].description);
  }
  int checked = 0;
  // `checked` counts the indexes verified; the built-in table has only its primary key.
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("Brenvo"), &checked, &error)) << error;
  EXPECT_EQ(checked, 1);

  RequireMdbTools();
  std::vector<std::vector<std::string>> exported;
  ASSERT_TRUE(ExportTable(path_, "Brenvo", &exported));
  ASSERT_EQ(exported.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    ASSERT_EQ(exported[i].size(), 4u);
    EXPECT_EQ(exported[i][0], std::to_string(i + 1));
    EXPECT_TRUE(SameAsMdbTools(exported[i][1], cases[i].stored_title)) << exported[i][1];
    // On failure, this prints the sizes instead of the memo, which can be megabytes long.
    EXPECT_TRUE(SameAsMdbTools(exported[i][2], cases[i].content))
        << "memo of " << cases[i].content.size() << " bytes, mdb-export gave "
        << exported[i][2].size();
    EXPECT_TRUE(SameAsMdbTools(exported[i][3], cases[i].description)) << exported[i][3];
  }
}

// Three open-append-close rounds of two batches of 700 rows give 4,200 rows numbered 1 to 4,200
// without a gap. The number never restarts at a reopen, and the 12345 given for the AutoNumber
// column is never used.
TEST_F(BuiltInDatabaseTest, AutoNumbersContinueAcrossAppendsAndReopening) {
  std::string error;
  std::vector<std::int64_t> autos;
  for (int round = 0; round < 3; ++round) {
    auto db = MdbDatabase::Open(path_, true, &error);
    ASSERT_NE(db, nullptr) << error;
    for (int batch = 0; batch < 2; ++batch) {
      std::vector<MdbRow> rows(700, MdbRow{MdbValue::Integer(12345), MdbValue::Text("标题"),
                                           MdbValue::Text(Repeat("内容", 400)), MdbValue::Null()});
      // `autos` keeps growing across the six calls, so AppendRows adds to the vector rather than
      // replacing it.
      ASSERT_TRUE(db->AppendRows("Brenvo", rows, &error, &autos)) << error;
    }
  }
  ASSERT_EQ(autos.size(), 4200u);
  for (std::size_t i = 0; i < autos.size(); ++i)
    ASSERT_EQ(autos[i], static_cast<std::int64_t>(i + 1));
  auto db = MdbDatabase::Open(path_, false, &error);
  ASSERT_NE(db, nullptr) << error;
  const MdbTable& table = *db->FindTable("Brenvo");
  // `row_count` is the count the table definition records, checked without reading any rows.
  EXPECT_EQ(table.row_count, 4200u);
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(table, &checked, &error)) << error;
  EXPECT_EQ(checked, 1);

  RequireMdbTools();
  std::vector<std::vector<std::string>> exported;
  ASSERT_TRUE(ExportTable(path_, "Brenvo", &exported));
  ASSERT_EQ(exported.size(), 4200u);
  for (std::size_t i = 0; i < exported.size(); ++i) {
    ASSERT_EQ(exported[i][0], std::to_string(i + 1));
    // The description column was Null in every row, so each export shows the NULL marker.
    ASSERT_EQ(exported[i][3], kNullMarker);
  }
}

TEST_F(BuiltInDatabaseTest, BadValuesAreRefusedAndNothingIsWritten) {
  std::string error;
  auto db = MdbDatabase::Open(path_, true, &error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("first")}}, &error))
      << error;
  // The snapshot is taken after the first row is committed; no refused call may change a byte
  // after it.
  const std::string before = testing::FileBytes(path_);
  // An unknown table is refused, and the error names it.
  EXPECT_FALSE(db->AppendRows("nope", {{}}, &error));
  EXPECT_NE(error.find("nope"), std::string::npos);
  // A bad row anywhere in the batch keeps the whole batch out.
  const MdbRow good_row = {MdbValue::Null(), MdbValue::Text("x"),
                           MdbValue::Text(Repeat("长", 5000))};
  // Five values for a four-column table. Being the last of the batch, it must still keep out the
  // two good rows before it.
  const MdbRow bad_row = {MdbValue::Null(), MdbValue::Text("x"), MdbValue::Text("y"),
                          MdbValue::Text("z"), MdbValue::Text("one column too many")};
  EXPECT_FALSE(db->AppendRows("Brenvo", {good_row, good_row, bad_row}, &error));
  EXPECT_NE(error.find("5 个值"), std::string::npos) << error;
  // The whole file is compared byte for byte, and no journal may be left behind.
  EXPECT_TRUE(testing::FileBytes(path_) == before) << "the file was changed";
  EXPECT_FALSE(std::filesystem::exists(path_.string() + "-journal"));
  std::vector<std::int64_t> autos;
  // The refused batch used no AutoNumbers, so the next row gets 2.
  ASSERT_TRUE(
      db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("second")}}, &error, &autos));
  EXPECT_EQ(autos, std::vector<std::int64_t>{2});
}

}  // namespace
}  // namespace brenvo

// Text keys in the General sort order: the code table, the order Access gives texts, and
// appends to tables indexed on text columns.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::TempDir;

std::string Key(const std::string& text, bool ascending = true) {
  std::string key, why;
  EXPECT_TRUE(jet::AppendGeneralTextKey(EncodeUtf16Le(text), ascending, &key, &why)) << why;
  return key;
}

TEST(TextKeyTest, CodeTableCoversTheBasicMultilingualPlane) {
  std::string why;
  EXPECT_TRUE(jet::GeneralSortOrderTableIsWhole(&why)) << why;
}

// What Access's General order is known to do with texts.
TEST(TextKeyTest, KeysOrderTextsAsAccessDoes) {
  EXPECT_EQ(Key("title"), Key("TITLE"));  // letter case aside
  struct Less {
    const char* a;
    const char* b;
  };
  const Less
      cases[] =
          {
              {"", "a"},   {"a", "b"},    {"a", "á"},        {"á", "b"},
              {"ab", "b"}, {"9", "a"},    {"a", "标题"},     {"中", "中国"},
              {"Z", "一"}, {"a b", "ab"}, {"coop", "co-op"},  // a hyphen is left out of the text
                                                              // and only breaks ties
          };
  for (const Less& c : cases) {
    EXPECT_LT(Key(c.a), Key(c.b)) << c.a << " < " << c.b;
    EXPECT_GT(Key(c.a, false), Key(c.b, false)) << c.a << " > " << c.b << " descending";
  }
  // Only the first 255 characters count.
  const std::string long_text(300, 'x');
  EXPECT_EQ(Key(long_text), Key(long_text.substr(0, 255)));
  EXPECT_NE(Key(long_text.substr(0, 255)), Key(long_text.substr(0, 254)));
  // Outside the Basic Multilingual Plane no place is known.
  std::string key, why;
  EXPECT_FALSE(jet::AppendGeneralTextKey(EncodeUtf16Le("表情😀"), true, &key, &why));
  EXPECT_NE(why.find("基本多文种平面"), std::string::npos) << why;
}

// Chinese, mixed and empty titles in a unique index and a descending one; a title longer
// than a key holds; then every index verified and every row read by mdb-export.
TEST(TextKeyTest, AppendsKeepTextIndexesRight) {
  TempDir dir;
  const auto path = dir.path() / "titles.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  MdbTableSpec spec;
  spec.name = "文章";
  spec.columns = {{"编号", MdbType::kLong, 0, true},
                  {"标题", MdbType::kText, 255},
                  {"分类", MdbType::kText, 20},
                  {"内容", MdbType::kMemo}};
  spec.indexes = {
      {"PrimaryKey", {0}, true}, {"标题", {1}, false, true}, {"分类", {2, 1}, false, false, true}};
  ASSERT_TRUE(db->CreateTable(spec, &error)) << error;
  const std::vector<std::string> titles = {"第一篇文章",
                                           "Mixed 标题 与 English",
                                           "",
                                           "第一篇文章之二",
                                           "ÀÉÎ accents",
                                           "co-op",
                                           "coop",
                                           std::string(200, 'a') + "长标题" + std::string(100, 'b'),
                                           "tab\there"};
  std::vector<MdbRow> rows;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    rows.push_back({MdbValue::Null(), MdbValue::Text(titles[i]),
                    i % 3 == 0 ? MdbValue::Null() : MdbValue::Text(i % 2 ? "新闻" : "体育"),
                    MdbValue::Text("内容" + std::to_string(i))});
  }
  ASSERT_TRUE(db->AppendRows("文章", {rows.begin(), rows.begin() + 4}, &error)) << error;
  ASSERT_TRUE(db->AppendRows("文章", {rows.begin() + 4, rows.end()}, &error)) << error;
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("文章"), &checked, &error)) << error;
  EXPECT_EQ(checked, 3);

  // A title equal but for letter case repeats a unique key; an emoji has no key. Both are
  // refused before anything is written.
  const std::string before = FileBytes(path);
  struct Refusal {
    const char* title;
    const char* message;
  };
  for (const Refusal& r :
       {Refusal{"MIXED 标题 与 english", "中会出现重复的值"}, Refusal{"表情😀", "基本多文种平面"}}) {
    EXPECT_FALSE(db->AppendRows("文章", {{MdbValue::Null(), MdbValue::Text(r.title)}}, &error));
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
    EXPECT_TRUE(FileBytes(path) == before);
  }
  db.reset();

  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  const MdbTable& table = *db->FindTable("文章");
  EXPECT_TRUE(db->VerifyIndexes(table, &checked, &error)) << error;
  std::vector<MdbRow> read;
  ASSERT_TRUE(db->ReadRows(table, &read, &error)) << error;
  ASSERT_EQ(read.size(), titles.size());
  EXPECT_EQ(read[7][1].text, DecodeJetText(EncodeUtf16Le(titles[7], 255)));
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, table, read));
  }
}

// A batch in which some titles repeat a unique key: the rows the index refuses are left out
// and every other row is stored, in order; a table that takes no rows leaves all out.
TEST(TextKeyTest, RefusedRowsAreLeftOutOfABatchAndTheRestStored) {
  TempDir dir;
  const auto path = dir.path() / "unique.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  MdbTableSpec spec = BuiltInTableSpec();
  spec.name = "文章";
  spec.indexes.push_back({"标题", {1}, false, true});
  ASSERT_TRUE(db->CreateTable(spec, &error)) << error;
  std::vector<MdbRow> rows;
  std::vector<std::string> stored;
  for (int i = 0; i < 200; ++i) {
    // Rows 37, 38 and 150 repeat earlier titles (38 in other letter case); 199 repeats 150's.
    std::string title = "标题" + std::to_string(i) + "a";
    if (i == 37 || i == 150 || i == 199) title = "标题5a";
    if (i == 38) title = "标题6A";
    if (i != 37 && i != 38 && i != 150 && i != 199) stored.push_back(title);
    rows.push_back({MdbValue::Null(), MdbValue::Text(title)});
  }
  std::string first_error;
  EXPECT_EQ(db->AppendRowsLeavingOutRefused("文章", rows, &first_error), 4u);
  EXPECT_NE(first_error.find("中会出现重复的值"), std::string::npos) << first_error;
  std::vector<MdbRow> read;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("文章"), &read, &error)) << error;
  ASSERT_EQ(read.size(), stored.size());
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i][1].text, stored[i]) << i;
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("文章"), &checked, &error)) << error;

  EXPECT_EQ(db->AppendRowsLeavingOutRefused("文章", {}, &first_error), 0u);
  EXPECT_EQ(
      db->AppendRowsLeavingOutRefused("没有这个表", {rows.begin(), rows.begin() + 5}, &first_error),
      5u);
  EXPECT_NE(first_error.find("没有表"), std::string::npos) << first_error;
  db.reset();
  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  const std::string before = FileBytes(path);
  EXPECT_EQ(db->AppendRowsLeavingOutRefused("文章", rows, &first_error), rows.size());
  EXPECT_NE(first_error.find("只读"), std::string::npos) << first_error;
  EXPECT_TRUE(FileBytes(path) == before);
}

// Another sort order (here a text column marked Chinese PRC) stays refused, by name.
TEST(TextKeyTest, OtherSortOrdersAreRefusedByName) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  TempDir dir;
  const auto path = dir.path() / "big.mdb";
  std::filesystem::copy_file(FixtureDir() / "bigIndexTestV2000.mdb", path);
  std::string error;
  std::size_t definition = 0;
  {
    auto db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    definition = db->FindTable("Table1")->definition_page * 4096;
  }
  std::string bytes = FileBytes(path);
  const auto u16 = [&](std::size_t at) -> std::size_t {
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const std::size_t columns = definition + 63 + 12 * u16(definition + 51);
  for (std::size_t c = 0; c < u16(definition + 45); ++c) {
    if (bytes[columns + 25 * c] == 0x0A) {  // a text column: its sort order, 2052
      bytes[columns + 25 * c + 11] = 0x04;
      bytes[columns + 25 * c + 12] = 0x08;
    }
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  std::string why;
  EXPECT_FALSE(db->CanAppend(*db->FindTable("Table1"), &why));
  EXPECT_NE(why.find("中文（中华人民共和国）（2052）"), std::string::npos) << why;
  EXPECT_FALSE(db->AppendRows("Table1", {{MdbValue::Text("标题")}}, &error));
  EXPECT_NE(error.find("中文（中华人民共和国）（2052）"), std::string::npos) << error;
  EXPECT_TRUE(FileBytes(path) == bytes);
}

}  // namespace
}  // namespace brenvo

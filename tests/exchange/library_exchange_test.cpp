// Library files kept elsewhere: records copied in (never changing the outside files), files
// imported as new libraries, libraries exported as files, and refused outside files.

#include "exchange/library_exchange.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "exchange/exchange_fixture.h"

namespace brenvo {
namespace {

using testing_support::ExchangeTest;

// Builds outside libraries through a LibraryStore of their own, so their files have the same
// format the stores write.
class LibraryExchangeTest : public ExchangeTest {
 protected:
  // An outside element library "外/NAME.EDB" with three records, one marked deleted.
  std::filesystem::path MakeOutsideElements(const std::string& name) {
    LibraryStore outside;
    EXPECT_TRUE(outside.SetDirectory(File("外")));
    EXPECT_TRUE(outside.CreateLibrary(name, kElementDeclaration));
    Add(outside, name, {"【标题】", "内容一", 2, "参数"});
    // The 70,000-character content and the deleted mark let copy tests check long contents and
    // marked records.
    Add(outside, name, {"已删", std::string(70000, 'z'), 0, "s"}, true);
    Add(outside, name, {"普通", "内容三", 0, ""});
    // Only the .EDB path is returned; the .EDT companion lies beside it under the same name.
    return File("外/" + name + ".EDB");
  }
};

// Copies one outside library into each kind of store, then a template-shaped file into an element
// library, and compares the outside bytes before and after to show that copying only reads them.
TEST_F(LibraryExchangeTest, CopiesEveryRecordAndLeavesTheOutsideFilesAlone) {
  const std::filesystem::path outside = MakeOutsideElements("外部");
  const std::filesystem::path companion = File("外/外部.EDT");
  const std::string before_db = ReadBytes(outside);
  const std::string before_dt = ReadBytes(companion);
  StopFlag stop;

  // Into an element library: names without the enclosing tags, kinds and settings kept,
  // marked records too.
  ExchangeOutcome outcome =
      CopyLibraryRecords(outside, elements_, "元素库1", LibraryKind::kElement, stop);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.count, 3u);
  auto records = Records(elements_, "元素库1");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].record.name, "标题");
  EXPECT_EQ(records[0].record.kind, 2);
  EXPECT_EQ(records[0].record.settings, "参数");
  EXPECT_EQ(records[1].record.content, std::string(70000, 'z'));
  // The record marked deleted outside arrives unmarked.
  EXPECT_FALSE(records[1].deleted);

  // Into a template library: names and contents.
  outcome = CopyLibraryRecords(outside, templates_, "模板库1", LibraryKind::kTemplate, stop);
  EXPECT_EQ(outcome.count, 3u);
  // Index 2 is the third record added, so the copy keeps record order.
  EXPECT_EQ(Records(templates_, "模板库1")[2].record.content, "内容三");

  // A template library file into an element library: kinds 0, settings empty.
  LibraryStore other;
  ASSERT_TRUE(other.SetDirectory(File("外")));
  ASSERT_TRUE(other.CreateLibrary("模板", kTemplateDeclaration));
  Add(other, "模板", {"模", "板"});
  // A fresh library keeps this copy's single record apart from the three copied earlier.
  ASSERT_TRUE(elements_.CreateLibrary("元素库2", kElementDeclaration));
  outcome =
      CopyLibraryRecords(File("外/模板.EDB"), elements_, "元素库2", LibraryKind::kElement, stop);
  EXPECT_EQ(outcome.count, 1u);
  records = Records(elements_, "元素库2");
  EXPECT_EQ(records[0].record.kind, 0);
  EXPECT_EQ(records[0].record.settings, "");

  EXPECT_TRUE(ReadBytes(outside) == before_db) << "the outside database file changed";
  EXPECT_TRUE(ReadBytes(companion) == before_dt) << "the outside companion file changed";
}

// Four kinds of bad input: a companion cut to half its size, plain text under both names, a
// database with no companion, and SQLite files of another table layout. Each must give zero
// records, the open-failure message prefix, and unchanged bytes.
TEST_F(LibraryExchangeTest, RefusesDamagedAndForeignFilesUnchanged) {
  MakeOutsideElements("坏");
  // Cut short.
  const std::string whole = ReadBytes(File("外/坏.EDT"));
  WriteFile(File("外/坏.EDT"), whole.substr(0, whole.size() / 2));
  // A text file under our names, and a database without its companion.
  WriteFile(File("外/文本.EDB"), "not a database");
  WriteFile(File("外/文本.EDT"), "not a database");
  WriteFile(File("外/单.EDB"), ReadBytes(File("外/坏.EDB")));  // no companion
  // Another program's SQLite databases under our names.
  for (const char* file : {"外/他.EDB", "外/他.EDT"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(PathToUtf8(File(file)).c_str(), &db), SQLITE_OK);
    // Both files get the foreign table, so the refusal of 他 comes from the layout and not from a
    // missing companion.
    sqlite3_exec(db, "CREATE TABLE records (id INTEGER, f1 TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  StopFlag stop;
  for (const char* name : {"坏", "文本", "单", "他"}) {
    const std::filesystem::path file = File(std::string("外/") + name + ".EDB");
    const std::string before = ReadBytes(file);
    const ExchangeOutcome outcome =
        CopyLibraryRecords(file, elements_, "元素库1", LibraryKind::kElement, stop);
    EXPECT_EQ(outcome.count, 0u) << name;
    EXPECT_TRUE(outcome.error.starts_with("打开该数据库失败：")) << outcome.error;
    EXPECT_TRUE(ReadBytes(file) == before) << name;
  }
  // Nothing from any refused file reaches the target library.
  EXPECT_TRUE(Records(elements_, "元素库1").empty());
}

// Of three files, one named like an existing library, one new and one unreadable, only the new one
// becomes a library; the existing library keeps its one record, and result.records counts the 3
// records of 新库 only.
TEST_F(LibraryExchangeTest, ImportAsNewLibrariesNeverReplacesOne) {
  MakeOutsideElements("元素库1");  // the name of an existing library
  MakeOutsideElements("新库");
  WriteFile(File("外/坏库.EDB"), "x");
  Add(elements_, "元素库1", {"原有", "记录"});
  StopFlag stop;
  const LibraryFilesImport result =
      ImportLibraryFilesAsNew({File("外/元素库1.EDB"), File("外/新库.EDB"), File("外/坏库.EDB")},
                              elements_, ElementStoreDefinition(), stop);
  EXPECT_EQ(result.created, std::vector<std::string>{"新库"});
  EXPECT_EQ(result.failed, (std::vector<std::string>{"元素库1", "坏库"}));
  EXPECT_EQ(result.records, 3u);
  EXPECT_EQ(Records(elements_, "元素库1").size(), 1u);
  EXPECT_EQ(Records(elements_, "新库").size(), 3u);
  EXPECT_FALSE(elements_.LibraryExists("坏库"));  // no empty library left behind
}

// Exports two libraries over an old file in the target folder, then copies the exported file into
// a new store and compares each field of each record.
TEST_F(LibraryExchangeTest, ExportedFilesComeBackAsTheSameLibrary) {
  Add(elements_, "元素库1", {"名称", "中文内容\r\n第二行", 0, "设置"});
  Add(elements_, "元素库1", {"删", "x", 1, ""}, true);
  ASSERT_TRUE(elements_.CreateLibrary("元素库2", kElementDeclaration));
  const std::filesystem::path out = File("导出");
  std::filesystem::create_directories(out);
  WriteFile(out / "元素库1.EDB", "old file to replace");
  StopFlag stop;
  EXPECT_TRUE(ExportLibraryFiles(elements_.Directory(), {"元素库1", "元素库2"}, out, stop).empty());
  // A name with no library comes back as the only entry of the returned failure list.
  EXPECT_EQ(ExportLibraryFiles(elements_.Directory(), {"没有"}, out, stop),
            std::vector<std::string>{"没有"});

  LibraryStore back;
  ASSERT_TRUE(back.SetDirectory(File("回")));
  ASSERT_TRUE(back.CreateLibrary("回来", kElementDeclaration));
  const ExchangeOutcome outcome =
      CopyLibraryRecords(out / "元素库1.EDB", back, "回来", LibraryKind::kElement, stop);
  // Two records: the deleted one is exported and copied too.
  EXPECT_EQ(outcome.count, 2u);
  const auto original = Records(elements_, "元素库1");
  const auto copied = Records(back, "回来");
  ASSERT_EQ(copied.size(), original.size());
  for (std::size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i].record.name, original[i].record.name);
    EXPECT_EQ(copied[i].record.content, original[i].record.content);
    EXPECT_EQ(copied[i].record.kind, original[i].record.kind);
    EXPECT_EQ(copied[i].record.settings, original[i].record.settings);
  }
}

}  // namespace
}  // namespace brenvo

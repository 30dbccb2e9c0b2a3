/*
 * These tests check LibraryStore, which keeps each library as a pair of files in the directory
 * given to SetDirectory: name.EDB and its companion name.EDT. Most calls act on the store's
 * current library, and within it on the current record, so the order of calls matters. Many tests
 * reopen the directory with a new LibraryStore ("restarted") to show that what was written reached
 * the files. Records are numbered from 1, and numbers shift when a purge removes marked records.
 * Bookmarks keep finding the same record across purges. Further tests cover declaration parsing,
 * library name rules, name ordering and damaged files.
 */
#include "library/library_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "library/declaration.h"
#include "support/temp_dir_test.h"

namespace brenvo {

using testing_support::TempDirTest;
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(LibraryDeclaration, ParsesFieldsTypesAndWidths) {
  // kElementDeclaration yields five fields. Text fields carry a width (100 for the first), while
  // the long text field has width 0.
  const auto fields = ParseDeclaration(kElementDeclaration);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0].name, "元素名");
  EXPECT_EQ(fields[0].type, FieldType::kText);
  EXPECT_EQ(fields[0].width, 100);
  EXPECT_EQ(fields[1].type, FieldType::kLongText);
  EXPECT_EQ(fields[1].width, 0);
  EXPECT_EQ(fields[2].type, FieldType::kByte);
  EXPECT_EQ(fields[3].width, 200);
  EXPECT_EQ(fields[4].type, FieldType::kBinary);

  struct Case {
    std::string code;
    FieldType type;
  };
  // Each declaration line is a name, a full-width comma and a type code. Codes that are unknown,
  // negative or not numbers fall back to text, while 7 gives boolean and 6 gives double.
  for (const Case& c : std::vector<Case>{{"9", FieldType::kText},
                                         {"0", FieldType::kText},
                                         {"13", FieldType::kText},
                                         {"-1", FieldType::kText},
                                         {"x", FieldType::kText},
                                         {"7", FieldType::kBoolean},
                                         {"6", FieldType::kDouble}}) {
    EXPECT_EQ(ParseDeclaration("f，" + c.code).front().type, c.type) << c.code;
  }
}

TEST(LibraryNames, OnlyNamesThatStayInTheirDirectory) {
  // Spaces, inner dots, a leading dot and brackets are all allowed.
  for (const char* name : {"元素库1", "a b", "a..b", ".hidden", "名字-(1)"}) {
    EXPECT_TRUE(IsValidLibraryName(name)) << name;
  }
  // Rejected names are: empty, "." and "..", names with / or \, a newline, an embedded NUL (kept
  // because the string is built with length 3), bytes that are not UTF-8, and a 201-byte name.
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("../x"),
        std::string("a\\b"), std::string("a\nb"), std::string("a\0b", 3), std::string("\xFF\xFE"),
        std::string(201, 'x')}) {
    EXPECT_FALSE(IsValidLibraryName(name)) << name;
  }
}

class LibraryStoreTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // All of the store's files go into dir_ for the length of the test.
    ASSERT_TRUE(store_.SetDirectory(dir_));
  }

  // Adds records named by `names` to the current library; returns their bookmarks.
  std::vector<Bookmark> AddNamed(const std::vector<std::string>& names) {
    // AddBlankRecord makes the new record current, so the bookmark taken after its two writes
    // belongs to that record. Field 2 gets "内容 " plus the name, which later checks read back.
    std::vector<Bookmark> bookmarks;
    for (const std::string& name : names) {
      EXPECT_TRUE(store_.AddBlankRecord());
      EXPECT_TRUE(store_.WriteField(1, name));
      EXPECT_TRUE(store_.WriteField(2, "内容 " + name));
      bookmarks.push_back(store_.CurrentBookmark());
    }
    return bookmarks;
  }

  // Deleted-marked records still count in RecordCount, so they are skipped here instead of ending
  // the walk.
  std::vector<std::string> LiveNames() {
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= store_.RecordCount(); ++n) {
      store_.GoToRecord(n);
      if (!store_.IsDeleted()) names.push_back(store_.ReadText(1));
    }
    return names;
  }

  LibraryStore store_;
};

TEST_F(LibraryStoreTest, CreatesBothFilesAndListsTheLibraryLast) {
  // Each library gets both an .EDB and an .EDT file. The listed order, 乙 before 甲, agrees with the
  // byte order of the names.
  ASSERT_TRUE(store_.CreateLibrary("乙", kTemplateDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("甲", kTemplateDeclaration));
  EXPECT_TRUE(fs::is_regular_file(File("甲.EDB")));
  EXPECT_TRUE(fs::is_regular_file(File("甲.EDT")));
  EXPECT_THAT(store_.ListLibraries(), ElementsAre("乙", "甲"));
  EXPECT_TRUE(store_.LibraryExists("甲"));
  // Creating an existing name fails and leaves the files in place.
  EXPECT_FALSE(store_.CreateLibrary("甲", kTemplateDeclaration));  // never overwritten

  LibraryStore restarted;
  ASSERT_TRUE(restarted.SetDirectory(dir_));
  EXPECT_EQ(restarted.CountLibraries(), 2u);
  ASSERT_TRUE(restarted.OpenLibrary("甲"));
  EXPECT_EQ(restarted.RecordCount(), 0u);
  // kTemplateDeclaration declares two fields.
  EXPECT_EQ(restarted.Fields().size(), 2u);
}

TEST_F(LibraryStoreTest, RejectsNamesThatWouldLeaveTheDirectory) {
  ASSERT_TRUE(store_.CreateLibrary("库", kTemplateDeclaration));
  // Each bad name is refused both when creating a library and as a rename target.
  for (const char* name : {"../逃逸", "a/b", "..", ""}) {
    EXPECT_FALSE(store_.CreateLibrary(name, kTemplateDeclaration)) << name;
    EXPECT_FALSE(store_.RenameLibrary("库", name)) << name;
  }
  EXPECT_FALSE(fs::exists(dir_.parent_path() / PathFromUtf8("逃逸.EDB")));
  EXPECT_THAT(store_.ListLibraries(), ElementsAre("库"));
  // Only 库.EDB and 库.EDT are in the directory, so no refused name left a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(LibraryStoreTest, RecordsKeepTheirFieldsInAddOrder) {
  ASSERT_TRUE(store_.CreateLibrary("元素库1", kElementDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("元素库1"));
  const std::string long_content(100000, 'z');
  ASSERT_TRUE(store_.AddBlankRecord());
  ASSERT_TRUE(store_.WriteField(1, std::string("名")));
  // Field 2 is the long text field, and 100000 bytes must read back unchanged after the restart.
  ASSERT_TRUE(store_.WriteField(2, long_content));
  // Field 3 is the byte field; text that parses as a number is stored and later reads back as the
  // integer 3.
  ASSERT_TRUE(store_.WriteField(3, std::string("3")));  // a number given as text
  ASSERT_TRUE(store_.WriteField(4, std::string("\r\n┊?┊真")));
  // A refused write leaves the earlier value, which still reads as 3 after the restart.
  EXPECT_FALSE(store_.WriteField(3, std::string("三")));  // not a number: refused
  // The declaration has five fields, so field 6 does not exist.
  EXPECT_FALSE(store_.WriteField(6, std::string("x")));   // no such field
  ASSERT_TRUE(store_.AddBlankRecord());
  EXPECT_EQ(store_.CurrentRecordNumber(), 2u);
  // The new blank record is now current, and its text reads empty and its numbers read 0.
  EXPECT_EQ(store_.ReadText(1), "");  // a blank record reads empty
  EXPECT_EQ(store_.ReadInteger(3), 0);

  LibraryStore restarted;
  ASSERT_TRUE(restarted.SetDirectory(dir_));
  ASSERT_TRUE(restarted.OpenLibrary("元素库1"));
  ASSERT_EQ(restarted.RecordCount(), 2u);
  ASSERT_TRUE(restarted.GoToRecord(1));
  EXPECT_EQ(restarted.ReadText(1), "名");
  EXPECT_EQ(restarted.ReadText(2), long_content);
  EXPECT_EQ(restarted.ReadField(3), FieldValue(std::int64_t{3}));
  EXPECT_EQ(restarted.ReadText(4), "\r\n┊?┊真");
  EXPECT_EQ(restarted.ReadText(5), "");
  // Record numbers run from 1 to RecordCount, so both 0 and 3 fail.
  EXPECT_FALSE(restarted.GoToRecord(3));
  EXPECT_FALSE(restarted.GoToRecord(0));
}

// A record added with its values at once reads as one added blank and written field by
// field, in a batch and after a restart; a value that does not fit adds nothing.
TEST_F(LibraryStoreTest, AddRecordWritesItsValuesAtOnce) {
  ASSERT_TRUE(store_.CreateLibrary("元素库1", kElementDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("元素库1"));
  const std::string long_content(100000, 'z');
  ASSERT_TRUE(store_.BeginBatch());
  // Four values fill fields 1 to 4 in order, and field 5 stays blank.
  ASSERT_TRUE(store_.AddRecord({std::string("名"), long_content, std::string("3"),
                                std::string("\r\n┊?┊真")}));
  const Bookmark first = store_.CurrentBookmark();
  ASSERT_TRUE(store_.AddRecord({std::string("只有名")}));
  // "三" cannot go into the byte field, so the whole record is refused. RecordCount below stays 2.
  EXPECT_FALSE(store_.AddRecord({std::string("坏"), std::string(), std::string("三")}));
  // Six values for five fields are refused.
  EXPECT_FALSE(store_.AddRecord({FieldValue(), FieldValue(), FieldValue(), FieldValue(),
                                 FieldValue(), FieldValue()}));
  ASSERT_TRUE(store_.CommitBatch());
  EXPECT_EQ(store_.RecordCount(), 2u);
  EXPECT_TRUE(store_.FindByName("只有名", false));
  EXPECT_EQ(store_.CurrentRecordNumber(), 2u);

  LibraryStore restarted;
  ASSERT_TRUE(restarted.SetDirectory(dir_));
  ASSERT_TRUE(restarted.OpenLibrary("元素库1"));
  ASSERT_EQ(restarted.RecordCount(), 2u);
  // A bookmark taken inside the batch still finds its record after commit and restart.
  ASSERT_TRUE(restarted.GoToBookmark(first));
  EXPECT_EQ(restarted.ReadText(1), "名");
  EXPECT_EQ(restarted.ReadText(2), long_content);
  EXPECT_EQ(restarted.ReadField(3), FieldValue(std::int64_t{3}));
  EXPECT_EQ(restarted.ReadText(4), "\r\n┊?┊真");
  ASSERT_TRUE(restarted.GoToRecord(2));
  EXPECT_EQ(restarted.ReadText(1), "只有名");
  EXPECT_EQ(restarted.ReadText(2), "");
  EXPECT_EQ(restarted.ReadInteger(3), 0);
  // A field written later goes into the companion row the record already has.
  ASSERT_TRUE(restarted.WriteField(2, std::string("后写")));
  EXPECT_EQ(restarted.ReadText(2), "后写");
}

TEST_F(LibraryStoreTest, MarkedRecordsStayCountedUntilPurged) {
  ASSERT_TRUE(store_.CreateLibrary("库", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("库"));
  const auto bookmarks = AddNamed({"一", "二", "三", "四", "五"});
  for (const Bookmark b : {bookmarks[1], bookmarks[3]}) {
    ASSERT_TRUE(store_.GoToBookmark(b));
    ASSERT_TRUE(store_.DeleteRecord());
    EXPECT_TRUE(store_.IsDeleted());
  }
  // Marking a record does not remove it, so the count stays 5.
  EXPECT_EQ(store_.RecordCount(), 5u);
  EXPECT_THAT(LiveNames(), ElementsAre("一", "三", "五"));

  {  // a restart without purge still sees the marks
    LibraryStore restarted;
    ASSERT_TRUE(restarted.SetDirectory(dir_));
    ASSERT_TRUE(restarted.OpenLibrary("库"));
    EXPECT_EQ(restarted.RecordCount(), 5u);
    ASSERT_TRUE(restarted.GoToRecord(2));
    EXPECT_TRUE(restarted.IsDeleted());
    EXPECT_EQ(restarted.ReadText(2), "内容 二");  // a marked record keeps its fields
  }

  // Undelete one, purge the other: bookmarks of the survivors still find them.
  ASSERT_TRUE(store_.GoToBookmark(bookmarks[1]));
  // 二 is unmarked, so the purge removes only 四. PurgeAndCloseAll also closes the library, which
  // must be reopened.
  ASSERT_TRUE(store_.UndeleteRecord());
  EXPECT_EQ(store_.PurgeAndCloseAll(), 1u);
  EXPECT_FALSE(store_.IsOpen("库"));
  ASSERT_TRUE(store_.OpenLibrary("库"));
  EXPECT_EQ(store_.RecordCount(), 4u);
  EXPECT_THAT(LiveNames(), ElementsAre("一", "二", "三", "五"));
  ASSERT_TRUE(store_.GoToBookmark(bookmarks[4]));
  // 五 was record 5; with 四 gone it is record 4, yet its bookmark still finds it.
  EXPECT_EQ(store_.CurrentRecordNumber(), 4u);  // its record number changed
  EXPECT_EQ(store_.ReadText(2), "内容 五");
  EXPECT_FALSE(store_.GoToBookmark(bookmarks[3]));  // purged
  // A new record never takes the bookmark of a purged one.
  ASSERT_TRUE(store_.AddBlankRecord());
  // The new record's bookmark differs from all five earlier ones, including the purged 四.
  for (const Bookmark b : bookmarks) EXPECT_NE(store_.CurrentBookmark(), b);
}

TEST_F(LibraryStoreTest, ClearLibraryLeavesNothingToRestore) {
  ASSERT_TRUE(store_.CreateLibrary("库", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("库"));
  const auto bookmarks = AddNamed({"一", "二"});
  // The current record is 二, the last one added, and it is marked before the clear.
  ASSERT_TRUE(store_.DeleteRecord());
  // Clearing removes marked records as well, so there is nothing to undelete and nothing to find,
  // even with marked records included.
  ASSERT_TRUE(store_.ClearLibrary());
  EXPECT_EQ(store_.RecordCount(), 0u);
  EXPECT_FALSE(store_.GoToBookmark(bookmarks[1]));
  EXPECT_FALSE(store_.UndeleteRecord());
  EXPECT_FALSE(store_.FindByName("一", true));
  store_.PurgeAndCloseAll();
  ASSERT_TRUE(store_.OpenLibrary("库"));
  EXPECT_EQ(store_.RecordCount(), 0u);
}

TEST_F(LibraryStoreTest, FindByNameTakesTheFirstMatchInRecordOrder) {
  ASSERT_TRUE(store_.CreateLibrary("库", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("库"));
  // 乙 is at records 2, 3 and 5.
  AddNamed({"甲", "乙", "乙", "丙", "乙"});
  ASSERT_TRUE(store_.FindByName("乙", false));
  EXPECT_EQ(store_.CurrentRecordNumber(), 2u);
  store_.DeleteRecord();
  // With the second argument false, marked records are skipped, so the marked record 2 is passed
  // over for 3.
  ASSERT_TRUE(store_.FindByName("乙", false));
  EXPECT_EQ(store_.CurrentRecordNumber(), 3u);
  // With the second argument true, marked records are searched too, so record 2 is found again.
  ASSERT_TRUE(store_.FindByName("乙", true));
  EXPECT_EQ(store_.CurrentRecordNumber(), 2u);
  // A trailing space keeps a name from matching.
  EXPECT_FALSE(store_.FindByName("乙 ", false));  // names compare exactly
  EXPECT_FALSE(store_.FindByName("丁", true));

  // The index follows renames and new records.
  ASSERT_TRUE(store_.GoToRecord(1));
  // Renaming record 1 to 乙 makes it the first match, and 甲 can no longer be found at all.
  ASSERT_TRUE(store_.WriteField(1, std::string("乙")));
  ASSERT_TRUE(store_.FindByName("乙", false));
  EXPECT_EQ(store_.CurrentRecordNumber(), 1u);
  EXPECT_FALSE(store_.FindByName("甲", true));
  ASSERT_TRUE(store_.AddBlankRecord());
  ASSERT_TRUE(store_.WriteField(1, std::string("甲")));
  ASSERT_TRUE(store_.FindByName("甲", false));
  // The five earlier records plus this one make it record 6.
  EXPECT_EQ(store_.CurrentRecordNumber(), 6u);
}

TEST_F(LibraryStoreTest, EachLibraryKeepsItsOwnCurrentRecord) {
  ASSERT_TRUE(store_.CreateLibrary("A", kTemplateDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("B", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("A"));
  AddNamed({"a1", "a2"});
  ASSERT_TRUE(store_.OpenLibrary("B"));
  AddNamed({"b1"});
  EXPECT_EQ(store_.CurrentLibrary(), "B");
  ASSERT_TRUE(store_.OpenLibrary("A"));
  EXPECT_EQ(store_.RecordCount(), 2u);
  // Going back to A restores its own current record, a2, and not a position carried over from B.
  EXPECT_EQ(store_.ReadText(1), "a2");
}

TEST_F(LibraryStoreTest, ListsLibrariesInOneOrderWithinASessionAndAfterARestart) {
  // Created in this order; "shop" last, as a user adds a library and names it.
  for (const char* name : {"元素库2", "元素库10", "元素库1", "b", "元素库3"}) {
    // Libraries are created in this order; the checks below show the list follows LibraryNameLess,
    // not creation order.
    ASSERT_TRUE(store_.CreateLibrary(name, kElementDeclaration)) << name;
  }
  ASSERT_TRUE(store_.RenameLibrary("元素库3", "shop"));
  ASSERT_TRUE(store_.RenameLibrary("b", "元素库02"));
  // 元素库2 comes before 元素库02: the runs have equal value and the shorter run sorts first, as in the
  // case "库1" < "库01".
  const std::vector<std::string> expected = {"shop", "元素库1", "元素库2", "元素库02", "元素库10"};
  EXPECT_EQ(store_.ListLibraries(), expected);
  LibraryStore restarted;
  ASSERT_TRUE(restarted.SetDirectory(dir_));
  EXPECT_EQ(restarted.ListLibraries(), expected);
  ASSERT_TRUE(restarted.DeleteLibrary("元素库2"));
  ASSERT_TRUE(restarted.CreateLibrary("元素库9", kElementDeclaration));
  // The new library 元素库9 takes its place by value, between 元素库02 and 元素库10.
  EXPECT_THAT(restarted.ListLibraries(),
              ElementsAre("shop", "元素库1", "元素库02", "元素库9", "元素库10"));
}

TEST(LibraryNameOrder, ComparesRunsOfDigitsByValue) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // A digit run is compared by value before the text that follows, so "a9b" < "a10a". A prefix
  // sorts first ("a" < "a1", "" < "0"). Other characters compare by byte, so "A" < "a".
  const Case cases[] = {
      {"元素库2", "元素库10", true},
      {"元素库10", "元素库2", false},
      {"库1", "库01", true},
      {"库01", "库1", false},
      {"a9b", "a10a", true},
      {"a", "a1", true},
      {"a1", "a", false},
      {"a", "a", false},
      {"A", "a", true},
      {"x2y", "x2z", true},
      {"0", "", false},
      {"", "0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibraryNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

TEST_F(LibraryStoreTest, RenameMovesBothFilesOrNothing) {
  ASSERT_TRUE(store_.CreateLibrary("元素库1", kElementDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("元素库2", kElementDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("元素库3", kElementDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("元素库1"));
  AddNamed({"一"});

  // Renaming onto a taken name fails, and both libraries keep their records, as the counts below
  // show.
  EXPECT_FALSE(store_.RenameLibrary("元素库1", "元素库2"));  // taken
  EXPECT_THAT(store_.ListLibraries(), ElementsAre("元素库1", "元素库2", "元素库3"));
  ASSERT_TRUE(store_.OpenLibrary("元素库1"));
  EXPECT_EQ(store_.RecordCount(), 1u);
  ASSERT_TRUE(store_.OpenLibrary("元素库2"));
  EXPECT_EQ(store_.RecordCount(), 0u);

  // A stray companion file of the new name also blocks the rename.
  std::ofstream(File("新.EDT")) << "x";
  // The lone 新.EDT blocks the rename, even though no 新.EDB exists.
  EXPECT_FALSE(store_.RenameLibrary("元素库1", "新"));
  fs::remove(File("新.EDT"));

  ASSERT_TRUE(store_.RenameLibrary("元素库1", "新"));
  // The renamed library moves to the place of its new name.
  EXPECT_THAT(store_.ListLibraries(), ElementsAre("元素库2", "元素库3", "新"));
  EXPECT_FALSE(fs::exists(File("元素库1.EDB")));
  EXPECT_FALSE(fs::exists(File("元素库1.EDT")));
  ASSERT_TRUE(store_.OpenLibrary("新"));
  ASSERT_TRUE(store_.GoToRecord(1));
  EXPECT_EQ(store_.ReadText(2), "内容 一");
}

TEST_F(LibraryStoreTest, DeleteRemovesBothFiles) {
  ASSERT_TRUE(store_.CreateLibrary("甲", kTemplateDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("乙", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("甲"));
  // Deleting the open library leaves no current library.
  ASSERT_TRUE(store_.DeleteLibrary("甲"));
  EXPECT_FALSE(fs::exists(File("甲.EDB")));
  EXPECT_FALSE(fs::exists(File("甲.EDT")));
  EXPECT_EQ(store_.CurrentLibrary(), "");
  EXPECT_THAT(store_.ListLibraries(), ElementsAre("乙"));
  // The library is already gone, so a second delete fails.
  EXPECT_FALSE(store_.DeleteLibrary("甲"));
  store_.DeleteAllLibraries();
  EXPECT_EQ(store_.CountLibraries(), 0u);
  // DeleteAllLibraries leaves the directory empty.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(LibraryStoreTest, ABatchCommitsAsAWhole) {
  ASSERT_TRUE(store_.CreateLibrary("库", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("库"));
  ASSERT_TRUE(store_.BeginBatch());
  std::vector<std::string> names;
  for (int i = 0; i < 500; ++i) names.push_back("名" + std::to_string(i));
  AddNamed(names);
  ASSERT_TRUE(store_.CommitBatch());
  {
    // A second store on the same directory sees all 500 records once the batch is committed.
    LibraryStore other;
    ASSERT_TRUE(other.SetDirectory(dir_));
    ASSERT_TRUE(other.OpenLibrary("库"));
    EXPECT_EQ(other.RecordCount(), 500u);
  }
  // Closing the library ends an open batch and keeps its changes.
  ASSERT_TRUE(store_.BeginBatch());
  AddNamed({"半"});
  // CloseLibrary ends the open batch and keeps its change, so the count becomes 501.
  store_.CloseLibrary("库");
  ASSERT_TRUE(store_.OpenLibrary("库"));
  EXPECT_EQ(store_.RecordCount(), 501u);
}

// Files that are not libraries fail alone and stay untouched.
TEST_F(LibraryStoreTest, ABrokenLibraryFailsAloneAndIsNotOverwritten) {
  ASSERT_TRUE(store_.CreateLibrary("好", kTemplateDeclaration));
  ASSERT_TRUE(store_.CreateLibrary("原", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("原"));
  std::vector<std::string> names;
  // 300 names of over 300 bytes each push both files past 20000 bytes. The cut cases below still
  // leave real data in the files.
  for (int i = 0; i < 300; ++i) names.push_back(std::string(300, 'n') + std::to_string(i));
  ASSERT_TRUE(store_.BeginBatch());
  AddNamed(names);
  ASSERT_TRUE(store_.CommitBatch());
  store_.PurgeAndCloseAll();
  const std::string library_bytes = ReadFileBytes(File("原.EDB")).value();
  const std::string companion_bytes = ReadFileBytes(File("原.EDT")).value();
  ASSERT_GT(library_bytes.size(), 20000u);
  ASSERT_GT(companion_bytes.size(), 20000u);

  struct Case {
    std::string name;
    std::string edb;
    std::optional<std::string> edt;
  };
  // A real SQLite file that has a "records" table but a layout the store did not write.
  const std::string other_program_db = [&] {
    const fs::path path = File("other.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE records (id INTEGER PRIMARY KEY, f1 TEXT); INSERT INTO records "
                 "VALUES (1, 'x');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string bytes = ReadFileBytes(path).value();
    fs::remove(path);
    return bytes;
  }();
  // A pair of three records whose table lists them out of order: the first two cells of its
  // page swapped, which SQLite reads without complaint.
  const auto [out_of_order_db, out_of_order_companion] = [&] {
    const fs::path folder = File("乱");
    LibraryStore store;
    EXPECT_TRUE(store.SetDirectory(folder));
    EXPECT_TRUE(store.CreateLibrary("乱", kTemplateDeclaration));
    EXPECT_TRUE(store.OpenLibrary("乱"));
    EXPECT_TRUE(store.AddBlankRecord() && store.AddBlankRecord() && store.AddBlankRecord());
    store.PurgeAndCloseAll();
    const fs::path path = folder / "乱.EDB";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'records'", -1,
                       &statement, nullptr);
    // This is the root page number of the records table. SQLite numbers pages from 1.
    const int root = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    std::string bytes = ReadFileBytes(path).value();
    // The SQLite header holds the page size as a big-endian 16-bit value at offset 16, and page n
    // starts at (n - 1) * page_size.
    const std::size_t page_size =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    const std::size_t page = (root - 1) * page_size;
    EXPECT_EQ(bytes[page], '\x0D');  // a leaf page of a table
    // A table leaf page has an 8-byte header followed by 2-byte cell pointers. Swapping bytes 8-9
    // with 10-11 exchanges the first two cells.
    std::swap_ranges(bytes.begin() + page + 8, bytes.begin() + page + 10,
                     bytes.begin() + page + 10);
    return std::pair(bytes, ReadFileBytes(folder / "乱.EDT").value());
  }();
  // The helper folder is removed so it does not remain inside dir_ beside the libraries.
  fs::remove_all(File("乱"));
  const std::vector<Case> cases = {
      {"empty file", "", companion_bytes},
      {"records out of order", out_of_order_db, out_of_order_companion},
      {"garbage", std::string(5000, '\x5A'), companion_bytes},
      {"truncated", library_bytes.substr(0, library_bytes.size() / 2), companion_bytes},
      {"another program's database", other_program_db, companion_bytes},
      {"truncated companion", library_bytes,
       companion_bytes.substr(0, companion_bytes.size() - 4096)},
      {"missing companion", library_bytes, std::nullopt},
      {"companion of another library", library_bytes, ReadFileBytes(File("好.EDT")).value()},
  };
  for (const Case& c : cases) {
    // Each case writes 坏.EDB, removes any 坏.EDT, then writes a new 坏.EDT only when the case has
    // one.
    std::ofstream(File("坏.EDB"), std::ios::binary) << c.edb;
    fs::remove(File("坏.EDT"));
    if (c.edt) std::ofstream(File("坏.EDT"), std::ios::binary) << *c.edt;

    LibraryStore store;
    ASSERT_TRUE(store.SetDirectory(dir_));
    // A broken library is still listed by name.
    EXPECT_THAT(store.ListLibraries(), ElementsAre("原", "坏", "好")) << c.name;
    ASSERT_TRUE(store.OpenLibrary("好")) << c.name;
    // The failed open leaves 好 current and still writable, and the other libraries open as before.
    EXPECT_FALSE(store.OpenLibrary("坏")) << c.name;
    EXPECT_FALSE(store.LastError().empty()) << c.name;
    EXPECT_EQ(store.CurrentLibrary(), "好") << c.name;  // the failure changed nothing
    ASSERT_TRUE(store.AddBlankRecord()) << c.name;
    ASSERT_TRUE(store.OpenLibrary("原")) << c.name;
    EXPECT_EQ(store.RecordCount(), 300u) << c.name;
    // Creating over the name of a broken library is refused, and the check below shows its .EDB
    // bytes are untouched.
    EXPECT_FALSE(store.CreateLibrary("坏", kTemplateDeclaration)) << c.name;
    store.PurgeAndCloseAll();
    EXPECT_EQ(ReadFileBytes(File("坏.EDB")).value(), c.edb) << c.name;
  }
}

// A pair whose companion table lost its key (changed by another program, or damaged where the
// header still holds) opens and reads; writing a long field fails with a reason.
TEST_F(LibraryStoreTest, AFieldThatCannotBeWrittenFailsWithAReason) {
  ASSERT_TRUE(store_.CreateLibrary("改", kTemplateDeclaration));
  ASSERT_TRUE(store_.OpenLibrary("改"));
  AddNamed({"甲"});
  store_.PurgeAndCloseAll();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File("改.EDT").c_str(), &db), SQLITE_OK);
  // The same columns, but no key: a long field's write cannot be prepared.
  ASSERT_EQ(sqlite3_exec(db,
                         "ALTER TABLE long_fields RENAME TO old; CREATE TABLE long_fields AS "
                         "SELECT * FROM old; DROP TABLE old;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // CREATE TABLE AS copies the columns and rows but not the key, so the long field's row can no
  // longer be written.
  sqlite3_close(db);

  ASSERT_TRUE(store_.OpenLibrary("改")) << store_.LastError();
  ASSERT_TRUE(store_.GoToRecord(1));
  EXPECT_EQ(store_.ReadText(1), "甲");
  EXPECT_EQ(store_.ReadText(2), "内容 甲");
  // Field 2 lives in the companion table, so its write fails and sets LastError.
  EXPECT_FALSE(store_.WriteField(2, std::string("新内容")));
  EXPECT_FALSE(store_.LastError().empty());
  // Field 1 does not go through the companion table and still writes.
  EXPECT_TRUE(store_.WriteField(1, std::string("乙")));
  EXPECT_EQ(store_.ReadText(1), "乙");
}

}  // namespace
}  // namespace brenvo

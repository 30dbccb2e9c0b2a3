#include "library/library_stores.h"
#include "library/read_only_libraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "composition/element.h"
#include "library/library_record_list.h"
#include "support/temp_dir_test.h"

namespace brenvo {

using testing_support::TempDirTest;
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using LibraryStoresTest = TempDirTest;

TEST_F(LibraryStoresTest, AFreshHomeStartsWithTwoEmptyLibrariesPerStore) {
  LibraryStore templates;
  LibraryStore elements;
  EXPECT_EQ(PrepareStore(templates, TemplateStoreDefinition(), dir_), std::nullopt);
  EXPECT_EQ(PrepareStore(elements, ElementStoreDefinition(), dir_), std::nullopt);
  EXPECT_THAT(templates.ListLibraries(), ElementsAre("模板库1", "模板库2"));
  EXPECT_THAT(elements.ListLibraries(), ElementsAre("元素库1", "元素库2"));
  EXPECT_TRUE(fs::exists(File("程序数据/元素库/元素库2.EDT")));
  for (const char* name : {"元素库1", "元素库2"}) {
    ASSERT_TRUE(elements.OpenLibrary(name));
    EXPECT_EQ(elements.RecordCount(), 0u);
    EXPECT_EQ(elements.Fields().size(), 5u);
  }
  // A second start finds them and adds none.
  LibraryStore again;
  PrepareStore(again, TemplateStoreDefinition(), dir_);
  EXPECT_EQ(again.CountLibraries(), 2u);
}

TEST_F(LibraryStoresTest, ADirectoryThatCannotBeMadeGivesTheStoresMessage) {
  std::ofstream(File("程序数据")) << "a file where the directory should be";
  LibraryStore store;
  EXPECT_EQ(PrepareStore(store, ElementStoreDefinition(), dir_),
            "元素库初始化失败！请检测磁盘是否可写，或您是否有权限执行程序！");
  EXPECT_EQ(store.CountLibraries(), 0u);
}

TEST_F(LibraryStoresTest, NewLibrariesAreNumberedPastTheCount) {
  LibraryStore store;
  ASSERT_TRUE(store.SetDirectory(dir_));
  ASSERT_TRUE(store.CreateLibrary("模板库1", kTemplateDeclaration));
  ASSERT_TRUE(store.CreateLibrary("模板库3", kTemplateDeclaration));
  // Count 2: number 3 is taken, so 4.
  EXPECT_EQ(CreateNumberedLibrary(store, TemplateStoreDefinition()), "模板库4");
  EXPECT_THAT(store.ListLibraries(), ElementsAre("模板库1", "模板库3", "模板库4"));

  fs::remove_all(dir_);  // nothing can be created any more
  std::string message;
  EXPECT_EQ(CreateNumberedLibrary(store, TemplateStoreDefinition(), &message), std::nullopt);
  EXPECT_EQ(message, "新建模板库失败！请检查‘" + PathToUtf8(dir_) + "/’是否被锁定！请过后重试！");
}

TEST_F(LibraryStoresTest, RecordsAreAddedSavedAndListedAsTheTreeShowsThem) {
  LibraryStore store;
  ASSERT_EQ(PrepareStore(store, TemplateStoreDefinition(), dir_), std::nullopt);
  const auto first = AddTemplateRecord(store, "模板库1", "首页", "");
  const auto second = AddTemplateRecord(store, "模板库1", "内页", "【标题】");
  const auto third = AddTemplateRecord(store, "模板库1", "旧页", "x");
  ASSERT_TRUE(first && second && third);
  ASSERT_TRUE(store.GoToBookmark(*first));
  EXPECT_EQ(store.ReadText(2), " ");  // an empty template is stored as one blank
  ASSERT_TRUE(SaveTemplateRecord(store, "模板库1", *second, "新内容"));
  ASSERT_TRUE(DeleteRecordAt(store, "模板库1", *third));

  const auto live = ListLiveRecords(store, "模板库1");
  ASSERT_TRUE(live.has_value());
  ASSERT_EQ(live->size(), 2u);
  EXPECT_EQ((*live)[0].name, "首页");
  EXPECT_EQ((*live)[1].name, "内页");
  EXPECT_EQ((*live)[1].bookmark, *second);
  EXPECT_FALSE(ListLiveRecords(store, "没有的库").has_value());

  LibraryStore elements;
  ASSERT_EQ(PrepareStore(elements, ElementStoreDefinition(), dir_), std::nullopt);
  const auto element = AddElementRecord(elements, "元素库1", {"名", "内容", 3, "8┊?┊800"});
  ASSERT_TRUE(element);
  ASSERT_TRUE(SaveElementRecord(elements, "元素库1", *element, {"名", "不存", 1, "5"}, false));
  ASSERT_TRUE(elements.GoToBookmark(*element));
  EXPECT_EQ(elements.ReadText(2), "内容");  // not saved without the content
  EXPECT_EQ(elements.ReadInteger(3), 1);
  EXPECT_EQ(elements.ReadText(4), "5");
}

// Element lookup and template listing of the composition layer over real library files.
TEST_F(LibraryStoresTest, CompositionReadsElementsAndTemplatesFromLibraries) {
  LibraryStore elements;
  ASSERT_EQ(PrepareStore(elements, ElementStoreDefinition(), dir_), std::nullopt);
  ASSERT_TRUE(elements.CreateLibrary("元素库3", kElementDeclaration));
  AddElementRecord(elements, "元素库1", {"甲", "库一的甲", 0, ""});
  const auto deleted = AddElementRecord(elements, "元素库2", {"乙", "删掉的乙", 0, ""});
  AddElementRecord(elements, "元素库2", {"乙", "库二的乙", 0, "\r\n┊?┊真"});
  AddElementRecord(elements, "元素库2", {"甲", "库二的甲", 0, ""});
  AddElementRecord(elements, "元素库3", {"丙", "库三的丙", 3, "10┊?┊20"});
  DeleteRecordAt(elements, "元素库2", *deleted);

  const LibraryRecordList one(elements, "元素库1");
  const LibraryRecordList two(elements, "元素库2");
  const LibraryRecordList three(elements, "元素库3");
  const ActiveElementLibraries active = {&two, &one, &three};
  struct Case {
    std::string name;
    std::optional<std::string> content;
  };
  for (const Case& c : std::vector<Case>{{"甲", "库二的甲"},  // the first library wins
                                         {"乙", "库二的乙"},  // the marked one is skipped
                                         {"丙", "库三的丙"},
                                         {"丁", std::nullopt}}) {
    const auto element = FindElement(active, c.name);
    EXPECT_EQ(element ? std::optional<std::string>(element->content) : std::nullopt, c.content)
        << c.name;
  }
  const auto third = FindElement(active, "丙");
  ASSERT_TRUE(third);
  EXPECT_EQ(static_cast<int>(third->kind), 3);

  LibraryStore templates;
  ASSERT_EQ(PrepareStore(templates, TemplateStoreDefinition(), dir_), std::nullopt);
  AddTemplateRecord(templates, "模板库1", "a", "第一");
  const auto gone = AddTemplateRecord(templates, "模板库1", "b", "第二");
  AddTemplateRecord(templates, "模板库1", "c", "第三");
  DeleteRecordAt(templates, "模板库1", *gone);
  const LibraryRecordList library(templates, "模板库1");
  EXPECT_THAT(TemplateTexts({&library, std::nullopt}), ElementsAre("第一", "第三"));
  EXPECT_THAT(TemplateTexts({&library, 3}), ElementsAre("第三"));
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// A worker's own read-only handle: it reads what the files hold, changes nothing, and leaves
// the window's store where it was.
TEST_F(LibraryStoresTest, ReadOnlyLibrariesReadWithoutMovingOrChangingAnything) {
  LibraryStore window;
  ASSERT_EQ(PrepareStore(window, ElementStoreDefinition(), dir_), std::nullopt);
  AddElementRecord(window, "元素库1", {"甲", "一", 0, ""});
  const auto gone = AddElementRecord(window, "元素库1", {"乙", "删掉的", 0, ""});
  AddElementRecord(window, "元素库2", {"丙", "二", 0, ""});
  DeleteRecordAt(window, "元素库1", *gone);
  ASSERT_TRUE(window.OpenLibrary("元素库2"));
  ASSERT_TRUE(window.GoToRecord(1));
  const fs::path directory = window.Directory();
  const auto before = ReadFileBytes(directory / PathFromUtf8("元素库1.EDB"));

  ReadOnlyLibraries worker(directory, {"元素库1", "没有的库"});
  ASSERT_EQ(worker.Lists().size(), 2u);
  const RecordList& one = *worker.Lists()[0];
  ASSERT_EQ(one.RecordCount(), 2u);
  EXPECT_EQ(one.ReadRecord(1).content, "一");
  EXPECT_TRUE(one.IsDeleted(2));
  EXPECT_EQ(worker.Lists()[1]->RecordCount(), 0u);
  EXPECT_EQ(window.CurrentLibrary(), "元素库2");
  EXPECT_EQ(window.ReadText(1), "丙");

  LibraryStore read_only(StoreAccess::kReadOnly);
  ASSERT_TRUE(read_only.SetDirectory(directory));
  ASSERT_TRUE(read_only.OpenLibrary("元素库1"));
  ASSERT_TRUE(read_only.GoToRecord(1));
  EXPECT_FALSE(read_only.WriteField(2, std::string("改")));
  EXPECT_FALSE(read_only.AddBlankRecord());
  EXPECT_FALSE(read_only.CreateLibrary("新库", kElementDeclaration));
  EXPECT_FALSE(read_only.DeleteLibrary("元素库1"));
  EXPECT_FALSE(read_only.RenameLibrary("元素库1", "改名"));
  read_only.PurgeAndCloseAll();  // the marked record stays
  EXPECT_EQ(ReadFileBytes(directory / PathFromUtf8("元素库1.EDB")), before);
  EXPECT_FALSE(fs::exists(directory / PathFromUtf8("新库.EDB")));

  LibraryStore missing(StoreAccess::kReadOnly);  // a read-only store makes no directory
  EXPECT_FALSE(missing.SetDirectory(dir_ / "none"));
  EXPECT_FALSE(fs::exists(dir_ / "none"));
}

}  // namespace
}  // namespace brenvo

// The rules of the template editing aids, on library files in a temporary folder.

#include "workbench/editing_aids.h"

#include <gtest/gtest.h>

#include "library/library_stores.h"
#include "support/temp_dir_test.h"

namespace brenvo {
namespace {

class EditingAidsTest : public testing_support::TempDirTest {
 protected:
  // Builds three elements and then deletes 乙, so the library holds a deleted record for the
  // restore case. PrepareStore returns a value only on failure.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_FALSE(PrepareStore(store_, ElementStoreDefinition(), dir_).has_value());
    for (const char* name : {"天气", "乙", "天"}) {
      ASSERT_TRUE(AddElementRecord(store_, "元素库1", {name, std::string(name) + "的内容", 0, ""}));
    }
    ASSERT_TRUE(store_.FindByName("乙", false) && store_.DeleteRecord());
  }

  std::string Content(const std::string& name) {
    return store_.OpenLibrary("元素库1") && store_.FindByName(name, true) ? store_.ReadText(2)
                                                                        : "<none>";
  }

  LibraryStore store_;
};

TEST_F(EditingAidsTest, EnsuringAnElementMakesRestoresOrLeavesIt) {
  const EnsuredElement made = EnsureElement(store_, "元素库1", "甲");
  EXPECT_EQ(made.state, EnsuredState::kMade);
  // The bookmark leads back to the new record. Its fields are the name, empty content, zero and
  // the aid element settings.
  EXPECT_TRUE(store_.GoToBookmark(made.bookmark));
  EXPECT_EQ(store_.ReadText(1), "甲");
  EXPECT_EQ(store_.ReadText(2), "");
  EXPECT_EQ(store_.ReadInteger(3), 0);
  EXPECT_EQ(store_.ReadText(4), kAidElementSettings);

  // The second reference to the same name finds it.
  EXPECT_EQ(EnsureElement(store_, "元素库1", "甲").state, EnsuredState::kPresent);
  EXPECT_EQ(EnsureElement(store_, "元素库1", "甲").bookmark, made.bookmark);

  // A deleted element comes back, empty, instead of a second record.
  const std::size_t records = store_.RecordCount();
  // The deleted 乙 record is reused and undeleted with empty content, so the count stays the same.
  const EnsuredElement restored = EnsureElement(store_, "元素库1", "乙");
  EXPECT_EQ(restored.state, EnsuredState::kRestored);
  EXPECT_EQ(store_.RecordCount(), records);
  EXPECT_FALSE(store_.IsDeleted());
  EXPECT_EQ(Content("乙"), "");

  const EnsuredElement present = EnsureElement(store_, "元素库1", "天");
  EXPECT_EQ(present.state, EnsuredState::kPresent);
  // An existing element returns its content along with the kPresent state.
  EXPECT_EQ(present.content, "天的内容");

  // An unknown library gives kFailed.
  EXPECT_EQ(EnsureElement(store_, "没有这个库", "天").state, EnsuredState::kFailed);
}

TEST_F(EditingAidsTest, NamesOfTheLibrariesIncludeDeletedRecords) {
  // Names are listed in record order, deleted 乙 included. Libraries with no records here add
  // nothing.
  EXPECT_EQ(LibraryElementNames(store_, {"元素库1", "元素库2", "没有这个库"}),
            (std::vector<std::string>{"天气", "乙", "天"}));
  EXPECT_TRUE(LibraryElementNames(store_, {"元素库2"}).empty());
}

TEST(EditingAidRulesTest, ReferencesLookUpsCompletionAndTheGuard) {
  // Names inside 【】 come out in order, duplicates included. An empty pair is skipped, and in
  // 【a【丙】】 only the innermost 丙 is taken.
  EXPECT_EQ(ReferencedNames("【甲】和【乙】【甲】【】【a【丙】】"),
            (std::vector<std::string>{"甲", "乙", "甲", "丙"}));

  // The word is added as a new line unless it is already one of the lines. Empty content gives
  // just the word.
  EXPECT_EQ(LookedUpContent("美丽\r\n漂亮\r\n", "好看"), "美丽\r\n漂亮\r\n好看");
  EXPECT_EQ(LookedUpContent("好看\r\n美丽\r\n", "好看"), "好看\r\n美丽\r\n");
  EXPECT_EQ(LookedUpContent("", "丑陋"), "丑陋");
  // The look-up is skipped only when the flag is on and the content is not empty.
  EXPECT_TRUE(SkipsLookUp(true, "有内容"));
  EXPECT_FALSE(SkipsLookUp(true, ""));
  EXPECT_FALSE(SkipsLookUp(false, "有内容"));

  // Gives the text from the last 【 to the end, or none when there is no 【.
  EXPECT_EQ(CompletionFragment("前【甲】后【zw"), std::optional<std::string>("【zw"));
  EXPECT_EQ(CompletionFragment("【"), std::optional<std::string>("【"));
  EXPECT_EQ(CompletionFragment("没有括号"), std::nullopt);
  // Six pixels per byte of the fragment in the system code page: 【 is two bytes.
  EXPECT_EQ(CompletionListLeft(100, "【zw"), 100 + 6 * 4 + 10);

  // A single "\r\n" or a separator with no line break is fine. A second "\r\n", or text around the
  // break, counts as extra.
  EXPECT_FALSE(SeparatorHasExtraBreaks("\r\n"));
  EXPECT_FALSE(SeparatorHasExtraBreaks("|"));
  EXPECT_TRUE(SeparatorHasExtraBreaks("\r\n\r\n"));
  EXPECT_TRUE(SeparatorHasExtraBreaks("a\r\nb\r\n"));
}

}  // namespace
}  // namespace brenvo

#include "composition/unresolved_references.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::Blocks;

TEST(UnresolvedReferencesTest, NamesWhatNoActiveLibraryHoldsInOrderOfFirstReference) {
  MemoryRecordList first({Blocks("A", "【inner】a"), Blocks("B", "b")});
  MemoryRecordList second({Blocks("C", "【B】【deep】")});
  second.Add(Blocks("gone", "g"));
  second.MarkDeleted(2);
  const std::vector<std::string> templates = {"【z】【A】【C】【z】",
                                              "【gone】【】【a【B】】【y】"};

  // Without nesting only the templates are read; each name once, across templates.
  EXPECT_THAT(UnresolvedReferences(templates, {&first, &second}, {}),
              ElementsAre("z", "gone", "y"));
  // With nesting the contents of the elements they reach count too, as loading reads them.
  EXPECT_THAT(UnresolvedReferences(templates, {&first, &second}, {.nest_elements = true}),
              ElementsAre("z", "inner", "deep", "gone", "y"));
  // A library that is not active does not help.
  EXPECT_THAT(UnresolvedReferences({"【A】【C】"}, {&first}, {}), ElementsAre("C"));
  EXPECT_THAT(UnresolvedReferences({"【A】【B】 plain 【 text"}, {&first}, {}), IsEmpty());
}

TEST(UnresolvedReferencesTest, TextNamesTheFirstTenAndCountsThemAll) {
  EXPECT_EQ(UnresolvedReferencesText({}), "");
  EXPECT_EQ(UnresolvedReferencesText({"形容词", "b"}), "未找到的元素（原样保留）：【形容词】【b】");
  std::vector<std::string> many;
  for (int i = 1; i <= 12; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(
      UnresolvedReferencesText(many),
      "未找到的元素（原样保留）：【1】【2】【3】【4】【5】【6】【7】【8】【9】【10】等 12 个");
}

}  // namespace
}  // namespace brenvo

#include "regex_assistant/column_template.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

struct TemplateCase {
  std::string_view what;
  std::string_view text;
  std::vector<std::string_view> groups;
  std::string_view expected;  // row 7, match "M"
};

TEST(ColumnTemplateTest, ReferencesBecomeTheRowsColumns) {
  const std::vector<std::string_view> twelve = {"g1", "g2", "g3", "g4",  "g5",  "g6",
                                                "g7", "g8", "g9", "g10", "g11", "g12"};
  const TemplateCase cases[] = {
      {"empty template is the match", "", {}, "M"},
      {"row number and match", "##\t#0", {}, "7\tM"},
      {"group, hyphen, match", "#1-#0", {"a"}, "a-M"},
      {"#-1 is the row number too", "#-1.", {}, "7."},
      {"two-digit group when it exists", "#12|#1", twelve, "g12|g1"},
      {"group 1 and a digit when there is one group", "#12", {"a"}, "a2"},
      {"leading zero is #0 and a digit", "#01", {"a"}, "M1"},
      {"three hashes", "###", {}, "7#"},
      {"a hash before nothing else stays", "#x # #", {}, "#x # #"},
      {"group beyond the row is text", "#3", {"a"}, "#3"},
      {"unmatched group is empty", "[#1]", {""}, "[]"},
  };
  for (const TemplateCase& c : cases) {
    const ColumnTemplate t(c.text, c.groups.size());
    EXPECT_EQ(t.Line(7, "M", c.groups), c.expected) << c.what;
  }
}

// Extracted HTML is full of "#000" and "#1" anchors; what a column brings in is never read
// as a reference itself.
TEST(ColumnTemplateTest, InsertedTextIsNotExpandedAgain) {
  const ColumnTemplate t("#1=#0", 1);
  EXPECT_EQ(t.Line(1, "color:#0f0", {"#0"}), "#0=color:#0f0");
  const ColumnTemplate row("## #0", 0);
  EXPECT_EQ(row.Line(2, "#-1", {}), "2 #-1");
}

}  // namespace
}  // namespace brenvo

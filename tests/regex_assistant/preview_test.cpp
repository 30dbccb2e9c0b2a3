#include "regex_assistant/preview.h"

#include <gtest/gtest.h>

#include <string>

#include "core/stop_flag.h"

namespace brenvo {
namespace {

struct Row {
  std::string match;
  std::vector<std::string> groups;
  bool operator==(const Row&) const = default;
};

std::vector<Row> RowsOf(const ExtractionPreview& p) {
  std::vector<Row> rows;
  for (std::size_t r = 0; r < p.RowCount(); ++r) {
    Row row{std::string(p.MatchText(r)), {}};
    for (int g = 1; g <= p.GroupCount(); ++g) row.groups.emplace_back(p.GroupText(r, g));
    rows.push_back(row);
  }
  return rows;
}

struct ExtractionCase {
  std::string_view what;
  std::string_view pattern;
  RegexFlags flags;
  std::string_view text;
  std::vector<Row> rows;
  std::string_view header;
};

TEST(ExtractionPreviewTest, RowsGroupsAndHeader) {
  const RegexFlags plain{};
  const ExtractionCase cases[] = {
      {"two groups, three matches",
       "(\\w)=(\\d)",
       plain,
       "a=1 b=2 c=3",
       {{"a=1", {"a", "1"}}, {"b=2", {"b", "2"}}, {"c=3", {"c", "3"}}},
       "提取结果 - 提取数量:3,子文本数量:2"},
      {"no groups",
       "\\d",
       plain,
       "a1b2",
       {{"1", {}}, {"2", {}}},
       "提取结果 - 提取数量:2,子文本数量:0"},
      {"global off keeps one row",
       "\\d",
       {true, false, false},
       "1 2 3",
       {{"1", {}}},
       "提取结果 - 提取数量:1,子文本数量:0"},
      {"case folded",
       "abc",
       {true, false, true},
       "ABC abc",
       {{"ABC", {}}, {"abc", {}}},
       "提取结果 - 提取数量:2,子文本数量:0"},
      {"case kept",
       "abc",
       {false, false, true},
       "ABC abc",
       {{"abc", {}}},
       "提取结果 - 提取数量:1,子文本数量:0"},
      {"multiline anchors",
       "^\\d+$",
       {true, true, true},
       "12\r\n34",
       {{"12", {}}, {"34", {}}},
       "提取结果 - 提取数量:2,子文本数量:0"},
      {"without multiline",
       "^\\d+$",
       {true, false, true},
       "12\r\n34",
       {},
       "提取结果 - 完全没有匹配项目"},
      {"a group that took no part is empty",
       "(a)|(b)",
       plain,
       "b",
       {{"b", {"", "b"}}},
       "提取结果 - 提取数量:1,子文本数量:2"},
      {"Chinese",
       "[\\u4e00-\\u9fa5]{2,}",
       plain,
       "我们 say 你好呀",
       {{"我们", {}}, {"你好呀", {}}},
       "提取结果 - 提取数量:2,子文本数量:0"},
      {"no match", "z", plain, "abc", {}, "提取结果 - 完全没有匹配项目"},
  };
  for (const ExtractionCase& c : cases) {
    const ExtractionPreview p = RunExtractionPreview(c.pattern, c.flags, c.text);
    EXPECT_EQ(RowsOf(p), c.rows) << c.what;
    EXPECT_EQ(p.HeaderCaption(), c.header) << c.what;
    EXPECT_EQ(p.HeaderIsAlert(), c.rows.empty()) << c.what;
    EXPECT_TRUE(p.ProblemText().empty()) << c.what;
  }
}

TEST(ExtractionPreviewTest, OffsetsSelectTheMatchInUtf16Text) {
  // "𠀀" is two UTF-16 units: the window selects by those.
  const ExtractionPreview p = RunExtractionPreview("b+", {}, "𠀀a中bb");
  ASSERT_EQ(p.RowCount(), 1u);
  EXPECT_EQ(p.Match(0).first_index, 4u);
  EXPECT_EQ(p.Match(0).length, 2u);
}

TEST(ExtractionPreviewTest, InvalidPatternShowsNoMatchAndWhereItIsWrong) {
  const ExtractionPreview p = RunExtractionPreview("ab(c", {}, "abc");
  EXPECT_EQ(p.RowCount(), 0u);
  EXPECT_TRUE(p.HeaderIsAlert());
  EXPECT_EQ(p.HeaderCaption(), "提取结果 - 完全没有匹配项目");
  EXPECT_FALSE(p.Problem().valid);
  EXPECT_EQ(p.Problem().offset, 4u);
  EXPECT_EQ(p.ProblemText(), "表达式有误：缺少右括号 )（位置 4）");
}

TEST(ExtractionPreviewTest, RunawayBacktrackingIsCutOffWithANotice) {
  const std::string text = std::string(40, 'a') + "c" + " aab";
  const ExtractionPreview p = RunExtractionPreview("(a+)+b", {}, text);
  EXPECT_TRUE(p.Problem().limit_reached);
  EXPECT_FALSE(p.ProblemText().empty());
  EXPECT_NE(p.HeaderCaption().find("回溯过多"), std::string::npos) << p.HeaderCaption();
}

TEST(ExtractionPreviewTest, StopFlagEndsTheRunAndSaysSo) {
  StopFlag stop;
  stop.Set();
  const ExtractionPreview p = RunExtractionPreview("a", {}, std::string(1000, 'a'), &stop);
  EXPECT_TRUE(p.Stopped());
  EXPECT_LT(p.RowCount(), 1000u);
}

TEST(ExtractionPreviewTest, CopyByTemplateJoinsOneLinePerRow) {
  const ExtractionPreview p = RunExtractionPreview("(\\w)=(\\d)", {}, "a=1 b=2");
  EXPECT_EQ(p.CopyByTemplate("##\t#0", "\r\n"), "1\ta=1\r\n2\tb=2");
  EXPECT_EQ(p.CopyByTemplate("#2#1", "\n"), "1a\n2b");
  EXPECT_EQ(p.CopyByTemplate("", "\n"), "a=1\nb=2");
  EXPECT_EQ(GroupColumnTitle(3), "子文本 (3)");
}

struct ReplacementCase {
  std::string_view what;
  std::string_view pattern;
  RegexFlags flags;
  std::string_view text;
  std::string_view replacement;
  std::string_view expected;
};

TEST(ReplacementPreviewTest, ReplacesWithGroupsAndFlags) {
  const ReplacementCase cases[] = {
      {"global", "(\\d)", {}, "a1b2", "【$1】", "a【1】b【2】"},
      {"first only", "(\\d)", {true, false, false}, "a1b2", "【$1】", "a【1】b2"},
      {"whole match and dollar", "\\d+", {}, "x12", "$$$&", "x$12"},
      {"swap dates", "(\\d{4})-(\\d{2})-(\\d{2})", {}, "2024-05-01", "$2/$3/$1", "05/01/2024"},
      {"no match leaves the text", "z", {}, "abc", "Z", "abc"},
  };
  for (const ReplacementCase& c : cases) {
    const ReplacementPreview p = RunReplacementPreview(c.pattern, c.flags, c.text, c.replacement);
    EXPECT_EQ(p.text, c.expected) << c.what;
    EXPECT_TRUE(p.problem.valid) << c.what;
  }
}

TEST(ReplacementPreviewTest, InvalidPatternLeavesTheTextAndExplains) {
  const ReplacementPreview p = RunReplacementPreview("[a", {}, "abc", "x");
  EXPECT_EQ(p.text, "abc");
  EXPECT_FALSE(p.problem.valid);
  EXPECT_FALSE(DescribeProblem(p.problem).empty());
}

}  // namespace
}  // namespace brenvo

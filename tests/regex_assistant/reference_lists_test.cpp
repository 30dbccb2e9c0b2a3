#include "regex_assistant/reference_lists.h"

#include <gtest/gtest.h>

#include "regex/regex_object.h"

namespace brenvo {
namespace {

const ReferenceEntry* FindClassic(std::string_view name) {
  for (const ReferenceEntry& e : ClassicExpressions()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

TEST(ReferenceLinesTest, SplitsAtTheFirstMarkAndTakesLinesWithoutOneAsHeaders) {
  const auto entries = ParseReferenceLines("*** 组 ***\r\na::b::c\r\nx::");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].is_header);
  EXPECT_EQ(entries[0].name, "*** 组 ***");
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_EQ(entries[1].text, "b::c");
  EXPECT_FALSE(entries[2].is_header);
  EXPECT_EQ(entries[2].text, "");
}

TEST(ClassicExpressionsTest, ThirtySevenRowsInFiveGroupsEveryExpressionCompiles) {
  const auto& rows = ClassicExpressions();
  ASSERT_EQ(rows.size(), 37u);
  std::vector<std::string> headers;
  for (const ReferenceEntry& row : rows) {
    if (row.is_header) {
      headers.push_back(row.name);
      EXPECT_TRUE(row.text.empty());
      continue;
    }
    RegexObject regex;
    regex.Create(row.text, false, false, true);
    EXPECT_TRUE(regex.PatternValid()) << row.name << ": " << regex.ErrorMessage();
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"*** 网页 ***", "*** 号码 ***", "*** 字符 ***",
                                               "*** 英文 ***", "*** 数字 ***"}));
  EXPECT_EQ(rows[1].name, "匹配HTML标记");
  EXPECT_EQ(rows[15].text, "[\\u4e00-\\u9fa5]");
  EXPECT_EQ(rows[36].name, "匹配非正浮点数(负浮点数 + 0)");
}

// What users pick these rows for, on text where the answer is plain.
TEST(ClassicExpressionsTest, RowsFindWhatTheirNamesSay) {
  struct Case {
    std::string_view name;
    std::string_view subject;
    std::vector<std::string> matches;
  };
  const Case cases[] = {
      {"匹配中文字符", "a中b文", {"中", "文"}},
      {"匹配中国邮政编码", "邮编 1000801 与 100080。", {"100080"}},
      {"匹配IP地址", "从 192.168.0.1 来", {"192.168.0.1"}},
      {"匹配Email地址", "写信给 li.ming@mail.example.cn 吧", {"li.ming@mail.example.cn"}},
      {"匹配链接地址", R"(<a href="http://a.cn/x">甲</a>)", {R"(href="http://a.cn/x")"}},
      {"匹配多行文本", "开头一\r\n二结尾", {"开头一\r\n二结尾"}},
      {"匹配浮点数", "-3.25", {"-3.25"}},
      {"匹配浮点数", "abc", {}},
  };
  for (const Case& c : cases) {
    const ReferenceEntry* row = FindClassic(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    RegexObject regex;
    regex.Create(row->text, true, false, true);
    const int n = regex.Execute(c.subject);
    std::vector<std::string> found;
    for (int i = 1; i <= n; ++i) found.push_back(regex.MatchText(i));
    EXPECT_EQ(found, c.matches) << c.name;
  }
}

TEST(SyntaxReferenceTest, ThirtyOneConstructsInOrderEachExplained) {
  const auto& rows = SyntaxReference();
  std::vector<std::string> constructs;
  for (const ReferenceEntry& row : rows) {
    constructs.push_back(row.name);
    EXPECT_FALSE(row.is_header);
    EXPECT_FALSE(row.text.empty()) << row.name;
  }
  const std::vector<std::string> expected = {
      "\\",  "^",   "$",    "*",     "+",     "?",      ".",     "(pattern)",
      "x|y", "{n}", "{n,}", "{n,m}", "[xyz]", "[^xyz]", "[a-z]", "[^m-z]",
      "\\b", "\\B", "\\d",  "\\D",   "\\f",   "\\n",    "\\r",   "\\s",
      "\\S", "\\t", "\\v",  "\\w",   "\\W",   "\\num",  "\\n"};
  EXPECT_EQ(constructs, expected);
}

}  // namespace
}  // namespace brenvo

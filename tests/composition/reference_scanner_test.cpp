#include "composition/reference_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition/element.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

std::vector<std::string> ScanNames(std::string_view text) {
  std::vector<std::string> names;
  ReferenceScanner scanner(text);
  while (const auto reference = scanner.Next()) names.emplace_back(reference->name);
  return names;
}

std::vector<std::string> RegexNames(std::string_view text) {
  RegexObject regex;
  regex.Create(kReferencePattern);
  std::vector<std::string> names;
  const int count = regex.Execute(text);
  for (int i = 1; i <= count; ++i) names.push_back(regex.SubmatchText(i, 1));
  return names;
}

TEST(ReferenceScanner, FindsWhatTheReferencePatternFinds) {
  const std::vector<std::string> texts = {
      "",
      "no references",
      "【A】",
      "x【A】y【B c】z",
      "【a【b】】",  // brackets do not nest
      "【】【A】",   // an empty name is no reference
      "】【A】【",
      "【【【A】",
      "【A\r\nB】",  // line breaks belong to the name
      "【甲】。【乙】【甲】",
      "【】】【",
      "\xE3\x80【A】\xE3",  // stray lead bytes around a reference
  };
  for (const std::string& text : texts) EXPECT_EQ(ScanNames(text), RegexNames(text)) << text;
}

TEST(ReferenceScanner, ReportsOffsetsOfWholeTags) {
  ReferenceScanner scanner("ab【名】");
  const auto reference = scanner.Next();
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->offset, 2u);
  EXPECT_EQ(reference->length, std::string("【名】").size());
  EXPECT_FALSE(scanner.Next());
}

TEST(ReferenceScanner, BracketCounting) {
  EXPECT_FALSE(ContainsTagBracket("。，！「」"));  // other CJK punctuation shares the lead bytes
  EXPECT_TRUE(ContainsTagBracket("a】"));
  EXPECT_EQ(CountTagBrackets("【a【b】】"), 4u);
}

}  // namespace
}  // namespace brenvo

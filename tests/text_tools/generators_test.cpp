/*
 * Checks the sequence and random-time generators. GenerateSequence is compared as comma-joined
 * text over a table of option sets, and is checked for refusing sequences too long to produce.
 * FillTimeTemplate is run with fixed seeds and must keep each field inside both its range and its
 * calendar field. GenerateRandomTimes is checked for its line count and for cycling through the
 * templates.
 */
#include "text_tools/generators.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/split_text.h"

namespace brenvo {
namespace {

// Only start, step and end are set; every other field keeps the SequenceOptions default unless the
// case changes it.
SequenceOptions Sequence(std::int64_t start, std::int64_t step, std::int64_t end) {
  SequenceOptions options;
  options.start = start;
  options.step = step;
  options.end = end;
  return options;
}

TEST(SequenceTest, Cases) {
  struct Case {
    const char* name;
    SequenceOptions options;
    const char* expected;
  };
  std::vector<Case> cases;
  {
    auto o = Sequence(1, 1, 20);
    o.align = true;
    std::string all;
    // A null expectation makes the loop check the item count and the first and last items instead
    // of the whole text.
    cases.push_back({"aligned", o, nullptr});
  }
  auto chinese = Sequence(8, 1, 12);
  chinese.chinese = true;
  cases.push_back({"numerals", chinese, "八,九,一十,一十一,一十二"});
  chinese.amount = true;
  cases.push_back({"amount", chinese, "八元整,九元整,一十元整,一十一元整,一十二元整"});
  // Options carry over from the cases before: numerals, then amount, then capital amount, with the
  // end cut to 9 so only two items remain.
  chinese.traditional = true;
  chinese.end = 9;
  cases.push_back({"capital amount", chinese, "捌元整,玖元整"});
  auto letters = Sequence(25, 1, 28);
  letters.letters = true;
  cases.push_back({"letters", letters, "Y,Z,AA,AB"});
  letters.chinese = true;  // "转为大写" leaves letters upper case
  cases.push_back({"letters with the upper-case box", letters, "Y,Z,AA,AB"});
  // Counting down by 3 from 10 reaches the end exactly: 10, 7, 4, 1.
  auto down = Sequence(10, -3, 1);
  down.zero_digits = 0;
  cases.push_back({"down by 3", down, "10,7,4,1"});
  auto negative = Sequence(-2, 1, 1);
  negative.zero_digits = 1;
  cases.push_back({"sign outside the zeros", negative, "-02,-01,00,01"});
  auto wrapped = Sequence(1, 1, 2);
  wrapped.zero_digits = 0;
  wrapped.pattern = "第<序列>页<序列>";
  // The separator is the two characters backslash and n, which come out as CR LF. Both markers in
  // the pattern take the same number.
  wrapped.separator = "\\n";
  cases.push_back({"pattern and \\n", wrapped, "第1页1\r\n第2页2"});
  auto zero_step = Sequence(5, 0, 9);
  zero_step.zero_digits = 0;
  cases.push_back({"step 0 gives the start alone", zero_step, "5"});
  auto past_end = Sequence(5, 1, 1);
  cases.push_back({"start past the end", past_end, ""});
  auto letters_from_zero = Sequence(-1, 1, 1);
  letters_from_zero.letters = true;
  // From -1 to 1 gives three items; -1 and 0 have no letter, so two are empty before A.
  cases.push_back({"letters below 1 are empty", letters_from_zero, ",,A"});

  for (const Case& c : cases) {
    const Result<std::string> result = GenerateSequence(c.options);
    ASSERT_TRUE(result.ok()) << c.name;
    if (c.expected == nullptr) {
      const auto items = SplitText(*result, ",");
      ASSERT_EQ(items.size(), 20u);
      EXPECT_EQ(items.front(), "001");
      EXPECT_EQ(items.back(), "020");
      continue;
    }
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(SequenceTest, HugeSequencesAreRefusedWithoutOverflow) {
  // The item count from INT64_MIN to INT64_MAX does not fit in 64 bits, so the refusal must be
  // found without computing it.
  const auto huge = GenerateSequence(Sequence(INT64_MIN, 1, INT64_MAX));
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().message.find("超过上限"), std::string::npos);
  EXPECT_FALSE(GenerateSequence(Sequence(1, 1, kMaxSequenceItems + 1)).ok());
  // INT64_MAX-2 and INT64_MAX are the only items; the next step would pass INT64_MAX and must end
  // the run instead of wrapping.
  const auto edge = GenerateSequence(Sequence(INT64_MAX - 2, 2, INT64_MAX));
  ASSERT_TRUE(edge.ok());
  EXPECT_EQ(SplitText(*edge, ",").size(), 2u);
}

TEST(RandomTimeTest, FieldsStayInTheirRangesAndGroupsDrawApart) {
  TimeRanges ranges;
  ranges.year = {2005, 2012};
  Random random(11);
  const std::regex plain(R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d))");
  int differing_years = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string text = FillTimeTemplate("<年>-<月>-<日> <时>:<分>:<秒>", ranges, random);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, plain)) << text;
    EXPECT_GE(std::stoi(m[1]), 2005);
    EXPECT_LE(std::stoi(m[1]), 2012);
    EXPECT_GE(std::stoi(m[2]), 1);
    EXPECT_LE(std::stoi(m[3]), 28);
    const std::string two = FillTimeTemplate("<年>|<中年>", ranges, random);
    const auto parts = SplitText(two, "|");
    ASSERT_EQ(parts.size(), 2u);
    std::string digits;
    // Spells the drawn year digit by digit in numerals; when this equals the <中年> field, both
    // groups drew the same year.
    const char* names[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (char c : parts[0]) digits += names[c - '0'];
    if (digits != parts[1]) ++differing_years;
  }
  EXPECT_GT(differing_years, 50);  // two unrelated years
  ranges.month = {7, 7};
  // A one-value range forces both month fields: zero-padded digits and the numeral.
  EXPECT_EQ(FillTimeTemplate("<月>月=<中月>", ranges, random), "07月=七");
}

// Ranges wider than a clock or a calendar (an hour range of 0-59, as the window once had by
// default) still give times that exist.
TEST(RandomTimeTest, ValuesStayWithinTheirFieldWhateverTheRange) {
  TimeRanges ranges;
  ranges.month = {0, 99};
  ranges.day = {-5, 40};
  ranges.hour = {0, 59};
  ranges.minute = {50, 99};
  // A second range of 59 to 120 leaves 59 as the only valid second, as checked below.
  ranges.second = {59, 120};
  Random random(5);
  const std::regex plain(R"((\d\d)-(\d\d) (\d\d):(\d\d):(\d\d))");
  int late_hours = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string text = FillTimeTemplate("<月>-<日> <时>:<分>:<秒>", ranges, random);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, plain)) << text;
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_LE(std::stoi(m[1]), 12);
    EXPECT_GE(std::stoi(m[2]), 1);
    EXPECT_LE(std::stoi(m[2]), 31);
    EXPECT_LE(std::stoi(m[3]), 23) << text;
    EXPECT_GE(std::stoi(m[4]), 50);
    EXPECT_LE(std::stoi(m[4]), 59);
    EXPECT_EQ(m[5], "59");
    // Counts hours of 20 or more, to show the hour range still reaches late in the day.
    if (std::stoi(m[3]) >= 20) ++late_hours;
  }
  EXPECT_GT(late_hours, 0);  // the whole day, up to 23 o'clock
  EXPECT_EQ(TimeRanges().hour[1], 23);
}

TEST(RandomTimeTest, CountAndTemplates) {
  TimeRanges ranges;
  Random random(2);
  EXPECT_EQ(GenerateRandomTimes("<年>\r\n<中年>", ranges, 0, random), "");
  const auto lines = SplitText(GenerateRandomTimes("A<年>\r\nB<年>", ranges, 4, random), "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  // Every template once before any repeats.
  EXPECT_NE(lines[0][0], lines[1][0]);
  EXPECT_NE(lines[2][0], lines[3][0]);
}

}  // namespace
}  // namespace brenvo

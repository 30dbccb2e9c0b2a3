/*
 * Checks the value generators behind the random and time elements: the character tables, Chinese
 * numerals and amounts, random numbers, letters and Chinese characters, and date and time
 * formatting, first one by one and then through ExpansionEngine with an ElementValueGenerator.
 * Every test seeds its own Random, so each draw sequence and each expected set is the same on
 * every run. FixedClock pins the current time, so current-time output can be compared with literal
 * text. CodePointsOf and Utf8Of move between UTF-8 and code points, so lengths are counted in
 * characters rather than in the three UTF-8 bytes each Chinese character takes.
 */
#include "composition/generated_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "composition/hanzi_tables.h"
#include "core/utf8.h"
#include "encoding/script_conversion.h"

namespace brenvo {
namespace {

// The loop has no increment of its own, so it depends on DecodeUtf8At moving pos past each decoded
// character.
std::u32string CodePointsOf(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(DecodeUtf8At(utf8, pos));
  return out;
}

// The inverse of CodePointsOf, so table slices can be compared with UTF-8 literals.
std::string Utf8Of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// ---------------------------------------------------------------------------------------
// Character tables

TEST(HanziTables, TablesGivenWithTheCharacters) {
  EXPECT_EQ(HanziTable(0).size(), 498u);
  EXPECT_EQ(Utf8Of(HanziTable(0).substr(0, 10)), "的一是在不了有和人这");
  EXPECT_EQ(Utf8Of(HanziTable(0).substr(488)), "照参红细引听该铁价严");
  // Table 0 must hold 498 distinct characters, which means it has no repeats.
  EXPECT_EQ(std::set<char32_t>(HanziTable(0).begin(), HanziTable(0).end()).size(), 498u);
  EXPECT_EQ(HanziTable(4).size(), 400u);
  EXPECT_EQ(Utf8Of(HanziTable(4).substr(0, 8)), "赵钱孙李周吴郑王");
  EXPECT_EQ(Utf8Of(HanziTable(4).substr(392)), "巢关蒯相查后荆红");
  // Table 4 holds 郁 twice, so its size of 400 counts the repeat and it is not a set of distinct
  // characters.
  EXPECT_EQ(std::count(HanziTable(4).begin(), HanziTable(4).end(), U'郁'), 2);
  EXPECT_EQ(Utf8Of(HanziTable(5)), "零一二三四五六七八九十");
  EXPECT_EQ(Utf8Of(HanziTable(6)), "零一二三四五六七八九十百千万亿");
  // An index the combo box never offers falls back to the first table.
  EXPECT_EQ(HanziTable(7), HanziTable(0));
  // A negative index takes the same fallback as an index past the end.
  EXPECT_EQ(HanziTable(-1), HanziTable(0));
}

TEST(HanziTables, The1988ListInItsOrder) {
  const std::u32string_view common = HanziTable(1);
  const std::u32string_view secondary = HanziTable(2);
  ASSERT_EQ(common.size(), 2500u);
  ASSERT_EQ(secondary.size(), 1000u);
  EXPECT_EQ(Utf8Of(common.substr(0, 10)), "一乙二十丁厂七卜人入");
  EXPECT_EQ(Utf8Of(common.substr(common.size() - 2)), "囊罐");
  EXPECT_EQ(Utf8Of(secondary.substr(0, 10)), "匕刁丐歹戈夭仑讥冗邓");
  EXPECT_EQ(Utf8Of(secondary.substr(secondary.size() - 2)), "瓤矗");
  // Table 3 is table 1 followed by table 2, so it has 3500 characters in that order.
  EXPECT_EQ(HanziTable(3), std::u32string(common) + std::u32string(secondary));

  // Every character once, all of them Chinese characters of the basic block.
  const std::u32string_view both = HanziTable(3);
  const std::set<char32_t> distinct(both.begin(), both.end());
  EXPECT_EQ(distinct.size(), both.size());
  // 0x4E00 to 0x9FFF is the basic CJK Unified Ideographs block.
  for (char32_t c : both) EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FFF) << Utf8Of({&c, 1});

  // The most frequent characters are all 常用字.
  const std::set<char32_t> in_common(common.begin(), common.end());
  // Table 0 must be a subset of table 1.
  for (char32_t c : HanziTable(0)) EXPECT_TRUE(in_common.count(c)) << Utf8Of({&c, 1});

  // Random text drawn from them stays in its table.
  Random random(8);
  for (int table : {1, 2, 3}) {
    // The final false asks for simplified text, so every drawn character must come straight from
    // the table.
    const std::u32string text = CodePointsOf(RandomHanziText(300, table, false, random));
    EXPECT_EQ(text.size(), 300u);
    for (char32_t c : text)
      EXPECT_NE(HanziTable(table).find(c), std::u32string_view::npos) << table;
  }
}

// ---------------------------------------------------------------------------------------
// Chinese numerals and amounts

TEST(ChineseNumerals, Simplified) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  // Tens are always written with their 一 (10 gives 一十), and a run of zeros inside the number
  // becomes one 零 (10010 gives 一万零一十). An empty 万 group writes no 万 (100000001 gives 一亿零一).
  // 9999999999999 is the largest value written out; from 10^13 on the text is 溢出, and negative
  // values give 零.
  const Case cases[] = {
      {0, "零"},
      {7, "七"},
      {10, "一十"},
      {12, "一十二"},
      {20, "二十"},
      {105, "一百零五"},
      {1001, "一千零一"},
      {10010, "一万零一十"},
      {100000, "一十万"},
      {110000, "一十一万"},
      {1200000, "一百二十万"},
      {10000000, "一千万"},
      {100000001, "一亿零一"},
      {100010000, "一亿零一万"},
      {3000000500, "三十亿零五百"},
      {1000000000000, "一万亿"},
      {1000100000000, "一万零一亿"},
      {1234500000000, "一万二千三百四十五亿"},
      {9999999999999, "九万九千九百九十九亿九千九百九十九万九千九百九十九"},
      {10000000000000, "溢出"},
      {INT64_MAX, "溢出"},
      {-5, "零"},
  };
  // The second argument chooses the capital forms.
  for (const Case& c : cases) EXPECT_EQ(ChineseNumerals(c.value, false), c.text) << c.value;
}

TEST(ChineseNumerals, CapitalForms) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "零"},
      {105, "壹佰零伍"},
      {123, "壹佰贰拾叁"},
      {110000, "壹拾壹万"},
      {100000001, "壹亿零壹"},
      {6789, "陆仟柒佰捌拾玖"},
      {10000000000000, "溢出"},
  };
  // The capital forms follow the same zero and unit rules; only the digits and units are written
  // differently.
  for (const Case& c : cases) EXPECT_EQ(ChineseNumerals(c.value, true), c.text) << c.value;
}

TEST(ChineseAmount, WholeYuan) {
  struct Case {
    std::int64_t value;
    bool capital;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "零"},
      {10, false, "一十元整"},
      {123, false, "一百二十三元整"},
      {305, false, "三百零五元整"},
      {123, true, "壹佰贰拾叁元整"},
      {0, true, "零"},
      {9999999999999, false, "九万九千九百九十九亿九千九百九十九万九千九百九十九元整"},
      {10000000000000, false, "溢出"},
      {10000000000000, true, "溢出"},
  };
  // Amounts append 元整 to the numeral, except that zero stays a bare 零 and overflow a bare 溢出.
  for (const Case& c : cases) EXPECT_EQ(ChineseAmount(c.value, c.capital), c.text) << c.value;
}

// ---------------------------------------------------------------------------------------
// Random numbers

// Every distinct text of `draws` draws.
std::set<std::string> NumberTexts(std::int64_t min, std::int64_t max, bool chinese = false,
                                  bool capital = false, bool amount = false, int draws = 400) {
  // A fresh Random with the same seed for every call, so calls with the same arguments see the
  // same draws.
  Random random(7);
  std::set<std::string> texts;
  for (int i = 0; i < draws; ++i)
    texts.insert(RandomNumberText(min, max, chinese, capital, amount, random));
  return texts;
}

TEST(RandomNumberText, RangesAndTheirRules) {
  struct Case {
    std::int64_t min, max;
    std::int64_t lowest, highest;  // the whole inclusive range is expected to show up
  };
  // The cases show the order of the rules. For -10..-20 the maximum first becomes -9, then both
  // bounds are raised to 0, which leaves only 0; raising first would have given 0..1, as 0..0
  // does.
  const Case cases[] = {
      {-5, 3, 0, 3},     // bounds below 0 are raised to 0
      {10, 10, 10, 11},  // a maximum not above the minimum becomes minimum + 1
      {20, 5, 20, 21},  {-10, -20, 0, 0}, {0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    std::set<std::string> expected;
    // Each range is small enough that 400 draws reach every value, so the set must equal the full
    // inclusive range.
    for (std::int64_t v = c.lowest; v <= c.highest; ++v) expected.insert(std::to_string(v));
    EXPECT_EQ(NumberTexts(c.min, c.max), expected) << c.min << ".." << c.max;
  }

  std::set<std::int64_t> values;
  // 5000 draws over the 793 values 8..800 must reach both inclusive ends and more than 700
  // distinct values, which shows the draws spread over the whole range.
  for (const std::string& text : NumberTexts(8, 800, false, false, false, 5000))
    values.insert(std::stoll(text));
  EXPECT_EQ(*values.begin(), 8);
  EXPECT_EQ(*values.rbegin(), 800);
  EXPECT_GT(values.size(), 700u);
}

TEST(RandomNumberText, ChineseForms) {
  // 305..305 widens to 305..306 before formatting, so both amounts are possible.
  EXPECT_EQ(NumberTexts(305, 305, true, false, true),
            (std::set<std::string>{"三百零五元整", "三百零六元整"}));
  EXPECT_EQ(NumberTexts(105, 105, true, true, false),
            (std::set<std::string>{"壹佰零伍", "壹佰零陆"}));
  // 9..10 crosses into two characters, with 10 written as 一十.
  EXPECT_EQ(NumberTexts(9, 10, true, false, false), (std::set<std::string>{"九", "一十"}));
  // Capital and amount only count together with Chinese numerals.
  EXPECT_EQ(NumberTexts(12, 12, false, true, true), (std::set<std::string>{"12", "13"}));
}

TEST(RandomNumberText, LargestValuesDoNotWrap) {
  Random random(3);
  // Raising a maximum of INT64_MAX to the minimum plus one must not overflow; the only text
  // expected is INT64_MAX itself.
  EXPECT_EQ(RandomNumberText(INT64_MAX, INT64_MAX, false, false, false, random),
            std::to_string(INT64_MAX));
  // Any value above the numeral limit is written as 溢出.
  EXPECT_EQ(RandomNumberText(INT64_MAX, 0, true, false, false, random), "溢出");
}

// ---------------------------------------------------------------------------------------
// Random letters and digits

enum Class { kDigit, kLower, kUpper };

Class ClassOf(char32_t c) {
  if (c >= U'0' && c <= U'9') return kDigit;
  if (c >= U'a' && c <= U'z') return kLower;
  if (c >= U'A' && c <= U'Z') return kUpper;
  // Records the failure but still returns a class, so the counting loop goes on.
  ADD_FAILURE() << "not a letter or digit: " << static_cast<std::uint32_t>(c);
  return kDigit;
}

TEST(RandomAlnumText, ClassChoiceByExclusion) {
  struct Case {
    bool no_digits, no_lower, no_upper;
    std::map<Class, double> shares;  // expected share of each class that may appear
  };
  const Case cases[] = {
      {false, false, false, {{kDigit, 1 / 3.0}, {kLower, 1 / 3.0}, {kUpper, 1 / 3.0}}},
      {true, false, false, {{kLower, 0.5}, {kUpper, 0.5}}},
      {false, true, false, {{kUpper, 0.5}, {kDigit, 0.5}}},
      {false, false, true, {{kLower, 0.5}, {kDigit, 0.5}}},
      {true, true, false, {{kUpper, 1.0}}},
      {true, false, true, {{kLower, 1.0}}},
      {false, true, true, {{kDigit, 1.0}}},
      {true, true, true, {{kUpper, 1.0}}},  // all excluded: the first rule, upper case
  };
  constexpr int kLength = 3000;
  for (const Case& c : cases) {
    // Reseeded for each case, so no case depends on the draws of the ones before it.
    Random random(11);
    const std::string text =
        RandomAlnumText(kLength, false, c.no_digits, c.no_lower, c.no_upper, random);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kLength));
    std::map<Class, int> counts;
    std::set<char> distinct;
    for (char ch : text) {
      // Casting through unsigned char keeps bytes of 0x80 and above from sign-extending into large
      // code points.
      ++counts[ClassOf(static_cast<unsigned char>(ch))];
      distinct.insert(ch);
    }
    const std::string label =
        std::to_string(c.no_digits) + std::to_string(c.no_lower) + std::to_string(c.no_upper);
    std::size_t alphabet = 0;
    for (const auto& [cls, share] : c.shares) {
      // Each allowed class must hold its even share within 5 points; with 3000 characters a third
      // is about 1000.
      EXPECT_NEAR(counts[cls] / static_cast<double>(kLength), share, 0.05)
          << label << " class " << cls;
      // A class adds its full alphabet size, e.g. both letter classes give 52 expected distinct
      // characters.
      alphabet += cls == kDigit ? 10 : 26;
    }
    // counts[cls] above inserts every expected class even when it is absent, so the size goes
    // above shares only when an excluded class was drawn.
    EXPECT_EQ(counts.size(), c.shares.size()) << label;  // no excluded class slipped in
    EXPECT_EQ(distinct.size(), alphabet) << label;       // every character of a class is drawn
  }
}

TEST(RandomAlnumText, LengthsAndFullWidth) {
  Random random(5);
  EXPECT_EQ(RandomAlnumText(9, false, false, true, true, random).size(), 9u);
  // A length of zero or below falls back to 8 characters.
  EXPECT_EQ(RandomAlnumText(0, false, false, false, false, random).size(), 8u);
  EXPECT_EQ(RandomAlnumText(-4, false, false, false, false, random).size(), 8u);
  // A length beyond what an article can hold is cut to the longest random text.
  EXPECT_EQ(RandomAlnumText(kMaxRandomTextLength + 5, false, false, false, false, random).size(),
            static_cast<std::size_t>(kMaxRandomTextLength));

  // true asks for full-width forms: digits FF10–FF19, upper case FF21–FF3A and lower case
  // FF41–FF5A, all three of which must appear in 600 characters.
  const std::u32string wide = CodePointsOf(RandomAlnumText(600, true, false, false, false, random));
  ASSERT_EQ(wide.size(), 600u);
  std::set<int> ranges;
  for (char32_t c : wide) {
    if (c >= 0xFF10 && c <= 0xFF19)
      ranges.insert(0);
    else if (c >= 0xFF21 && c <= 0xFF3A)
      ranges.insert(1);
    else if (c >= 0xFF41 && c <= 0xFF5A)
      ranges.insert(2);
    else
      ADD_FAILURE() << "not a full-width letter or digit: " << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(ranges.size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Random Chinese characters

TEST(RandomHanziText, LengthsAndTableMembership) {
  struct Case {
    std::int64_t length;
    int table;
    std::size_t expected_length;
  };
  // Lengths of zero or below become 8. Table 9 falls back to table 0, and membership is checked
  // against HanziTable(9), which is that same fallback table.
  const Case cases[] = {{4, 0, 4}, {2, 5, 2}, {0, 4, 8}, {-1, 6, 8}, {300, 0, 300}, {30, 9, 30}};
  Random random(21);
  for (const Case& c : cases) {
    const std::u32string_view table = HanziTable(c.table);
    const std::u32string text = CodePointsOf(RandomHanziText(c.length, c.table, false, random));
    EXPECT_EQ(text.size(), c.expected_length) << c.table;
    for (char32_t ch : text) EXPECT_NE(table.find(ch), std::u32string_view::npos) << c.table;
  }
  // A length beyond what an article can hold is cut to the longest random text.
  EXPECT_EQ(CodePointCount(RandomHanziText(kMaxRandomTextLength + 1, 2, false, random)),
            static_cast<std::size_t>(kMaxRandomTextLength));
}

TEST(RandomHanziText, RepeatsAreAllowedAndEveryCharacterCanBeDrawn) {
  Random random(2);
  const std::u32string text = CodePointsOf(RandomHanziText(300, 5, false, random));
  // Table 5 has only 11 characters, so 300 of them must repeat, and all 11 must turn up.
  EXPECT_EQ(std::set<char32_t>(text.begin(), text.end()).size(), 11u);
}

TEST(RandomHanziText, TraditionalIsTheSameDrawConverted) {
  Random plain(99);
  Random converted(99);
  // Two generators with equal seeds make the same draw, so conversion is the only difference
  // between the two texts.
  const std::string simplified = RandomHanziText(60, 0, false, plain);
  const std::string traditional = RandomHanziText(60, 0, true, converted);
  EXPECT_EQ(traditional, ToTraditional(simplified));
  EXPECT_NE(traditional, simplified);  // sixty frequent characters include simplified forms
}

// ---------------------------------------------------------------------------------------
// Times

constexpr LocalDateTime kFixedNow{2012, 3, 5, 14, 7, 0};

LocalClock FixedClock(LocalDateTime now = kFixedNow) {
  // The lambda captures now by value and returns it on every read.
  return [now] { return now; };
}

TEST(FormatTime, CurrentTimeBothGroups) {
  struct Case {
    const char* expression;
    const char* text;
  };
  // <年> gives four digits, and <月> and <日> are padded to two digits. <中年> reads the year digit by
  // digit, while the other Chinese groups are numerals (14 gives 一十四). Repeated tags are each
  // replaced, unclosed or unknown tags stay as text, and the year bounds are ignored for the
  // current time.
  const Case cases[] = {
      {"<年>-<月>-<日>", "2012-03-05"},
      {"<年>-<月>-<日> <时>:<分>:<秒>", "2012-03-05 14:07:00"},
      {"<中年>年<中月>月", "二零一二年三月"},
      {"<中日>日<中时>时<中分>分<中秒>秒", "五日一十四时七分零秒"},
      {"<年><年>|<中月><中月>", "20122012|三三"},
      {"<年>年<中年>年", "2012年二零一二年"},
      {"今天天气不错", "今天天气不错"},
      {"<年 <中> 年> <YEAR> <秒", "<年 <中> 年> <YEAR> <秒"},
      {"", ""},
  };
  Random random(1);
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTime(c.expression, TimeSource::kCurrent, 2000, 2012, random, FixedClock()),
              c.text)
        << c.expression;
  }
}

TEST(FormatTime, CurrentTimeIsReadOnce) {
  int reads = 0;
  const LocalClock clock = [&reads] {
    ++reads;
    // The first read returns 31 seconds; a second read would return 32.
    return LocalDateTime{2024, 12, 31, 23, 59, 30 + reads};
  };
  Random random(1);
  EXPECT_EQ(FormatTime("<秒>/<中秒>/<秒>", TimeSource::kCurrent, 0, 0, random, clock),
            "31/三十一/31");
  // All three tags show the same second because the clock was read only once.
  EXPECT_EQ(reads, 1);
}

TEST(FormatTime, RandomTimeStaysInItsBounds) {
  Random random(17);
  std::set<std::int64_t> years, months, days, hours, minutes, seconds;
  for (int i = 0; i < 3000; ++i) {
    // The bounds are given as 2012 then 2000, yet the years cover 2000..2012, so reversed bounds
    // still give the same range.
    const std::string text = FormatTime("<年>|<月>|<日>|<时>|<分>|<秒>", TimeSource::kRandom, 2012,
                                        2000, random, FixedClock());
    std::int64_t y, mo, d, h, mi, s;
    ASSERT_EQ(std::sscanf(text.c_str(),
                          "%" SCNd64 "|%" SCNd64 "|%" SCNd64 "|%" SCNd64 "|%" SCNd64 "|%" SCNd64,
                          &y, &mo, &d, &h, &mi, &s),
              6)
        << text;
    years.insert(y), months.insert(mo), days.insert(d), hours.insert(h), minutes.insert(mi),
        seconds.insert(s);
  }
  using Range = std::pair<std::int64_t, std::int64_t>;
  auto span = [](const std::set<std::int64_t>& s) { return Range{*s.begin(), *s.rbegin()}; };
  EXPECT_EQ(span(years), (Range{2000, 2012}));
  EXPECT_EQ(span(months), (Range{1, 12}));
  // Days stop at 28, so every drawn day exists in every month.
  EXPECT_EQ(span(days), (Range{1, 28}));
  EXPECT_EQ(span(hours), (Range{0, 23}));
  EXPECT_EQ(span(minutes), (Range{0, 59}));
  EXPECT_EQ(span(seconds), (Range{0, 59}));
}

TEST(FormatTime, RandomGroupsAreDrawnApartAndPadded) {
  Random random(4);
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string text =
        FormatTime("<年>/<中年>", TimeSource::kRandom, 2000, 2009, random, FixedClock());
    // 200x/二零零x: the two years are independent draws.
    ASSERT_EQ(text.size(), 5u + 12u) << text;
    const char digit = text[3];
    // The fourth Chinese digit starts at byte 5 + 3 × 3 = 14.
    const std::string chinese_digit = text.substr(14, 3);
    const char* names[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (chinese_digit != names[digit - '0']) ++differing;
  }
  // Equal years would never differ; independent draws over ten years differ about nine times in
  // ten, so more than 100 of 200 is expected.
  EXPECT_GT(differing, 100);

  // Years below 10 get their leading zero in both groups; negative bounds are raised to 0.
  EXPECT_EQ(FormatTime("<年>|<中年>", TimeSource::kRandom, 5, 5, random, FixedClock()), "05|零五");
  EXPECT_EQ(FormatTime("<年>|<中年>", TimeSource::kRandom, -9, -3, random, FixedClock()),
            "00|零零");
}

// ---------------------------------------------------------------------------------------
// Through the expansion engine

LibraryRecord Generated(std::string name, ElementKind kind, const ElementSettings& settings) {
  // Generated elements carry no content; the kind goes in as its int value and the settings as
  // formatted text.
  return {std::move(name), "", static_cast<int>(kind), FormatSettings(settings)};
}

TEST(ElementValueGenerator, TemplatesExpandWithGeneratedValues) {
  // With these settings, 字 draws 4 characters from table 5, and 默认字 has length 0, which falls back
  // to 8. 码 gives 9 digits only, 数 gives 8..800, and 金额 widens to 305..306 as an amount. 时 has two
  // expression lines and, as the results show, takes its time from the clock.
  MemoryRecordList library({
      Generated("字", ElementKind::kRandomHanzi, {"4", "5", "假", "4"}),
      Generated("默认字", ElementKind::kRandomHanzi, {"0", "0", "假", "0"}),
      Generated("码", ElementKind::kRandomAlphanumeric, {"9", "假", "假", "真", "真", "9"}),
      Generated("数", ElementKind::kRandomNumber, {"8", "800", "假", "假", "假"}),
      Generated("金额", ElementKind::kRandomNumber, {"305", "305", "真", "假", "真"}),
      Generated("时", ElementKind::kDateTime,
                {"<年>-<月>-<日>\r\n<中年>年<中月>月", "0", "2000", "2012"}),
  });
  const ElementValueGenerator generator(FixedClock());
  Random random(2024);
  StopFlag stop;
  ExpansionEngine engine({&library}, generator, random, stop);
  // 【无此元素】 names no element, so it stays as literal text.
  ASSERT_EQ(engine.Prepare({"【字】|【默认字】|【码】|【数】|【金额】|【时】|【无此元素】"}, {}),
            LoadResult::kCompleted);

  std::set<std::string> times;
  for (int article = 0; article < 20; ++article) {
    const std::string text = engine.ExpandArticle();
    std::vector<std::string> parts;
    // None of the generated values can contain a bar, so splitting on it always yields the seven
    // fields.
    for (std::size_t start = 0;;) {
      const std::size_t bar = text.find('|', start);
      parts.push_back(
          text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    ASSERT_EQ(parts.size(), 7u) << text;
    const std::u32string hanzi = CodePointsOf(parts[0]);
    EXPECT_EQ(hanzi.size(), 4u) << parts[0];
    for (char32_t c : hanzi)
      EXPECT_NE(HanziTable(5).find(c), std::u32string_view::npos) << parts[0];
    EXPECT_EQ(CodePointsOf(parts[1]).size(), 8u) << parts[1];
    EXPECT_EQ(parts[2].size(), 9u);
    EXPECT_TRUE(std::all_of(parts[2].begin(), parts[2].end(), [](char c) {
      return c >= '0' && c <= '9';
    })) << parts[2];
    const std::int64_t number = std::stoll(parts[3]);
    EXPECT_TRUE(number >= 8 && number <= 800) << parts[3];
    EXPECT_THAT(parts[4], ::testing::AnyOf("三百零五元整", "三百零六元整"));
    // Each article uses one of the two expression lines, so over 20 articles the set must end up
    // with both.
    times.insert(parts[5]);
    EXPECT_EQ(parts[6], "【无此元素】");
  }
  // Both expression lines are used, each with the clock's time.
  EXPECT_EQ(times, (std::set<std::string>{"2012-03-05", "二零一二年三月"}));
}

}  // namespace
}  // namespace brenvo

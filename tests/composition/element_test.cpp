/*
 * Tests how an element's stored settings text becomes a fixed-length list of fields and then typed
 * settings for each element kind, and how elements and templates are looked up in record
 * libraries. ParseSettings splits on "┊?┊" and pads or cuts to the kind's length, and
 * FormatSettings joins the fields back. EffectiveSettings turns the strings into a kind-specific
 * struct, filling defaults and clamping bounds. FindElement and TemplateTexts read
 * MemoryRecordList libraries in the order given, skipping records marked deleted.
 */
#include "composition/element.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brenvo {
namespace {

using ::testing::ElementsAre;

TEST(ElementSettings, ParseCutsOrPadsToTheKindsLength) {
  // The field count depends on the kind: 12 for content blocks, 4 for random Hanzi, 6 for random
  // alphanumeric, 5 for random number and 4 for date and time. Empty text still pads to 12, and
  // eleven fields are cut to 4.
  EXPECT_EQ(ParseSettings(ElementKind::kContentBlocks, "").size(), 12u);
  EXPECT_EQ(ParseSettings(ElementKind::kRandomHanzi, "1┊?┊2┊?┊3┊?┊4┊?┊5┊?┊6").size(), 4u);
  EXPECT_EQ(ParseSettings(ElementKind::kRandomAlphanumeric, "1").size(), 6u);
  EXPECT_EQ(ParseSettings(ElementKind::kRandomNumber, "1").size(), 5u);
  // Missing fields are padded with empty strings, so "<年>┊?┊1" gives two values followed by two
  // empties.
  EXPECT_THAT(ParseSettings(ElementKind::kDateTime, "<年>┊?┊1"), ElementsAre("<年>", "1", "", ""));
}

TEST(ElementSettings, FormatJoinsWithTheSeparatorAndRoundTrips) {
  const ElementSettings settings = {"\r\n", "真", "假", "", "2"};
  const std::string text = FormatSettings(settings);
  // An empty field is written as nothing between two separators, and "\r\n" is written unchanged.
  // Parsing gives the same five values back.
  EXPECT_EQ(text, "\r\n┊?┊真┊?┊假┊?┊┊?┊2");
  EXPECT_THAT(ParseSettings(ElementKind::kRandomNumber, text),
              ElementsAre("\r\n", "真", "假", "", "2"));
}

// Numbers are read by LeadingNumber (tests/core/number_text_test.cpp).
TEST(ElementSettings, Flags) {
  EXPECT_TRUE(SettingFlag("真"));
  // Only the exact text "真" is true; a trailing space, "1" or "true" all read false.
  for (const char* text : {"", "假", "1", "true", "真 "}) EXPECT_FALSE(SettingFlag(text)) << text;
}

TEST(EffectiveSettings, ContentBlocksDefaults) {
  // Only two positions stored (an older record): the rest read as empty.
  const auto s = std::get<ContentBlocksSettings>(EffectiveSettings(
      ElementKind::kContentBlocks, ParseSettings(ElementKind::kContentBlocks, "\r\n┊?┊真")));
  EXPECT_EQ(s.block_separator, "\r\n");
  // The second stored field, "真", sets the different-block flag. The empty mode field falls back
  // to non-repeating random.
  EXPECT_TRUE(s.different_block_per_reference);
  EXPECT_EQ(s.mode, BlockCallMode::kNonRepeatingRandom);
  EXPECT_FALSE(s.multi_block);
  EXPECT_FALSE(s.sleeps);
  EXPECT_EQ(s.article_separator, "\r\n");  // empty article separator takes the block separator
}

TEST(EffectiveSettings, ContentBlocksRules) {
  // The lambda pads to 12 fields, so each case sets only the index it tests.
  auto effective = [](ElementSettings stored) {
    stored.resize(12);
    return std::get<ContentBlocksSettings>(EffectiveSettings(ElementKind::kContentBlocks, stored));
  };
  struct ModeCase {
    const char* stored;
    BlockCallMode mode;
  };
  // Field 4 selects the mode: "真" or "2" gives sequential, "1" natural random, and anything else,
  // such as "7" or empty, non-repeating random.
  for (const ModeCase& c : {ModeCase{"真", BlockCallMode::kSequential},
                            {"2", BlockCallMode::kSequential},
                            {"1", BlockCallMode::kNaturalRandom},
                            {"7", BlockCallMode::kNonRepeatingRandom},
                            {"", BlockCallMode::kNonRepeatingRandom}}) {
    ElementSettings stored(12);
    stored[4] = c.stored;
    EXPECT_EQ(effective(stored).mode, c.mode) << c.stored;
  }
  // Multi-block call: bounds below 1 become 1; both 1 turns it off.
  ElementSettings multi(12);
  // Field 7 turns multi-block on, and fields 8 and 9 are its bounds. With "0" and "-3" both bounds
  // become 1, and a 1..1 range turns multi-block off. With a maximum of "4" it stays on with the
  // range 1..4.
  multi[7] = "真";
  multi[8] = "0";
  multi[9] = "-3";
  EXPECT_FALSE(effective(multi).multi_block);
  multi[9] = "4";
  EXPECT_TRUE(effective(multi).multi_block);
  EXPECT_EQ(effective(multi).min_blocks, 1);
  EXPECT_EQ(effective(multi).max_blocks, 4);
  ElementSettings separators(12);
  // Field 0 is the block separator and field 3 the article separator. An empty field 3 takes "。"
  // from field 0, and "|" in field 3 overrides it.
  separators[0] = "。";
  EXPECT_EQ(effective(separators).article_separator, "。");
  separators[3] = "|";
  EXPECT_EQ(effective(separators).article_separator, "|");
}

TEST(EffectiveSettings, GeneratedKinds) {
  const auto hanzi = std::get<RandomHanziSettings>(
      EffectiveSettings(ElementKind::kRandomHanzi, {"0", "9", "真", "0"}));
  // A minimum of "0" and a maximum of "9" both come out as 8, and "真" in field 2 sets traditional.
  EXPECT_EQ(hanzi.min_chars, 8);
  EXPECT_EQ(hanzi.max_chars, 8);
  EXPECT_EQ(hanzi.table, 0);
  EXPECT_TRUE(hanzi.traditional);

  const auto alnum = std::get<RandomAlnumSettings>(
      EffectiveSettings(ElementKind::kRandomAlphanumeric, {"5", "", "真", "真", "真", "0"}));
  // An empty maximum counts as below 1 and takes the minimum 5; each of the three "真" fields
  // excludes one character class.
  EXPECT_EQ(alnum.min_length, 5);
  EXPECT_EQ(alnum.max_length, 5);  // below 1 takes the (defaulted) minimum
  EXPECT_TRUE(alnum.no_digits && alnum.no_lower && alnum.no_upper);

  struct NumberCase {
    const char *min, *max;
    std::int64_t lo, hi;
  };
  // When the maximum is not above the minimum it becomes the minimum plus one, so 10,10 gives
  // 10..11 and 20,5 gives 20..21. Otherwise both bounds are kept, including negative ones.
  for (const NumberCase& c : {NumberCase{"10", "10", 10, 11},
                              {"20", "5", 20, 21},
                              {"8", "800", 8, 800},
                              {"-5", "3", -5, 3}}) {
    const auto n = std::get<RandomNumberSettings>(
        EffectiveSettings(ElementKind::kRandomNumber, {c.min, c.max, "", "", ""}));
    EXPECT_EQ(n.min_value, c.lo) << c.min << ".." << c.max;
    EXPECT_EQ(n.max_value, c.hi) << c.min << ".." << c.max;
  }

  const auto time = std::get<DateTimeSettings>(
      EffectiveSettings(ElementKind::kDateTime, {"<年>\r\n<月>\r\n", "1", "2000", "2012"}));
  // Expressions are split on "\r\n" and the empty text after the last one is dropped; source "1"
  // selects random times.
  EXPECT_THAT(time.expressions, ElementsAre("<年>", "<月>"));
  EXPECT_EQ(time.source, TimeSource::kRandom);
  const auto empty =
      std::get<DateTimeSettings>(EffectiveSettings(ElementKind::kDateTime, {"", "", "", ""}));
  // Empty expression text still gives one empty expression, and an empty source means the current
  // time.
  EXPECT_THAT(empty.expressions, ElementsAre(""));
  EXPECT_EQ(empty.source, TimeSource::kCurrent);
}

TEST(EffectiveSettings, AutomaticElementsSplitIntoSentencesWithDifferentBlocks) {
  // AutomaticElementSettingsText gives settings that split on "。" into sentences, with a different
  // block per reference and no multi-block or sleeping.
  const auto s = std::get<ContentBlocksSettings>(EffectiveSettings(
      ElementKind::kContentBlocks,
      ParseSettings(ElementKind::kContentBlocks, AutomaticElementSettingsText())));
  EXPECT_EQ(s.block_separator, "\r\n");
  EXPECT_TRUE(s.different_block_per_reference);
  EXPECT_EQ(s.article_separator, "。");
  EXPECT_EQ(s.joiner, "。");
  EXPECT_FALSE(s.multi_block);
  EXPECT_FALSE(s.sleeps);
}

class LibrariesTest : public ::testing::Test {
 protected:
  // Each record holds a name, content, kind number and settings text. Second's "C" is kind 3 with
  // stored settings.
  MemoryRecordList first{{{"A", "first A", 0, ""}, {"B", "first B", 0, ""}}};
  MemoryRecordList second{{{"A", "second A", 0, ""}, {"C", "second C", 3, "1┊?┊9"}}};
};

TEST_F(LibrariesTest, FindElementTakesTheFirstLibraryAndSkipsMarkedRecords) {
  // Library order decides which "A" wins.
  EXPECT_EQ(FindElement({&first, &second}, "A")->content, "first A");
  EXPECT_EQ(FindElement({&second, &first}, "A")->content, "second A");
  // Record numbers start at 1, so this marks "first A". The lookup then falls through to the
  // second library.
  first.MarkDeleted(1);
  EXPECT_EQ(FindElement({&first, &second}, "A")->content, "second A");
  const auto c = FindElement({&first, &second}, "C");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ElementKind::kRandomNumber);
  // Kind 3 reads as random number, and its settings are padded to five fields.
  EXPECT_THAT(c->settings, ElementsAre("1", "9", "", "", ""));
  EXPECT_FALSE(FindElement({&first, &second}, "a"));  // names compare exactly
  // An empty list of libraries finds nothing.
  EXPECT_FALSE(FindElement({}, "A"));
}

TEST_F(LibrariesTest, DuplicateNamesInOneLibraryTakeTheFirstLiveRecord) {
  first.Add({"A", "later A", 0, ""});
  // Within one library the earliest live record with the name wins, and deleting it exposes the
  // later one.
  EXPECT_EQ(FindElement({&first}, "A")->content, "first A");
  first.MarkDeleted(1);
  EXPECT_EQ(FindElement({&first}, "A")->content, "later A");
}

TEST(TemplateTexts, OneTemplateOrEveryLiveTemplateOfTheLibrary) {
  MemoryRecordList library{{{"t1", "one", 0, ""}, {"t2", "two", 0, ""}, {"t3", "three", 0, ""}}};
  library.MarkDeleted(2);
  // With no record number, every live template is returned in record order. Number 3 returns only
  // that record, and a null library returns nothing.
  EXPECT_THAT(TemplateTexts({&library, std::nullopt}), ElementsAre("one", "three"));
  EXPECT_THAT(TemplateTexts({&library, 3}), ElementsAre("three"));
  EXPECT_TRUE(TemplateTexts({nullptr, std::nullopt}).empty());
}

TEST(ElementKind, OutOfRangeNumbersReadAsContentBlocks) {
  // Number 4 is the date-and-time kind. Numbers past it or below zero fall back to content blocks.
  EXPECT_EQ(ElementKindFromNumber(4), ElementKind::kDateTime);
  EXPECT_EQ(ElementKindFromNumber(5), ElementKind::kContentBlocks);
  EXPECT_EQ(ElementKindFromNumber(-1), ElementKind::kContentBlocks);
}

}  // namespace
}  // namespace brenvo

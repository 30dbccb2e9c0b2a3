// Word lists into elements: groups, first words as names, de-duplication, settings.

#include "exchange/word_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "encoding/text_encoding.h"
#include "exchange/exchange_fixture.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::ExchangeTest;
using WordListTest = ExchangeTest;

// The text WordListSettingsText gives for default options, with fields joined by "┊?┊". The check
// on `other` shows that field 1 follows word_separator, field 2 turns 假 to 真 with
// different_blocks, and field 5 is call_mode. Imported records carry this text as their settings.
constexpr char kDefaultSettings[] = "，┊?┊假┊?┊假┊?┊。┊?┊0┊?┊假┊?┊假┊?┊假┊?┊1┊?┊3┊?┊-┊?┊假";

// Flattens each record to its name and content, so that whole results compare with == against a
// case's pairs.
std::vector<std::pair<std::string, std::string>> Elements(std::string_view text,
                                                          const WordListOptions& options) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const LibraryRecord& r : WordListElements(text, options))
    out.emplace_back(r.name, r.content);
  return out;
}

TEST(WordListElementsTest, GroupsAsTable) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  WordListOptions lines;
  WordListOptions dedup;
  dedup.deduplicate = true;
  WordListOptions semicolons;
  // With "；" as the group separator, line breaks no longer split groups. "x，y\r\nz" becomes one
  // element named x, and a trailing "；" adds no empty element.
  semicolons.group_separator = "；";
  struct Case {
    const char* what;
    WordListOptions options;
    const char* text;
    Pairs want;
  };
  const Case cases[] = {
      {"one element a line",
       lines,
       "苹果，香蕉，梨\r\n桃",
       {{"苹果", "苹果，香蕉，梨"}, {"桃", "桃"}}},
      {"trailing line break and empty lines",
       lines,
       "a，1\r\n\r\nb\r\n",
       {{"a", "a，1"}, {"b", "b"}}},
      {"LF line ends", lines, "a，1\nb，2\n", {{"a", "a，1"}, {"b", "b，2"}}},
      {"the last group of a first word wins",
       dedup,
       "a，1\r\nb，2\r\na，3",
       {{"b", "b，2"}, {"a", "a，3"}}},
      {"no separator: one element", semicolons, "x，y\r\nz", {{"x", "x，y\r\nz"}}},
      {"a given separator", semicolons, "x；y，z；", {{"x", "x"}, {"y", "y，z"}}},
  };
  // The case's description goes into the failure message.
  for (const Case& c : cases) EXPECT_EQ(Elements(c.text, c.options), c.want) << c.what;
  EXPECT_EQ(WordListSettingsText(lines), kDefaultSettings);
  WordListOptions other;
  other.different_blocks = true;
  other.call_mode = 2;
  other.word_separator = "、";
  EXPECT_EQ(WordListSettingsText(other), "、┊?┊真┊?┊假┊?┊。┊?┊2┊?┊假┊?┊假┊?┊假┊?┊1┊?┊3┊?┊-┊?┊假");
}

// Every kind of file: a text file gives the words of its text (UTF-16 decoded); any other file
// gives no element, only a problem with its name and the reason.
TEST_F(WordListTest, TableOfFilesGivesWordsOrIsListed) {
  const auto cases = testing_support::TextFileCases();
  std::filesystem::create_directories(File("表"));
  const auto files = testing_support::WriteTextFileCases(File("表"), cases);
  // The flag is never set, so every file is processed.
  StopFlag stop;
  const ExchangeOutcome outcome =
      ImportWordLists(files, elements_, "元素库1", WordListOptions(), stop);
  std::vector<std::string> want;
  std::vector<std::string> refused;
  for (const auto& c : cases) {
    if (!c.text) refused.push_back(c.name);
    for (const LibraryRecord& element : WordListElements(c.content, WordListOptions())) {
      want.push_back(element.content);
    }
  }
  std::vector<std::string> got;
  for (const auto& stored : Records(elements_, "元素库1")) got.push_back(stored.record.content);
  EXPECT_EQ(got, want);
  // One problem for each refused file, in the same order as the cases, each naming its file.
  ASSERT_EQ(outcome.problems.size(), refused.size());
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_NE(outcome.problems[i].find(refused[i]), std::string::npos) << outcome.problems[i];
  }
  // A line that only a decoded UTF-16 file could give.
  EXPECT_NE(std::find(got.begin(), got.end(), "第二行 abc"), got.end());  // UTF-16 decoded
}

TEST_F(WordListTest, ImportsFilesIntoTheLibrary) {
  // Written in the system code page; the import is expected to read it back as the same words. The
  // missing 没有.txt adds one problem but no error, and the count stays at the 2 elements of the
  // first file.
  WriteFile(File("词/水果.txt"), ToAnsiBytes("苹果，香蕉，梨\r\n桃\r\n"));
  StopFlag stop;
  const ExchangeOutcome outcome = ImportWordLists({File("词/水果.txt"), File("词/没有.txt")},
                                                  elements_, "元素库1", WordListOptions(), stop);
  EXPECT_EQ(outcome.count, 2u);
  EXPECT_EQ(outcome.problems.size(), 1u);
  const auto records = Records(elements_, "元素库1");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].record.name, "苹果");
  EXPECT_EQ(records[0].record.content, "苹果，香蕉，梨");
  // Imported elements get kind 0 and the default settings text.
  EXPECT_EQ(records[0].record.kind, 0);
  EXPECT_EQ(records[0].record.settings, kDefaultSettings);
  EXPECT_EQ(records[1].record.name, "桃");
  // A library that cannot be opened: nothing written anywhere.
  EXPECT_FALSE(
      ImportWordLists({File("词/水果.txt")}, elements_, "没有的库", WordListOptions(), stop)
          .error.empty());
}

}  // namespace
}  // namespace brenvo

/*
 * Tests the phrase combiners: the cross combiner, which joins one word from each of four line
 * lists into phrases, together with its phrase count and its streaming run, plus the random merger
 * and the line pairer. Each test builds options over fixed word lists and seeds Random with a
 * fixed number so shuffled results repeat. It splits the returned text on "\r\n" with Lines to
 * check counts and order. The streaming test passes a sink that receives the output in pieces, and
 * uses a StopFlag to end the run early.
 */
#include "text_tools/phrase_combiners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/split_text.h"

namespace brenvo {
namespace {

// Four lists of three one-character words each, so a full cross gives 3^4 = 81 phrases. Each word
// is three bytes in UTF-8, which the separator test's byte offsets rely on.
const std::array<std::string, 4> kDefaultLists = {"我\r\n你\r\n她", "很\r\n甚\r\n超",
                                                  "爱\r\n恨\r\n想", "甲\r\n乙\r\n丙"};

std::vector<std::string> Lines(const std::string& text) { return SplitText(text, "\r\n"); }

// Builds options over the default lists. The horizontal order defaults to in order, and an empty
// separator set puts the words side by side with nothing between them.
CrossOptions Options(VerticalMode vertical, HorizontalMode horizontal = HorizontalMode::kInOrder,
                     std::string separators = "") {
  CrossOptions options;
  options.lists = kDefaultLists;
  options.vertical = vertical;
  options.horizontal = horizontal;
  options.separators = std::move(separators);
  return options;
}

// In order, the last list varies fastest, like an innermost loop: 我很爱 takes 甲, 乙 and 丙, then the
// third list steps on to 恨. The last phrase takes the last word of every list.
TEST(CrossCombineTest, DefaultListsInOrderGiveEveryPhraseInLoopOrder) {
  Random random(1);
  StopFlag stop;
  const auto lines = Lines(CrossCombineText(Options(VerticalMode::kInOrder), random, stop));
  ASSERT_EQ(lines.size(), 81u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"我很爱甲", "我很爱乙", "我很爱丙", "我很恨甲"}));
  EXPECT_EQ(lines.back(), "她超想丙");
}

// A list that is empty or holds only whitespace is skipped rather than multiplying the count by
// zero, so the two lists with words give 2 × 3 = 6 phrases.
TEST(CrossCombineTest, EmptyAndBlankListsDoNotReduceTheCount) {
  CrossOptions options;
  options.lists = {"甲\r\n乙", " \r\n\t", "一\r\n二\r\n三", ""};
  EXPECT_EQ(CrossPhraseCount(options), 6u);
  Random random(1);
  StopFlag stop;
  EXPECT_EQ(Lines(CrossCombineText(options, random, stop)),
            (std::vector<std::string>{"甲一", "甲二", "甲三", "乙一", "乙二", "乙三"}));
}

TEST(CrossCombineTest, SeparatorsGoBetweenWordsOnly) {
  for (const HorizontalMode horizontal : {HorizontalMode::kInOrder, HorizontalMode::kShuffled}) {
    Random random(7);
    StopFlag stop;
    const auto lines =
        Lines(CrossCombineText(Options(VerticalMode::kInOrder, horizontal, "，。"), random, stop));
    ASSERT_EQ(lines.size(), 81u);
    std::set<std::string> separators_seen;
    for (const std::string& line : lines) {
      // Four one-character words (3 bytes each) and three separators (3 bytes each).
      ASSERT_EQ(line.size(), 21u) << line;
      // Each word and the separator after it take 6 bytes, so in a 21-byte line the separators
      // start at bytes 3, 9 and 15.
      for (std::size_t at = 3; at < line.size(); at += 6) {
        const std::string separator = line.substr(at, 3);
        EXPECT_TRUE(separator == "，" || separator == "。") << line;
        separators_seen.insert(separator);
      }
    }
    // Across 81 lines with three gaps each, both separators must appear, so a separator is picked
    // for each gap rather than once per run.
    EXPECT_EQ(separators_seen.size(), 2u);
  }
}

TEST(CrossCombineTest, ShuffledListsGiveEveryCombinationOnce) {
  Random random(3);
  StopFlag stop;
  const auto lines = Lines(CrossCombineText(Options(VerticalMode::kShuffled), random, stop));
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(lines.size(), 81u);
  EXPECT_EQ(unique.size(), 81u);
  // Seed 3 happens to put a phrase other than the in-order first one at the front; the check
  // depends on that seed.
  EXPECT_NE(lines.front(), "我很爱甲");  // a shuffled order (fixed seed)
}

TEST(CrossCombineTest, NaturalRandomRemovesRepeatsKeepingTheLast) {
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    Random random(seed);
    StopFlag stop;
    // Random mode draws phrases that can repeat; once repeats are removed, at most 81 remain and
    // none appear twice.
    const auto lines = Lines(CrossCombineText(Options(VerticalMode::kRandom), random, stop));
    EXPECT_LE(lines.size(), 81u);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
  }
  // For each repeated line only its last occurrence stays: the first a and the first b go, which
  // leaves a, c, b.
  EXPECT_EQ(RemoveEarlierRepeats("a\r\nb\r\na\r\nc\r\nb\r\n"), "a\r\nc\r\nb\r\n");
}

TEST(CrossCombineTest, HugeRunStreamsInPiecesAndStops) {
  CrossOptions options;
  std::string list;
  // 1000 distinct words per list give 1000^4 = 10^12 phrases, far too many to build as one string.
  for (int i = 0; i < 1000; ++i) list += "词" + std::to_string(i) + "\r\n";
  options.lists = {list, list, list, list};
  EXPECT_EQ(CrossPhraseCount(options), 1'000'000'000'000u);
  Random random(1);
  StopFlag stop;
  std::size_t pieces = 0, largest = 0;
  // After the third piece the sink sets the flag, and the run must notice it and stop well short
  // of a million phrases.
  const CrossRun run = CrossCombine(options, random, stop, [&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    if (++pieces == 3) stop.Set();
    return true;
  });
  EXPECT_TRUE(run.stopped);
  // Each piece stays within 1 MiB plus 4096 bytes, so output is handed on in bounded chunks.
  EXPECT_LE(largest, (std::size_t{1} << 20) + 4096);
  EXPECT_GT(run.phrases, 0u);
  EXPECT_LT(run.phrases, 1'000'000u);
  // A sink that fails ends the run too.
  StopFlag never;
  const CrossRun failed = CrossCombine(options, random, never, [](std::string_view) { return false; });
  EXPECT_TRUE(failed.stopped);
  EXPECT_LT(failed.phrases, 1'000'000u);
}

TEST(MergeRandomlyTest, EveryWordOnceInPhrasesOfK) {
  Random random(5);
  // Five words in phrases of two give three lines, and the last line holds the one word left over.
  const auto lines = Lines(MergeRandomly("a\r\nb\r\nc\r\nd\r\ne", 2, ",", random));
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::string> words;
  for (const auto& line : lines) {
    for (const auto& word : SplitText(line, ",")) words.push_back(word);
  }
  EXPECT_EQ(SplitText(lines[2], ",").size(), 1u);
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Fewer than two words per phrase reads as two.
  EXPECT_EQ(Lines(MergeRandomly("a\r\nb\r\nc\r\nd", 0, "+", random)).size(), 2u);
}

TEST(PairLinesTest, ShortSecondListPairsWithEmptyText) {
  Random random(1);
  // With three words against two, the third pairs with empty text but keeps the separator: "c,".
  // With shuffling on, the same three pairs come back, so only the order of the lines may change.
  EXPECT_EQ(PairLines("a\r\nb\r\nc", "x\r\ny", ",", false, random), "a,x\r\nb,y\r\nc,\r\n");
  const auto shuffled = Lines(PairLines("a\r\nb\r\nc", "x\r\ny\r\nz", "-", true, random));
  EXPECT_EQ(std::set<std::string>(shuffled.begin(), shuffled.end()),
            (std::set<std::string>{"a-x", "b-y", "c-z"}));
}

}  // namespace
}  // namespace brenvo

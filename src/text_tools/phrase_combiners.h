#ifndef BRENVO_TEXT_TOOLS_PHRASE_COMBINERS_H_
#define BRENVO_TEXT_TOOLS_PHRASE_COMBINERS_H_

// The phrase combiners: the cross combination of up to four word lists, the random grouping
// of one list into phrases, and the pairing of two lists line by line. Texts are UTF-8 with
// CR LF line ends.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/stop_flag.h"

namespace brenvo {

// How each list is walked: in order, non-repeating random, random with repeats.
enum class VerticalMode : int { kInOrder = 0, kShuffled = 1, kRandom = 2 };
// How the four picked words are ordered in a phrase.
enum class HorizontalMode : int { kInOrder = 0, kShuffled = 1 };

struct CrossOptions {
  std::array<std::string, 4> lists;  // one word a line
  VerticalMode vertical = VerticalMode::kInOrder;
  HorizontalMode horizontal = HorizontalMode::kInOrder;
  std::string separators;  // each character is one separator; empty: none
};

// The words of a list: blank lines (spaces, full-width spaces, tabs) dropped; a list without
// words is one empty word, so that it does not reduce the number of combinations.
std::vector<std::string> CrossWords(std::string_view list);

// The number of phrases a run writes before duplicates are removed: the product of the list
// sizes, or UINT64_MAX when it does not fit.
std::uint64_t CrossPhraseCount(const CrossOptions& options);

// Phrases beyond this are not collected into a text: the result box holds at most this many,
// and a run in "自然随机" mode (whose repeats are removed over the whole result) too. Larger
// runs are written to a file as they are made.
inline constexpr std::uint64_t kMaxCollectedPhrases = 5'000'000;

// Receives the phrases (each followed by CR LF) in pieces of about a megabyte; returns false
// to end the run (a failed write).
using PhraseSink = std::function<bool(std::string_view piece)>;

struct CrossRun {
  std::uint64_t phrases = 0;  // phrases made
  bool stopped = false;       // by the stop flag or the sink
};

// Makes every combination in the order of the nested loops and hands the phrases to `sink`;
// ends after the current phrase when `stop` is set. Repeats are not removed here (see
// RemoveEarlierRepeats). `progress` is told the number of phrases made now and then.
CrossRun CrossCombine(const CrossOptions& options, Random& random, const StopFlag& stop,
                      const PhraseSink& sink,
                      const std::function<void(std::uint64_t)>& progress = {});

// Keeps a line only when no later line equals it, so the last of equal lines stays in its
// place. `text` is lines each ending in CR LF.
std::string RemoveEarlierRepeats(std::string_view text);

// The cross combination into one text, repeats removed in "自然随机" mode.
std::string CrossCombineText(const CrossOptions& options, Random& random, const StopFlag& stop);

// Groups the lines of `list` at random into phrases of `words_per_phrase` (at least 2) words
// joined by `separator`, each word used once; the last phrase may be shorter. One phrase a
// line (CR LF after each).
std::string MergeRandomly(std::string_view list, std::int64_t words_per_phrase,
                          std::string_view separator, Random& random);

// Line i of `first` + separator + line i of `second` (empty past its end), for every line of
// `first`; with `shuffled` the line numbers are drawn without repeats. CR LF after each.
std::string PairLines(std::string_view first, std::string_view second, std::string_view separator,
                      bool shuffled, Random& random);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_PHRASE_COMBINERS_H_

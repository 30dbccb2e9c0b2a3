#ifndef BRENVO_REGEX_ECMASCRIPT_PATTERN_H_
#define BRENVO_REGEX_ECMASCRIPT_PATTERN_H_

// Users and the programs write ECMAScript 3 patterns, with the additions every browser
// accepts (a brace or bracket that opens nothing is literal, legacy octal escapes, \8 and \9,
// an escaped letter is the letter, a hyphen next to a class escape is literal). The parser
// reads a pattern into a tree and rejects everything else, PCRE2's own syntax and later
// ECMAScript (named groups, look-behind) included. The tree then becomes PCRE2 source, or
// runs on the suite's own matcher where PCRE2's meaning would differ.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/char_set.h"

namespace brenvo {

inline constexpr std::uint32_t kUnbounded = 0xFFFFFFFF;

struct PatternNode {
  enum class Kind : std::uint8_t {
    kEmpty,
    kChar,               // value
    kClass,              // index into PatternTree::classes
    kDot,                // any character but a line terminator
    kLineStart,          // ^
    kLineEnd,            // $
    kWordBoundary,       // \b
    kNotWordBoundary,    // \B
    kBackReference,      // index: group number
    kGroup,              // index: group number, 0 for (?:...); one child
    kLookahead,          // (?=...), one child
    kNegativeLookahead,  // (?!...), one child
    kSequence,           // children in order
    kAlternation,        // children are the alternatives
    kRepeat,             // one child, min, max (kUnbounded), greedy
  };
  Kind kind = Kind::kEmpty;
  char32_t value = 0;
  std::uint32_t index = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  bool greedy = true;
  // kRepeat: the capture groups inside the repeated atom, first_group .. first_group +
  // group_count - 1.
  std::uint32_t first_group = 0;
  std::uint32_t group_count = 0;
  std::vector<std::uint32_t> children;
};

struct PatternClass {
  CharSet members;  // the listed characters, ranges and class escapes together
  bool negated = false;
  char escape = 0;  // a class escape on its own (\d \D \s \S \w \W): its letter
};

struct PatternTree {
  std::vector<PatternNode> nodes;
  std::vector<PatternClass> classes;
  std::uint32_t root = 0;
  std::uint32_t group_count = 0;
  const PatternNode& Root() const { return nodes[root]; }
};

struct PatternSyntaxError {
  std::string message;     // in Chinese
  std::size_t offset = 0;  // byte offset in the pattern
};

struct ParsedPattern {
  PatternTree tree;
  std::optional<PatternSyntaxError> error;
};

// `pattern` must be valid UTF-8.
ParsedPattern ParseEcmaScriptPattern(std::string_view pattern);

// Whether PCRE2 would give the pattern another meaning than ECMAScript 3: a repeated group
// that can match the empty text or holds capture groups, a repeated back-reference or
// look-ahead, a repeated empty class, or a back-reference when case is ignored.
bool NeedsOwnMatcher(const PatternTree& tree, bool ignore_case);

// PCRE2 source of the same meaning (for a tree NeedsOwnMatcher declines), to be compiled in
// UTF mode with PCRE2_CASELESS when case is ignored. Characters whose case PCRE2 folds
// otherwise than ECMAScript are spelled out with case-sensitive matching. With `multiline`,
// ^ and $ match at every line terminator. With `work_callouts`, callout g (the string "g"
// past 255) comes before every back-reference to group g, so that the caller can count the
// characters it compares and stop the search.
std::string Pcre2Source(const PatternTree& tree, bool ignore_case, bool multiline,
                        bool work_callouts = false);

// Whether every attempt of the pattern at a start position does at most a few steps, so that
// a search takes time in proportion to the text: its parts repeat at most a few times and
// refer back to no group, except that the last may repeat one character without end (once
// its minimum is met nothing can fail, as in [\u4e00-\u9fa5]{2,}).
bool AttemptsAreFewSteps(const PatternTree& tree);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ECMASCRIPT_PATTERN_H_

#ifndef BRENVO_REGEX_ECMASCRIPT_MATCHER_H_
#define BRENVO_REGEX_ECMASCRIPT_MATCHER_H_

// The suite's own backtracking matcher, for the patterns where PCRE2's meaning differs from
// ECMAScript 3 and those beyond PCRE2's limits. It follows the step-by-step semantics of
// ECMAScript 3 (a repeated group resets its capture groups at every iteration and refuses an
// empty iteration past its minimum; look-ahead is atomic; a back-reference to a group that
// took no part matches the empty text; Canonicalize decides case) on UTF-8 text, a character
// being a code point as on the PCRE2 path. A byte that starts no valid sequence matches
// nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "regex/ecmascript_pattern.h"

namespace brenvo {

// The offset of a group that took no part in the match (PCRE2's PCRE2_UNSET).
inline constexpr std::size_t kUnsetOffset = ~std::size_t{0};

class EcmaScriptMatcher {
 public:
  enum class Result { kMatch, kNoMatch, kLimit };

  // `max_backtracks`: how many backtracking points one attempt at one start position may pass
  // before the search gives up with kLimit; `max_stack_bytes` bounds its memory alike.
  EcmaScriptMatcher(const PatternTree& tree, bool ignore_case, bool multiline,
                    std::uint32_t max_backtracks, std::size_t max_stack_bytes);
  ~EcmaScriptMatcher();
  EcmaScriptMatcher(const EcmaScriptMatcher&) = delete;
  EcmaScriptMatcher& operator=(const EcmaScriptMatcher&) = delete;

  // Finds the leftmost match starting in [from, last_start] (byte offsets; last_start may be
  // past the end). On a match, ovector holds 2 * (GroupCount() + 1) offsets: start and end of
  // the match, then of each group (kUnsetOffset for one that took no part).
  // `budget`, when given, bounds the backtracking points of all the attempts together, across
  // start positions and calls: what an attempt passes is taken from it, and an attempt that
  // fails once it is spent ends the search with kLimit. Without it a search of n positions
  // could pass n times the bound of one attempt.
  Result Find(std::string_view subject, std::size_t from, std::size_t last_start,
              std::size_t* ovector, std::uint64_t* budget = nullptr);
  std::size_t GroupCount() const;

 private:
  struct Program;
  std::unique_ptr<Program> program_;
};

}  // namespace brenvo

#endif  // BRENVO_REGEX_ECMASCRIPT_MATCHER_H_

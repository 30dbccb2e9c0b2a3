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

class StopFlag;

// The offset of a group that took no part in the match (PCRE2's PCRE2_UNSET).
inline constexpr std::size_t kUnsetOffset = ~std::size_t{0};

class EcmaScriptMatcher {
 public:
  enum class Result { kMatch, kNoMatch, kLimit, kStopped };

  // `max_work`: how much work one attempt at one start position may do before the search
  // gives up with kLimit; `max_stack_bytes` bounds its memory alike. Work is counted in
  // backtracking points, iterations of loops (between two of them the program runs
  // straight through, once at most) and characters compared or run over (a back-reference,
  // a repeated character), so that it tells the time taken whatever the pattern.
  EcmaScriptMatcher(const PatternTree& tree, bool ignore_case, bool multiline,
                    std::uint64_t max_work, std::size_t max_stack_bytes);
  ~EcmaScriptMatcher();
  EcmaScriptMatcher(const EcmaScriptMatcher&) = delete;
  EcmaScriptMatcher& operator=(const EcmaScriptMatcher&) = delete;

  // Finds the leftmost match starting in [from, last_start] (byte offsets; last_start may be
  // past the end). On a match, ovector holds 2 * (GroupCount() + 1) offsets: start and end of
  // the match, then of each group (kUnsetOffset for one that took no part).
  // `budget`, when given, bounds the work of all the attempts together, across start
  // positions and calls: what an attempt does is taken from it, and the search ends with
  // kLimit once it is spent. Without it a search of n positions could do n times the work
  // of one attempt. `stop`, when given, is tested every few thousand steps of work; once it
  // is set the search ends with kStopped.
  Result Find(std::string_view subject, std::size_t from, std::size_t last_start,
              std::size_t* ovector, std::uint64_t* budget = nullptr,
              const StopFlag* stop = nullptr);
  std::size_t GroupCount() const;

 private:
  struct Program;
  std::unique_ptr<Program> program_;
};

}  // namespace brenvo

#endif  // BRENVO_REGEX_ECMASCRIPT_MATCHER_H_

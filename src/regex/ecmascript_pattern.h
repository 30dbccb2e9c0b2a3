#ifndef BRENVO_REGEX_ECMASCRIPT_PATTERN_H_
#define BRENVO_REGEX_ECMASCRIPT_PATTERN_H_

// Users and the programs write ECMAScript patterns; PCRE2 reads its own dialect. The two
// agree on most of the syntax, so the translation rewrites only the places where they
// differ in meaning: the dot, \s and \S, \v, ^ and $ in multiline mode, legacy octal and
// \x \u \c escapes, escaped letters that PCRE2 gives a meaning of its own, and the few
// class constructs PCRE2 reads differently ("[:", a hyphen next to a class escape).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvo {

struct TranslatedPattern {
  std::string source;  // PCRE2 pattern source, to be compiled in UTF mode
  // (offset in `source`, byte offset in the ECMAScript pattern) at the start of every
  // translated piece, ascending in both.
  std::vector<std::pair<std::size_t, std::size_t>> offsets;

  // The byte offset in the ECMAScript pattern of the piece that produced `source_offset`.
  std::size_t OriginalOffset(std::size_t source_offset) const;
};

// `pattern` must be valid UTF-8 (an invalid pattern is best handed to PCRE2 unchanged so it
// reports the bad sequence). With `multiline`, ^ and $ match at every line terminator.
TranslatedPattern TranslateEcmaScriptPattern(std::string_view pattern, bool multiline);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ECMASCRIPT_PATTERN_H_

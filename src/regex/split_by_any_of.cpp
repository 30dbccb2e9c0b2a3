#include "regex/split_by_any_of.h"

#include "core/split_text.h"
#include "regex/escape.h"
#include "regex/regex_object.h"

namespace brenvo {

namespace {
constexpr std::string_view kSplitMarker = "ㄓ";
}  // namespace

std::vector<std::string> SplitByAnyOf(std::string_view text, std::string_view separators) {
  if (separators.empty()) separators = kDefaultSeparatorSet;
  const bool has_crlf = separators.find(kCrLf) != std::string_view::npos;
  const std::string singles = ReplaceAll(separators, kCrLf, "");
  std::string pattern;
  if (!singles.empty()) {
    pattern += '[';
    pattern += EscapeLiteral(singles);
    pattern += ']';
  }
  if (has_crlf) pattern += pattern.empty() ? "\\r\\n" : "|\\r\\n";

  // Callers split many texts with the same set (every article's title, every block of an
  // element); the compiled set is kept for the next call on this thread.
  thread_local RegexObject regex;
  regex.Create(pattern);
  return SplitText(regex.Replace(text, kSplitMarker), kSplitMarker);
}

}  // namespace brenvo

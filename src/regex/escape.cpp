#include "regex/escape.h"

namespace brenvo {
namespace {

// Puts a backslash before every character of `specials` and writes * as .* and ? as .? when
// asked. One pass gives what escaping character by character, backslash first, gives.
std::string Escape(std::string_view text, std::string_view specials, bool star_to_any,
                   bool question_to_optional) {
  std::string out;
  out.reserve(text.size() + text.size() / 4 + 4);
  for (const char c : text) {
    if (star_to_any && c == '*') {
      out += ".*";
    } else if (question_to_optional && c == '?') {
      out += ".?";
    } else {
      // Specials are ASCII, so no byte of a multi-byte character is ever taken for one.
      if (specials.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string EscapeWildcard(std::string_view text) {
  return Escape(text, "\\^$+.{}[]=()\"", true, true);
}

std::string EscapeLiteral(std::string_view text) {
  return Escape(text, "\\^$+.{}[]=()?*|\"", false, false);
}

std::string EscapeLiteralAlternatives(std::string_view text) {
  return Escape(text, "\\^$+.{}[]=()?*\"", false, false);
}

std::string WildcardToPattern(std::string_view text) {
  return Escape(text, "\\^$+.{}[]", true, false);
}

}  // namespace brenvo

#ifndef BRENVO_REGEX_PATTERN_ERRORS_H_
#define BRENVO_REGEX_PATTERN_ERRORS_H_

// Why a pattern is invalid, in the words a Chinese user of the programs knows: the common
// compile errors of PCRE2 (a missing bracket or parenthesis, nothing to repeat, a bad
// escape, a bad range and their kin) have a Chinese text; the rare ones keep PCRE2's own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

class RegexObject;

// The Chinese text of a PCRE2 compile error code, when it has one.
std::optional<std::string_view> ChinesePatternError(int pcre2_error_code);

// The text to show for a compile error: the Chinese one, else PCRE2's message.
std::string PatternErrorText(int pcre2_error_code, std::string_view pcre2_message);

// What a window shows for a pattern it cannot use: "表达式有误：" + the reason + "（位置 " +
// the character offset + "）".
std::string InvalidPatternText(std::string_view reason, std::size_t offset);

// The text above for a regex object whose pattern is invalid; nothing for a valid one.
std::optional<std::string> InvalidPatternText(const RegexObject& regex);

}  // namespace brenvo

#endif  // BRENVO_REGEX_PATTERN_ERRORS_H_

#ifndef BRENVO_CORE_UTF8_H_
#define BRENVO_CORE_UTF8_H_

// Text inside the programs is UTF-8 in std::string. A character is a code point.

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvo {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The byte-order marks that start a text file in each Unicode form.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Decodes the code point starting at `pos` and moves `pos` past it. A byte that does not
// start a valid sequence yields kReplacementChar and moves one byte.
char32_t DecodeUtf8At(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c` (surrogates and values past U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Strict check: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Number of characters; a CR LF pair counts as one, as every character-counting rule asks.
std::size_t CharCount(std::string_view text);

// Number of code points, every CR and LF counted on its own.
std::size_t CodePointCount(std::string_view text);

// Length of `text` in UTF-16 code units (what a text widget counts for selections).
std::size_t Utf16Length(std::string_view text);

// Byte offset of the character after the first `chars` characters (CR LF counted as one),
// or text.size() when the text is shorter.
std::size_t ByteOffsetOfChar(std::string_view text, std::size_t chars);

}  // namespace brenvo

#endif  // BRENVO_CORE_UTF8_H_

#ifndef BRENVO_ENCODING_SCRIPT_CONVERSION_H_
#define BRENVO_ENCODING_SCRIPT_CONVERSION_H_

// Simplified and traditional Chinese characters, and the mainland (GBK) and Taiwan (Big5)
// encoding families, in the six combinations users ask for.

#include <string>
#include <string_view>
#include <variant>

namespace brenvo {

enum class ScriptMode : int {
  kSimplifiedToTraditional = 1,  // "简体到繁体"
  kTraditionalToSimplified = 2,  // "繁体到简体"
  kSimplifiedToBig5 = 3,         // "简体到Big5"
  kTraditionalToBig5 = 4,        // "繁体到Big5"
  kBig5ToSimplified = 5,         // "Big5到简体"
  kBig5ToTraditional = 6,        // "Big5到繁体"
};

// Bytes of the Big5 code page (950). They are not text: a file gets them as they are.
struct Big5Bytes {
  std::string bytes;
  friend bool operator==(const Big5Bytes&, const Big5Bytes&) = default;
};

// Text (UTF-8) after modes 1, 2, 5 and 6; Big5 bytes after modes 3 and 4.
using ScriptResult = std::variant<std::string, Big5Bytes>;

// Character by character (no phrase rules): every character with a counterpart in the
// other script is replaced by it, every other character (and any invalid byte) is kept.
std::string ToTraditional(std::string_view text);
std::string ToSimplified(std::string_view text);

// Text to the Big5 code page; a character that Big5 lacks becomes "?".
Big5Bytes GbkToBig5(std::string_view text);
// Big5 bytes to text; a byte that starts no valid Big5 character becomes U+FFFD.
std::string Big5ToGbk(std::string_view big5_bytes);

// Applies one of the six modes. Modes 5 and 6 read Big5 from a text that holds Big5 bytes
// taken as ANSI (the system code page), which is how a Big5 file reads when opened as
// ANSI; callers holding the raw bytes can call Big5ToGbk themselves. A mode outside 1..6
// returns the text unchanged.
ScriptResult ConvertScript(ScriptMode mode, std::string_view text);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_SCRIPT_CONVERSION_H_

#ifndef BRENVO_ENCODING_TEXT_ENCODING_H_
#define BRENVO_ENCODING_TEXT_ENCODING_H_

// Bytes of unknown or known encoding to the programs' text (UTF-8) and back. "ANSI" is the
// system code page: GB18030 on disk (byte-identical to GBK for every GBK character).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

enum class CharsetCode : int {
  kDetect = 0,
  kAnsi = 1,
  kUtf8 = 2,
  kUtf16Le = 3,
  kUtf16Be = 4,
  kBig5 = 5,
  kBig5Hkscs = 6,
};

struct DecodedText {
  std::string text;  // UTF-8
  CharsetCode used = CharsetCode::kDetect;
  bool readable = true;  // false when the file could not be opened (text empty, code as given)
};

// Decodes a file, detecting its encoding with code kDetect (BOMs, then the meta charset of
// an HTML head, then a strict UTF-8 trial, else ANSI). Valid non-empty UTF-8 reports kUtf8
// even when kAnsi was asked for; the text ends at its first zero character. A file holding
// only a byte-order mark is an empty text in that encoding, and damaged UTF-16 (an odd byte
// count, an unpaired surrogate) is still read as UTF-16 with U+FFFD in the damaged places.
DecodedText DecodeText(const std::filesystem::path& path, CharsetCode code);
// The same for bytes in memory.
DecodedText DecodeBytes(std::string_view bytes, CharsetCode code);

// 0 nothing found, 1 UTF-8, 2 Big5, 3 Big5-HKSCS: the first <meta> of the head that
// declares one of them.
int SniffMetaCharset(std::string_view text);

// Converts the whole input with iconv; nothing on any invalid or incomplete sequence or an
// unknown charset name. An empty input converts to an empty result.
std::optional<std::string> ConvertCharset(std::string_view bytes, std::string_view from,
                                          std::string_view to);

// The system code page: text to GB18030 bytes, and GB18030 bytes to text (lenient: an
// invalid sequence becomes U+FFFD).
std::string ToAnsiBytes(std::string_view text);
std::string FromAnsiBytes(std::string_view bytes);

// Code-page conversions (no byte-order marks). Lenient: invalid input becomes U+FFFD.
std::u16string GbkToUtf16(std::string_view text);
std::string Utf16ToGbk(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8_bytes);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view utf8_bytes);  // ends at the first zero character

// The bytes of a text file in the target encoding: ANSI without mark, UTF-8 with EF BB BF,
// UTF-16LE with FF FE, UTF-16BE with FE FF. Big5 and Big5-HKSCS have no mark and write "?"
// for characters they lack; kDetect writes ANSI.
std::string EncodeText(std::string_view text, CharsetCode target);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_TEXT_ENCODING_H_

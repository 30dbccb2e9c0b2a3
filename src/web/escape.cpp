/*
 * Converts text to and from the percent form of ECMAScript's escape by first turning UTF-8 into
 * UTF-16 code units, so a character beyond U+FFFF is escaped as two %u units. HexAt and HexValue
 * read the digits for the decoder, and a sequence that does not parse is copied as it is.
 */
#include "web/escape.h"

#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool KeptByEscape(char16_t c) {
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
    return true;
  }
  return c == u'@' || c == u'*' || c == u'_' || c == u'+' || c == u'-' || c == u'.' || c == u'/';
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The value of `count` hexadecimal digits at `at`, or -1.
int HexAt(std::u16string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::string EscapeText(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  std::string out;
  out.reserve(units.size() * 3);
  for (const char16_t c : units) {
    if (KeptByEscape(c)) {
      // Units below 256 take two digits, so a space (32) gives "%20"; larger ones take four, so
      // U+4E2D gives "%u4E2D".
      out += static_cast<char>(c);
    } else if (c < 256) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += "%u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  return out;
}

std::string UnescapeText(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  std::u16string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'%') {
      // The %u form is tried first. When its four digits do not parse, as in "%u12", the two-digit
      // form is tried at the same place, fails on the "u", and the "%" is kept.
      if (i + 1 < units.size() && units[i + 1] == u'u') {
        const int value = HexAt(units, i + 2, 4);
        if (value >= 0) {
          out += static_cast<char16_t>(value);
          i += 5;
          continue;
        }
      }
      const int value = HexAt(units, i + 1, 2);
      if (value >= 0) {
        out += static_cast<char16_t>(value);
        i += 2;
        continue;
      }
    }
    out += units[i];
  }
  return Utf16ToUtf8(out);
}

}  // namespace brenvo

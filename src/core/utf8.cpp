#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace brenvo {
namespace {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid sequence at `pos`, or 0 when the bytes there are not valid UTF-8.
std::size_t ValidSequenceLength(std::string_view s, std::size_t pos, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  const std::size_t left = s.size() - pos;
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !IsContinuation(static_cast<unsigned char>(s[pos + 1]))) return 0;
    *out = (char32_t(b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[pos + 1]) & 0x3F);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return 0;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    const auto b2 = static_cast<unsigned char>(s[pos + 2]);
    if (!IsContinuation(b1) || !IsContinuation(b2)) return 0;
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
    *out = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4) return 0;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    const auto b2 = static_cast<unsigned char>(s[pos + 2]);
    const auto b3 = static_cast<unsigned char>(s[pos + 3]);
    if (!IsContinuation(b1) || !IsContinuation(b2) || !IsContinuation(b3)) return 0;
    if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b1 > 0x8F) return 0;  // past U+10FFFF
    *out = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(b2 & 0x3F) << 6) |
           (b3 & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace

char32_t DecodeUtf8At(std::string_view text, std::size_t& pos) {
  char32_t c = 0;
  const std::size_t n = ValidSequenceLength(text, pos, &c);
  if (n == 0) {
    ++pos;
    return kReplacementChar;
  }
  pos += n;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsValidUtf8(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t pos = 0;
  while (pos < n) {
    const auto b0 = static_cast<unsigned char>(data[pos]);
    if (b0 < 0x80) {
      // Runs of ASCII are stepped over eight bytes at a time.
      for (std::uint64_t word; pos + 8 <= n; pos += 8) {
        std::memcpy(&word, data + pos, 8);
        if (word & 0x8080808080808080ULL) break;
      }
      while (pos < n && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
      continue;
    }
    // Most Chinese characters are three bytes from E1..EC: no overlong or surrogate to check.
    if (b0 >= 0xE1 && b0 <= 0xEC && pos + 3 <= n && IsContinuation(static_cast<unsigned char>(data[pos + 1])) &&
        IsContinuation(static_cast<unsigned char>(data[pos + 2]))) {
      pos += 3;
      continue;
    }
    char32_t c = 0;
    const std::size_t len = ValidSequenceLength(bytes, pos, &c);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsContinuation(b)) continue;
    if (b == '\n' && i > 0 && text[i - 1] == '\r') continue;  // CR LF counts once
    ++count;
  }
  return count;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (char ch : text) {
    if (!IsContinuation(static_cast<unsigned char>(ch))) ++count;
  }
  return count;
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (IsContinuation(b)) continue;
    units += (b >= 0xF0) ? 2 : 1;
  }
  return units;
}

std::size_t ByteOffsetOfChar(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < chars && pos < text.size(); ++k) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      pos += 2;
      continue;
    }
    DecodeUtf8At(text, pos);
  }
  return pos;
}

}  // namespace brenvo

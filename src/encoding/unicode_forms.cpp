#include "encoding/unicode_forms.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"

namespace brenvo {
namespace {

// Number of leading bytes of `s` from `pos` that are ASCII, checked eight at a time.
std::size_t AsciiRun(std::string_view s, std::size_t pos) {
  const std::size_t start = pos;
  while (pos + 8 <= s.size()) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + pos, 8);
    if (word & 0x8080808080808080ULL) break;
    pos += 8;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos - start;
}

inline char16_t UnitAt(std::string_view bytes, std::size_t i, bool big_endian) {
  const auto a = static_cast<unsigned char>(bytes[i]);
  const auto b = static_cast<unsigned char>(bytes[i + 1]);
  return big_endian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
}

// Shared walk of both UTF-16 decoders; false (strict only) on the first fault.
bool DecodeUtf16Bytes(std::string_view bytes, bool big_endian, bool strict, std::string& out) {
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t whole = bytes.size() & ~std::size_t{1};
  std::size_t i = 0;
  while (i < whole) {
    const char16_t u = UnitAt(bytes, i, big_endian);
    i += 2;
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i < whole) {
      const char16_t low = UnitAt(bytes, i, big_endian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 2;
        AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (strict) return false;
      AppendUtf8(out, kReplacementChar);
      continue;
    }
    AppendUtf8(out, u);
  }
  if (whole != bytes.size()) {
    if (strict) return false;
    AppendUtf8(out, kReplacementChar);
  }
  return true;
}

inline void PushUnit(std::string& out, char16_t u, bool big_endian) {
  const char hi = static_cast<char>(u >> 8);
  const char lo = static_cast<char>(u & 0xFF);
  if (big_endian) {
    out.push_back(hi);
    out.push_back(lo);
  } else {
    out.push_back(lo);
    out.push_back(hi);
  }
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t run = AsciiRun(bytes, pos);
    out.append(bytes.substr(pos, run));
    pos += run;
    if (pos < bytes.size()) AppendUtf8(out, DecodeUtf8At(bytes, pos));
  }
  return out;
}

std::optional<std::string> Utf16BytesToUtf8Strict(std::string_view bytes, bool big_endian) {
  std::string out;
  if (!DecodeUtf16Bytes(bytes, big_endian, true, out)) return std::nullopt;
  return out;
}

std::string Utf16BytesToUtf8Lenient(std::string_view bytes, bool big_endian) {
  std::string out;
  DecodeUtf16Bytes(bytes, big_endian, false, out);
  return out;
}

void AppendUtf16Bytes(std::string& out, std::string_view utf8, bool big_endian) {
  out.reserve(out.size() + utf8.size() * 2);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      PushUnit(out, b, big_endian);
      ++pos;
      continue;
    }
    const char32_t c = DecodeUtf8At(utf8, pos);
    if (c >= 0x10000) {
      PushUnit(out, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), big_endian);
      PushUnit(out, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), big_endian);
    } else {
      PushUnit(out, static_cast<char16_t>(c), big_endian);
    }
  }
}

}  // namespace brenvo

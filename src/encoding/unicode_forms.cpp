#include "encoding/unicode_forms.h"

#include <cstddef>
#include <cstdint>

#include "core/utf8.h"
#include "encoding/transcode_kernels.h"

namespace brenvo {
namespace {

template <bool kBigEndian>
inline char16_t UnitAt(const unsigned char* p) {
  return kBigEndian ? static_cast<char16_t>((p[0] << 8) | p[1])
                    : static_cast<char16_t>((p[1] << 8) | p[0]);
}

// Shared walk of both UTF-16 decoders; false (strict only) on the first fault.
template <bool kBigEndian>
bool DecodeUtf16Bytes(std::string_view bytes, bool strict, std::string& result) {
  ByteWriter out(bytes.size() + bytes.size() / 2 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + (bytes.size() & ~std::size_t{1});
  while (p < end) {
    const char16_t u = UnitAt<kBigEndian>(p);
    p += 2;
    char* room = out.Room(4);
    if (u < 0xD800 || u > 0xDFFF) {
      out.Advance(PutUtf8(room, u));
      continue;
    }
    if (u <= 0xDBFF && p < end) {
      const char16_t low = UnitAt<kBigEndian>(p);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += 2;
        out.Advance(
            PutUtf8(room, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00)));
        continue;
      }
    }
    if (strict) return false;
    out.Advance(PutUtf8(room, kReplacementChar));
  }
  if (bytes.size() % 2 != 0) {
    if (strict) return false;
    out.Advance(PutUtf8(out.Room(4), kReplacementChar));
  }
  result = out.Take();
  return true;
}

template <bool kBigEndian>
inline void PutUnit(char* out, char16_t u) {
  out[kBigEndian ? 0 : 1] = static_cast<char>(u >> 8);
  out[kBigEndian ? 1 : 0] = static_cast<char>(u & 0xFF);
}

template <bool kBigEndian>
void AppendUtf16(std::string& result, std::string_view utf8) {
  ByteWriter out(utf8.size() * 2 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    char* room = out.Room(4);
    if (*p < 0x80) {
      PutUnit<kBigEndian>(room, *p++);
      out.Advance(2);
      continue;
    }
    const char32_t c = NextChar(utf8, p, end);
    if (c >= 0x10000) {
      PutUnit<kBigEndian>(room, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      PutUnit<kBigEndian>(room + 2, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      out.Advance(4);
    } else {
      PutUnit<kBigEndian>(room, static_cast<char16_t>(c));
      out.Advance(2);
    }
  }
  result += out.Take();
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  ByteWriter out(bytes.size() + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      const std::size_t run = AsciiRunLength(p, end);
      out.Append(reinterpret_cast<const char*>(p), run);
      p += run;
      continue;
    }
    const char32_t c = NextChar(bytes, p, end);
    out.Advance(PutUtf8(out.Room(4), c));
  }
  return out.Take();
}

std::optional<std::string> Utf16BytesToUtf8Strict(std::string_view bytes, bool big_endian) {
  std::string out;
  const bool ok = big_endian ? DecodeUtf16Bytes<true>(bytes, true, out)
                             : DecodeUtf16Bytes<false>(bytes, true, out);
  if (!ok) return std::nullopt;
  return out;
}

std::string Utf16BytesToUtf8Lenient(std::string_view bytes, bool big_endian) {
  std::string out;
  if (big_endian) {
    DecodeUtf16Bytes<true>(bytes, false, out);
  } else {
    DecodeUtf16Bytes<false>(bytes, false, out);
  }
  return out;
}

void AppendUtf16Bytes(std::string& out, std::string_view utf8, bool big_endian) {
  if (big_endian) {
    AppendUtf16<true>(out, utf8);
  } else {
    AppendUtf16<false>(out, utf8);
  }
}

}  // namespace brenvo

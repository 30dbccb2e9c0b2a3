#ifndef BRENVO_ENCODING_TRANSCODE_KERNELS_H_
#define BRENVO_ENCODING_TRANSCODE_KERNELS_H_

// The inner steps shared by the one-pass converters of this folder. Whole files go through
// them, so each step is inline and writes through a raw pointer instead of appending.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace brenvo {

// An output string written through a cursor; room is checked once per character.
class ByteWriter {
 public:
  explicit ByteWriter(std::size_t expected) {
    buffer_.resize(std::max<std::size_t>(expected, 64));
    cursor_ = buffer_.data();
    end_ = cursor_ + buffer_.size();
  }

  // Makes room for `n` more bytes and returns where they go.
  char* Room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cursor_) < n) Grow(n);
    return cursor_;
  }
  void Advance(std::size_t n) { cursor_ += n; }

  void Append(const char* bytes, std::size_t n) {
    std::memcpy(Room(n), bytes, n);
    cursor_ += n;
  }

  std::string Take() {
    buffer_.resize(static_cast<std::size_t>(cursor_ - buffer_.data()));
    return std::move(buffer_);
  }

 private:
  void Grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(cursor_ - buffer_.data());
    buffer_.resize(std::max(buffer_.size() * 2, used + n + 64));
    cursor_ = buffer_.data() + used;
    end_ = buffer_.data() + buffer_.size();
  }

  std::string buffer_;
  char* cursor_;
  char* end_;
};

// Length of the run of ASCII bytes starting at `p`, looked at eight bytes at a time.
inline std::size_t AsciiRunLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char* q = p;
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, 8);
    if (word & 0x8080808080808080ULL) break;
    q += 8;
  }
  while (q < end && *q < 0x80) ++q;
  return static_cast<std::size_t>(q - p);
}

// Copies the run of ASCII bytes at `p` (before `end`) to `o`, eight bytes at a time, and
// moves both past it.
inline void CopyAsciiRun(const unsigned char*& p, const unsigned char* end, char*& o) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) break;
    std::memcpy(o, &word, 8);
    p += 8;
    o += 8;
  }
  while (p < end && *p < 0x80) *o++ = static_cast<char>(*p++);
}

// The character at `p` (before `end`) when it is a valid sequence of two or three bytes,
// which is nearly every character of Chinese text: its length, or 0 to leave the case to
// DecodeUtf8At (four-byte sequences and anything invalid).
inline std::size_t DecodeShortUtf8(const unsigned char* p, const unsigned char* end, char32_t& c) {
  const unsigned b0 = p[0];
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (end - p < 3) return 0;
    const unsigned b1 = p[1];
    const unsigned b2 = p[2];
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
    c = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return 3;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (end - p < 2 || (p[1] & 0xC0) != 0x80) return 0;
    c = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  return 0;
}

// The next character of `text` at `p`, moving `p` past it; invalid bytes give U+FFFD one
// byte at a time, as DecodeUtf8At does.
inline char32_t NextChar(std::string_view text, const unsigned char*& p, const unsigned char* end) {
  char32_t c;
  if (const std::size_t n = DecodeShortUtf8(p, end, c)) {
    p += n;
    return c;
  }
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t pos = static_cast<std::size_t>(p - begin);
  c = DecodeUtf8At(text, pos);
  p = begin + pos;
  return c;
}

// Writes the UTF-8 form of a Unicode scalar value `c` at `out` (room for four bytes) and
// returns its length.
inline std::size_t PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace brenvo

#endif  // BRENVO_ENCODING_TRANSCODE_KERNELS_H_

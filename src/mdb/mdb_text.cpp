/*
 * Converts text between Jet's stored forms, UTF-8 and UTF-16LE. DecodeJetText reads either plain
 * UTF-16LE or the compressed form that starts with FF FE, feeding each unit to Utf8Writer, which
 * pairs surrogates and writes into a buffer sized up front. In the compressed form, every zero
 * byte switches between runs of one-byte characters and runs of two-byte little-endian units,
 * starting in one-byte mode. EncodeUtf16Le turns UTF-8 into UTF-16LE under an optional unit cap.
 * CompressJetText builds the compressed form only when it comes out shorter, and otherwise returns
 * its input unchanged.
 */
#include "mdb/mdb_text.h"

#include <cstdint>

#include "core/utf8.h"

namespace brenvo {
namespace {

// UTF-8 of UTF-16 code units; unpaired surrogates become U+FFFD.
class Utf8Writer {
 public:
  // Room for the worst case: three bytes per unit (a pair takes four for two units).
  explicit Utf8Writer(std::size_t units) : out_(units * 3 + 4, '\0'), at_(out_.data()) {}
  // A high surrogate waits in pending_ for the next unit; D83D followed by DE00 gives 0x10000 +
  // (0x3D << 10) + 0x200 = U+1F600. Any other follower first flushes U+FFFD.
  void Unit(char16_t u) {
    if (pending_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        Put(0x10000 + ((char32_t(pending_) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
        pending_ = 0;
        return;
      }
      Put(kReplacementChar);
      pending_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      pending_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      Put(kReplacementChar);
    } else {
      Put(u);
    }
  }
  // Moves the buffer out, so call it once; a surrogate still pending becomes U+FFFD.
  std::string Take() {
    if (pending_ != 0) Put(kReplacementChar);
    pending_ = 0;
    out_.resize(static_cast<std::size_t>(at_ - out_.data()));
    return std::move(out_);
  }

 private:
  // Writes through at_ without bounds checks, relying on the constructor's sizing.
  void Put(char32_t c) {
    if (c < 0x80) {
      *at_++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at_++ = static_cast<char>(0xC0 | (c >> 6));
      *at_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at_++ = static_cast<char>(0xE0 | (c >> 12));
      *at_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at_++ = static_cast<char>(0xF0 | (c >> 18));
      *at_++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at_++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string out_;
  char* at_;
  // Zero means nothing pending, since a held high surrogate is never zero.
  char16_t pending_ = 0;
};

}  // namespace

std::string DecodeJetText(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    Utf8Writer out(bytes.size());
    bool compressed = true;
    std::size_t i = 2;
    while (i < bytes.size()) {
      if (byte(i) == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.Unit(byte(i));
        ++i;
      } else if (i + 1 < bytes.size()) {
        out.Unit(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
        i += 2;
      } else {
        break;
      }
    }
    return out.Take();
  }
  // Without the marker the bytes are plain UTF-16LE, and an odd last byte is dropped.
  Utf8Writer out(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.Unit(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
  }
  return out.Take();
}

// A max_units of 0 means no cap; a character that would pass the cap ends the output, so a
// surrogate pair is never split.
std::string EncodeUtf16Le(std::string_view utf8, std::size_t max_units) {
  std::string out(utf8.size() * 2, '\0');  // never more units than UTF-8 bytes
  char* o = out.data();
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    char32_t c;
    if (b < 0x80) {
      c = b;
      ++pos;
    } else if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && pos + 2 < utf8.size() &&
               (static_cast<unsigned char>(utf8[pos + 1]) & 0xC0) == 0x80 &&
               (static_cast<unsigned char>(utf8[pos + 2]) & 0xC0) == 0x80) {
      // The common case of Chinese text: a three-byte sequence that needs no range check.
      c = (char32_t(b & 0x0F) << 12) | (char32_t(utf8[pos + 1] & 0x3F) << 6) |
          char32_t(utf8[pos + 2] & 0x3F);
      pos += 3;
    } else {
      c = DecodeUtf8At(utf8, pos);
    }
    if (c >= 0x10000) {
      if (max_units != 0 && units + 2 > max_units) break;
      const char32_t v = c - 0x10000;
      // U+1F600 gives v = 0xF600, hi = 0xD83D and lo = 0xDE00.
      const char32_t hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
      *o++ = static_cast<char>(hi & 0xFF);
      *o++ = static_cast<char>(hi >> 8);
      *o++ = static_cast<char>(lo & 0xFF);
      *o++ = static_cast<char>(lo >> 8);
      units += 2;
    } else {
      if (max_units != 0 && units + 1 > max_units) break;
      *o++ = static_cast<char>(c & 0xFF);
      *o++ = static_cast<char>((c >> 8) & 0xFF);
      units += 1;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string CompressJetText(std::string_view utf16le) {
  const std::size_t n = utf16le.size() / 2;
  auto lo = [&](std::size_t i) { return static_cast<unsigned char>(utf16le[2 * i]); };
  auto hi = [&](std::size_t i) { return static_cast<unsigned char>(utf16le[2 * i + 1]); };
  // A zero byte always switches the mode, so no character may bring one of its own: a
  // character below U+0100 goes into a one-byte run, every other one into a two-byte run,
  // and a character whose low byte is zero (U+0000, U+4E00 ...) fits neither.
  for (std::size_t i = 0; i < n; ++i) {
    if (lo(i) == 0) return std::string(utf16le);
  }
  std::string out = "\xFF\xFE";
  out.reserve(utf16le.size());
  bool compressed = true;
  for (std::size_t i = 0; i < n; ++i) {
    const bool narrow = hi(i) == 0;
    // A zero byte is written only where the run kind changes.
    if (narrow != compressed) {
      out.push_back('\0');
      compressed = narrow;
    }
    out.push_back(static_cast<char>(lo(i)));
    if (!compressed) out.push_back(static_cast<char>(hi(i)));
    // Stops as soon as the compressed form reaches the input's size. "ab" gives FF FE 61 62, four
    // bytes against four, so the input comes back; "abc" gives five bytes against six and stays
    // compressed.
    if (out.size() >= utf16le.size()) return std::string(utf16le);
  }
  if (out.size() >= utf16le.size()) return std::string(utf16le);
  return out;
}

}  // namespace brenvo

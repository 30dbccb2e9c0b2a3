#include "core/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRENVO_UTF8_SSE2 1
#endif

namespace brenvo {
namespace {

// Several loops read or write a few bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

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

namespace {

#ifdef BRENVO_UTF8_SSE2
// Steps over sixteen bytes at a time while they hold nothing but ASCII and sequences of two
// and three bytes with no overlong or surrogate form to rule out (leads C2..DF, E1..EC,
// EE..EF), each lead followed by exactly its continuation bytes. Returns where it stopped,
// always at the start of a sequence; whatever follows is left to the exact byte-wise check.
const unsigned char* SkipPlainBlocks(const unsigned char* p, const unsigned char* end) {
  const __m128i below_c0 = _mm_set1_epi8(static_cast<char>(0xC0));  // signed: 80..BF are less
  const __m128i above_c1 = _mm_set1_epi8(static_cast<char>(0xC1));
  const __m128i above_df = _mm_set1_epi8(static_cast<char>(0xDF));
  const __m128i above_ef = _mm_set1_epi8(static_cast<char>(0xEF));
  const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
  unsigned carry = 0;  // continuation bytes the last block's leads need at the next one's start
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto mask = [](__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); };
    const unsigned high = mask(x);
    if (high == 0 && carry == 0) {
      p += 16;
      continue;
    }
    const unsigned cont = mask(_mm_cmplt_epi8(x, below_c0));
    const unsigned from_c2 = mask(_mm_cmpgt_epi8(x, above_c1)) & high;
    const unsigned from_e0 = mask(_mm_cmpgt_epi8(x, above_df)) & high;
    const unsigned from_f0 = mask(_mm_cmpgt_epi8(x, above_ef)) & high;
    const unsigned special = mask(_mm_or_si128(_mm_cmpeq_epi8(x, e0), _mm_cmpeq_epi8(x, ed)));
    const unsigned lead_c0_c1 = high & ~cont & ~from_c2;
    const unsigned lead2 = from_c2 & ~from_e0;
    const unsigned needed = carry | (lead2 << 1) | (from_e0 << 1) | (from_e0 << 2);
    if ((lead_c0_c1 | from_f0 | special) != 0 || (needed & 0xFFFF) != cont) break;
    carry = needed >> 16;
    p += 16;
  }
  // Back to the lead of a sequence the last block left open (at most three bytes back).
  if (carry != 0) {
    do {
      --p;
    } while ((*p & 0xC0) == 0x80);
  }
  return p;
}
#endif

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* p = begin;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  while (p < end) {
#ifdef BRENVO_UTF8_SSE2
    if (end - p >= 16) {
      const unsigned char* const stopped = SkipPlainBlocks(p, end);
      if (stopped != p) {
        p = stopped;
        continue;
      }
    }
#endif
    if (*p < 0x80) {
      // Runs of ASCII are stepped over sixteen bytes at a time.
      while (end - p >= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        if ((a | b) & kHigh) break;
        p += 16;
      }
      while (p < end && *p < 0x80) ++p;
      continue;
    }
    // Chinese text is mostly three-byte sequences with leads E1..EC and EE..EF, which need
    // no check beyond their two continuation bytes (E0 can be overlong, ED a surrogate).
    // One little-endian load tests lead and continuations together.
    while (end - p >= 4) {
      std::uint32_t w;
      std::memcpy(&w, p, 4);
      if ((w & 0x00C0C0F0u) != 0x008080E0u) break;
      const unsigned low = w & 0x0F;
      if (low == 0x0 || low == 0xD) break;
      p += 3;
    }
    if (p >= end || *p < 0x80) continue;
    char32_t c = 0;
    const std::size_t len = ValidSequenceLength(bytes, static_cast<std::size_t>(p - begin), &c);
    if (len == 0) return false;
    p += len;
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

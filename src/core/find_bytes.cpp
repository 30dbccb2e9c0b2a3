#include "core/find_bytes.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRENVO_FIND_BYTES_SSE2 1
#endif

namespace brenvo {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

#if BRENVO_FIND_BYTES_SSE2
int LowestBit(unsigned mask) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward(&index, mask);
  return static_cast<int>(index);
#else
  return __builtin_ctz(mask);
#endif
}
#endif

}  // namespace

std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from) {
  if (from > hay.size()) return kNone;
  const std::size_t n = needle.size();
  if (n == 0) return from;
  if (n > hay.size() - from) return kNone;
  const char* const base = hay.data();
  if (n == 1) {
    const void* at = std::memchr(base + from, needle[0], hay.size() - from);
    return at == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(at) - base);
  }
  std::size_t i = from;
#if BRENVO_FIND_BYTES_SSE2
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[n - 1]);
  // Block i covers the places i..i+15; its last-byte load reads up to i + n - 1 + 15.
  for (; i + n + 15 <= hay.size(); i += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + n - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(LowestBit(mask));
      if (std::memcmp(base + at + 1, needle.data() + 1, n - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
#endif
  // The places left (or all of them without SSE2).
  const std::size_t rest = hay.substr(i).find(needle);
  return rest == kNone ? kNone : i + rest;
}

std::size_t RFindBytes(std::string_view hay, std::string_view needle, std::size_t before) {
  const std::size_t n = needle.size();
  if (n > hay.size()) return kNone;
  std::size_t i = before < hay.size() - n ? before : hay.size() - n;
  if (n == 0) return i;
  const char head = needle[0];
  for (;; --i) {
    if (hay[i] == head && std::memcmp(hay.data() + i + 1, needle.data() + 1, n - 1) == 0) {
      return i;
    }
    if (i == 0) return kNone;
  }
}

}  // namespace brenvo

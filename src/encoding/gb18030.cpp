#include "encoding/gb18030.h"

#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/utf8.h"
#include "encoding/transcode_kernels.h"

namespace brenvo {
namespace {

// Several loops read or write a few bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

// Two-byte codes: lead 81..FE, trail 40..FE (7F never occurs), indexed densely.
constexpr int kTrailSpan = 0xFE - 0x40 + 1;
constexpr int kLeadCount = 0xFE - 0x81 + 1;
constexpr int kTwoByteCount = kLeadCount * kTrailSpan;
// Four-byte codes below 0x85308130 cover the rest of the BMP; from 0x90308130 on they
// enumerate U+10000 to U+10FFFF in order.
constexpr std::uint32_t kBmpFourByteCount = 4 * 10 * 126 * 10;  // leads 81..84
constexpr std::uint32_t kBmpFourByteUsed = 39420;               // 81308130 to 8431A439
constexpr std::uint32_t kSupplementaryBase =
    (0x90 - 0x81) * 10 * 126 * 10;  // linear index of 90308130

inline std::size_t TwoByteIndex(unsigned lead, unsigned trail) {
  return static_cast<std::size_t>(lead - 0x81) * kTrailSpan + (trail - 0x40);
}

inline std::uint32_t FourByteLinear(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
  return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

// Up to three UTF-8 bytes and their count, copied out as one four-byte word.
struct Utf8Form {
  char bytes[3] = {0, 0, 0};
  std::uint8_t length = 0;
};
static_assert(sizeof(Utf8Form) == 4);

struct Tables {
  // Code point of each two-byte code and of each BMP four-byte code; 0 where invalid.
  std::vector<char32_t> two_byte = std::vector<char32_t>(kTwoByteCount, 0);
  // The UTF-8 form of each lead 81..FE and any second byte (index (lead - 0x81) * 256 +
  // second byte, so the decoder tests no range); length 0 where that is no two-byte code
  // or one that leaves the BMP.
  std::vector<Utf8Form> two_byte_utf8 = std::vector<Utf8Form>(kLeadCount * 256);
  std::vector<char16_t> four_byte_bmp = std::vector<char16_t>(kBmpFourByteCount, 0);
  // GB18030 bytes of each BMP code point in writing order, the first byte lowest, so one
  // little-endian store writes them: at most 0xFFFF means two bytes, more means four, 0
  // means none (ASCII is never looked up).
  std::vector<std::uint32_t> encode_bmp = std::vector<std::uint32_t>(0x10000, 0);
  // The few characters beyond the BMP that the C library gives two-byte codes (GB18030-2022
  // moved some out of the private-use area), and the four-byte codes it refuses for them.
  std::vector<std::pair<char32_t, std::uint32_t>> supplementary_two_byte;
  std::vector<std::uint32_t> refused_four_byte;
};

// Decodes the sequences in `input` (each `unit` bytes long) to one code point each, in one
// pass of iconv that steps over any sequence it refuses (left 0).
std::vector<char32_t> DecodeBatch(iconv_t cd, const std::string& input, std::size_t unit) {
  const std::size_t count = input.size() / unit;
  std::vector<char32_t> result(count, 0);
  std::string out(4 * count + 16, '\0');
  const auto* out_bytes = reinterpret_cast<const unsigned char*>(out.data());
  std::size_t done = 0;  // units converted or skipped so far
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (done < count) {
    char* in_ptr = const_cast<char*>(input.data() + done * unit);
    std::size_t in_left = (count - done) * unit;
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const bool failed =
        iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1);
    const std::size_t converted = static_cast<std::size_t>(in_ptr - input.data()) / unit - done;
    for (std::size_t i = 0; i < converted; ++i) {
      const unsigned char* p = out_bytes + 4 * i;
      result[done + i] =
          char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 | char32_t(p[3]) << 24;
    }
    done += converted;
    if (!failed) break;
    ++done;  // the refused sequence stays 0
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return result;
}

// The first byte lowest.
std::uint32_t PackInWritingOrder(const unsigned char* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

// Length of the GB18030 sequence at `p` (of `left` bytes) as produced by an encoder.
std::size_t EncodedLength(const unsigned char* p, std::size_t left) {
  if (p[0] < 0x80) return 1;
  if (left >= 4 && p[1] >= 0x30 && p[1] <= 0x39) return 4;
  return 2;
}

void FillEncodeTable(Tables& tables) {
  iconv_t cd = iconv_open("GB18030", "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  std::vector<char32_t> code_points;
  std::string input;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    code_points.push_back(c);
    for (int k = 0; k < 4; ++k) input.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
  }
  std::string out(input.size() + 16, '\0');
  std::size_t done = 0;
  while (done < code_points.size()) {
    char* in_ptr = input.data() + 4 * done;
    std::size_t in_left = input.size() - 4 * done;
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const bool failed =
        iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1);
    const std::size_t converted = static_cast<std::size_t>(in_ptr - input.data()) / 4 - done;
    const auto* p = reinterpret_cast<const unsigned char*>(out.data());
    const auto* end = reinterpret_cast<const unsigned char*>(out_ptr);
    for (std::size_t i = 0; i < converted && p < end; ++i) {
      const std::size_t n = EncodedLength(p, static_cast<std::size_t>(end - p));
      tables.encode_bmp[code_points[done + i]] = PackInWritingOrder(p, n);
      p += n;
    }
    done += converted;
    if (!failed) break;
    ++done;  // a code point GB18030 has no form for stays 0
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
}

void FillSupplementaryExceptions(Tables& tables) {
  iconv_t cd = iconv_open("UTF-32LE", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char32_t c = tables.two_byte[TwoByteIndex(lead, trail)];
      if (c < 0x10000) continue;
      tables.supplementary_two_byte.emplace_back(c, (lead << 8) | trail);
      const std::uint32_t linear = kSupplementaryBase + (c - 0x10000);
      char in[4] = {
          static_cast<char>(0x81 + linear / 12600), static_cast<char>(0x30 + linear / 1260 % 10),
          static_cast<char>(0x81 + linear / 10 % 126), static_cast<char>(0x30 + linear % 10)};
      char out[8];
      char* in_ptr = in;
      char* out_ptr = out;
      std::size_t in_left = 4;
      std::size_t out_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
        tables.refused_four_byte.push_back(linear);
      }
    }
  }
  iconv_close(cd);
}

std::unique_ptr<Tables> BuildTables() {
  auto tables = std::make_unique<Tables>();
  iconv_t cd = iconv_open("UTF-32LE", "GB18030");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    // Every two-byte code but those with trail 7F, which never occurs.
    std::string pairs;
    pairs.reserve(kTwoByteCount * 2);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        pairs.push_back(static_cast<char>(lead));
        pairs.push_back(static_cast<char>(trail));
      }
    }
    const std::vector<char32_t> two = DecodeBatch(cd, pairs, 2);
    for (std::size_t i = 0; i < two.size(); ++i) {
      const auto lead = static_cast<unsigned char>(pairs[2 * i]);
      const auto trail = static_cast<unsigned char>(pairs[2 * i + 1]);
      tables->two_byte[TwoByteIndex(lead, trail)] = two[i];
    }
    std::string quads;
    quads.reserve(kBmpFourByteUsed * 4);
    for (std::uint32_t linear = 0; linear < kBmpFourByteUsed; ++linear) {
      quads.push_back(static_cast<char>(0x81 + linear / 12600));
      quads.push_back(static_cast<char>(0x30 + linear / 1260 % 10));
      quads.push_back(static_cast<char>(0x81 + linear / 10 % 126));
      quads.push_back(static_cast<char>(0x30 + linear % 10));
    }
    const std::vector<char32_t> bmp = DecodeBatch(cd, quads, 4);
    for (std::size_t i = 0; i < bmp.size(); ++i) {
      if (bmp[i] < 0x10000) tables->four_byte_bmp[i] = static_cast<char16_t>(bmp[i]);
    }
    iconv_close(cd);
  }
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const char32_t c = tables->two_byte[TwoByteIndex(lead, trail)];
      if (trail == 0x7F || c == 0 || c >= 0x10000) continue;
      char bytes[4];
      Utf8Form& form = tables->two_byte_utf8[(lead - 0x81) * 256 + trail];
      form.length = static_cast<std::uint8_t>(PutUtf8(bytes, c));
      std::memcpy(form.bytes, bytes, form.length);
    }
  }
  FillEncodeTable(*tables);
  FillSupplementaryExceptions(*tables);
  return tables;
}

const Tables& GetTables() {
  static const std::unique_ptr<Tables> tables = BuildTables();
  return *tables;
}

inline std::size_t PutPacked(char* out, std::uint32_t packed) {
  if (packed <= 0xFFFF) {
    out[0] = static_cast<char>(packed >> 8);
    out[1] = static_cast<char>(packed & 0xFF);
    return 2;
  }
  out[0] = static_cast<char>(packed >> 24);
  out[1] = static_cast<char>((packed >> 16) & 0xFF);
  out[2] = static_cast<char>((packed >> 8) & 0xFF);
  out[3] = static_cast<char>(packed & 0xFF);
  return 4;
}

inline std::size_t PutFourByte(char* out, std::uint32_t linear) {
  out[3] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  out[2] = static_cast<char>(0x81 + linear % 126);
  linear /= 126;
  out[1] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  out[0] = static_cast<char>(0x81 + linear);
  return 4;
}

constexpr char32_t kSupplementaryLimit = 0x10FFFF - 0x10000;

bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The two-byte code of a character beyond the BMP, or 0 when it has the regular four-byte one.
std::uint32_t TwoByteCodeOf(const Tables& tables, char32_t c) {
  for (const auto& [character, code] : tables.supplementary_two_byte) {
    if (character == c) return code;
  }
  return 0;
}

// Input is taken in blocks of this many bytes, room for a block's output made once.
constexpr std::size_t kBlockBytes = 4096;

// The character of a sequence that is not the common two-byte code of a BMP character, at
// `p` before `end`: the code point (0 when the bytes start no valid sequence) and its length.
char32_t DecodeRareSequence(const Tables& tables, const unsigned char* p, const unsigned char* end,
                            std::size_t& length) {
  length = 1;
  const unsigned b1 = p[0];
  if (b1 < 0x81 || b1 > 0xFE || end - p < 2) return 0;
  const unsigned b2 = p[1];
  if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) {
    const char32_t c = tables.two_byte[TwoByteIndex(b1, b2)];
    if (c != 0) length = 2;
    return c;
  }
  if (b2 < 0x30 || b2 > 0x39 || end - p < 4) return 0;
  const unsigned b3 = p[2];
  const unsigned b4 = p[3];
  if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return 0;
  const std::uint32_t linear = FourByteLinear(b1, b2, b3, b4);
  char32_t c = 0;
  if (linear < kBmpFourByteCount) {
    c = tables.four_byte_bmp[linear];
  } else if (linear >= kSupplementaryBase && linear - kSupplementaryBase <= kSupplementaryLimit &&
             !Contains(tables.refused_four_byte, linear)) {
    c = 0x10000 + (linear - kSupplementaryBase);
  }
  if (c != 0) length = 4;
  return c;
}

}  // namespace

std::string DecodeGb18030(std::string_view bytes) {
  const Tables& tables = GetTables();
  const Utf8Form* const forms = tables.two_byte_utf8.data();
  ByteWriter out(bytes.size() + bytes.size() / 2 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    // No input byte gives more than three output bytes (a lone invalid byte is U+FFFD), and
    // the last sequence of a block may reach three bytes past it.
    const unsigned char* const block_end = p + std::min<std::size_t>(end - p, kBlockBytes);
    char* const room = out.Room(3 * static_cast<std::size_t>(block_end - p) + 16);
    char* o = room;
    while (p < block_end) {
      if (*p < 0x80) {
        CopyAsciiRun(p, block_end, o);
        continue;
      }
      // The common case, two-byte codes of BMP characters: copy their prepared UTF-8 bytes
      // (the fourth byte written is overwritten by what follows), two codes at a time while
      // they come in pairs, then one.
      while (p < block_end && end - p >= 4) {
        const unsigned lead1 = p[0];
        const unsigned lead2 = p[2];
        if (lead1 - 0x81 > 0xFE - 0x81 || lead2 - 0x81 > 0xFE - 0x81) break;
        const Utf8Form& first = forms[(lead1 - 0x81) * 256 + p[1]];
        const Utf8Form& second = forms[(lead2 - 0x81) * 256 + p[3]];
        if (first.length == 0 || second.length == 0) break;
        std::memcpy(o, &first, 4);
        o += first.length;
        std::memcpy(o, &second, 4);
        o += second.length;
        p += 4;
      }
      if (p >= block_end || *p < 0x80) continue;
      if (end - p >= 2 && *p != 0x80 && *p != 0xFF) {
        const Utf8Form& form = forms[(*p - 0x81) * 256 + p[1]];
        if (form.length != 0) {
          std::memcpy(o, &form, 4);
          o += form.length;
          p += 2;
          continue;
        }
      }
      std::size_t length = 1;
      const char32_t c = DecodeRareSequence(tables, p, end, length);
      // Not a valid sequence: one replacement for its first byte, then resynchronise.
      o += PutUtf8(o, c == 0 ? kReplacementChar : c);
      p += length;
    }
    out.Advance(static_cast<std::size_t>(o - room));
  }
  return out.Take();
}

std::string EncodeGb18030(std::string_view utf8) {
  const Tables& tables = GetTables();
  const std::uint32_t* const encode_bmp = tables.encode_bmp.data();
  ByteWriter out(utf8.size() + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    // No input byte gives more than four output bytes (an invalid byte is U+FFFD, four bytes
    // in GB18030), and the last character of a block may reach three bytes past it.
    const unsigned char* const block_end = p + std::min<std::size_t>(end - p, kBlockBytes);
    char* const room = out.Room(4 * static_cast<std::size_t>(block_end - p) + 16);
    char* o = room;
    while (p < block_end) {
      if (*p < 0x80) {
        CopyAsciiRun(p, block_end, o);
        continue;
      }
      // The common case: three-byte characters with lead E1..EC or EE..EF (no overlong or
      // surrogate form to rule out), two tested with one load, then one.
      constexpr unsigned kPlainLeads = 0xDFFE;  // low nibbles of such leads: all but 0 and D
      while (p < block_end && end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const unsigned low1 = w & 0x0F;
        const unsigned low2 = (w >> 24) & 0x0F;
        if ((w & 0xC0C0F0C0C0F0ULL) != 0x8080E08080E0ULL ||
            ((kPlainLeads >> low1) & (kPlainLeads >> low2) & 1) == 0) {
          break;
        }
        const std::uint32_t first =
            encode_bmp[(low1 << 12) | ((w >> 2) & 0xFC0) | ((w >> 16) & 0x3F)];
        const std::uint32_t second =
            encode_bmp[(low2 << 12) | ((w >> 26) & 0xFC0) | ((w >> 40) & 0x3F)];
        if (first == 0 || second == 0) break;
        std::memcpy(o, &first, 4);
        o += first > 0xFFFF ? 4 : 2;
        std::memcpy(o, &second, 4);
        o += second > 0xFFFF ? 4 : 2;
        p += 6;
      }
      if (p >= block_end || *p < 0x80) continue;
      if (end - p >= 4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        const unsigned low = w & 0x0F;
        if ((w & 0x00C0C0F0u) == 0x008080E0u && low != 0x0 && low != 0xD) {
          const char32_t c = (low << 12) | ((w >> 2) & 0xFC0) | ((w >> 16) & 0x3F);
          const std::uint32_t bytes = encode_bmp[c];
          if (bytes != 0) {
            std::memcpy(o, &bytes, 4);
            o += bytes > 0xFFFF ? 4 : 2;
            p += 3;
            continue;
          }
        }
      }
      const char32_t c = NextChar(utf8, p, end);
      if (c >= 0x10000) {
        const std::uint32_t two_byte = TwoByteCodeOf(tables, c);
        o += two_byte != 0 ? PutPacked(o, two_byte)
                           : PutFourByte(o, kSupplementaryBase + (c - 0x10000));
        continue;
      }
      const std::uint32_t bytes = encode_bmp[c];
      if (bytes != 0) {
        std::memcpy(o, &bytes, 4);
        o += bytes > 0xFFFF ? 4 : 2;
      } else {
        *o++ = '?';  // a code point GB18030 has no form for
      }
    }
    out.Advance(static_cast<std::size_t>(o - room));
  }
  return out.Take();
}

}  // namespace brenvo

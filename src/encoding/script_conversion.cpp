#include "encoding/script_conversion.h"

#include <array>
#include <cstddef>
#include <memory>

#include "encoding/iconv_converter.h"
#include "encoding/script_tables.h"
#include "encoding/text_encoding.h"
#include "encoding/transcode_kernels.h"
#include "encoding/unicode_forms.h"

namespace brenvo {
namespace {

// The Windows code page that "Big5" means for these conversions.
constexpr std::string_view kBig5CodePage = "CP950";

// One lookup per character: code points split into pages of 256, pages without any
// mapping left out. Built once from the generated pairs.
class CharacterMap {
 public:
  CharacterMap(const CharPair* pairs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t from = pairs[i].from;
      auto& page = pages_[from >> 8];
      if (!page) page = std::make_unique<std::array<char32_t, 256>>();
      (*page)[from & 0xFF] = pairs[i].to;
    }
  }

  // The counterpart of `c`, or 0 when it has none.
  char32_t Find(char32_t c) const {
    if (c > 0x10FFFF) return 0;
    const auto& page = pages_[c >> 8];
    return page ? (*page)[c & 0xFF] : 0;
  }

 private:
  std::array<std::unique_ptr<std::array<char32_t, 256>>, 0x1100> pages_;
};

const CharacterMap& SimplifiedToTraditional() {
  static const CharacterMap map(kSimplifiedToTraditionalPairs, kSimplifiedToTraditionalCount);
  return map;
}

const CharacterMap& TraditionalToSimplified() {
  static const CharacterMap map(kTraditionalToSimplifiedPairs, kTraditionalToSimplifiedCount);
  return map;
}

std::string MapCharacters(std::string_view text, const CharacterMap& map) {
  ByteWriter out(text.size() + text.size() / 16 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      // ASCII has no counterparts.
      const std::size_t run = AsciiRunLength(p, end);
      out.Append(reinterpret_cast<const char*>(p), run);
      p += run;
      continue;
    }
    const unsigned char* start = p;
    const char32_t mapped = map.Find(NextChar(text, p, end));
    if (mapped != 0) {
      out.Advance(PutUtf8(out.Room(4), mapped));
    } else {
      out.Append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    }
  }
  return out.Take();
}

}  // namespace

std::string ToTraditional(std::string_view text) {
  return MapCharacters(text, SimplifiedToTraditional());
}

std::string ToSimplified(std::string_view text) {
  return MapCharacters(text, TraditionalToSimplified());
}

Big5Bytes GbkToBig5(std::string_view text) {
  return Big5Bytes{IconvConverter("UTF-8", kBig5CodePage).EncodeLenient(SanitizeUtf8(text), "?")};
}

std::string Big5ToGbk(std::string_view big5_bytes) {
  return IconvConverter(kBig5CodePage, "UTF-8").DecodeLenient(big5_bytes);
}

ScriptResult ConvertScript(ScriptMode mode, std::string_view text) {
  switch (mode) {
    case ScriptMode::kSimplifiedToTraditional:
      return ToTraditional(text);
    case ScriptMode::kTraditionalToSimplified:
      return ToSimplified(text);
    case ScriptMode::kSimplifiedToBig5:
      return GbkToBig5(ToTraditional(text));
    case ScriptMode::kTraditionalToBig5:
      return GbkToBig5(text);
    case ScriptMode::kBig5ToSimplified:
      return ToSimplified(Big5ToGbk(ToAnsiBytes(text)));
    case ScriptMode::kBig5ToTraditional:
      return Big5ToGbk(ToAnsiBytes(text));
  }
  return std::string(text);
}

}  // namespace brenvo

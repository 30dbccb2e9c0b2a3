#include "encoding/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/iconv_converter.h"
#include "encoding/unicode_forms.h"

namespace brenvo {
namespace {

// The system code page on disk.
constexpr std::string_view kAnsiCharset = "GB18030";
// The code page that the lenient Big5 fallback reads.
constexpr std::string_view kBig5CodePage = "CP950";

// The charset declarations a page's meta element is tested for, in the order tested. Each
// group lists its alternatives separated by "[fg]"; a doubled single quote stands for a
// double quote.
constexpr std::array<std::string_view, 3> kMetaCharsetGroups = {
    "charset=UTF-8[fg]charset=''UTF-8''[fg]charset='UTF-8'",
    "charset=Big5[fg]charset=''Big5''[fg]charset='Big5'",
    "charset=Big5-HKSCS[fg]charset=''Big5-HKSCS''[fg]charset='Big5-HKSCS'",
};

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of `needle` in `hay` from `from` on, ignoring ASCII letter case.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (hay.size() < needle.size()) return std::string_view::npos;
  const char first_lower = AsciiLower(needle[0]);
  const bool first_is_letter = first_lower >= 'a' && first_lower <= 'z';
  const std::size_t last = hay.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    if (!first_is_letter) {
      const void* hit = std::memchr(hay.data() + i, needle[0], last - i + 1);
      if (hit == nullptr) return std::string_view::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
    } else if (AsciiLower(hay[i]) != first_lower) {
      continue;
    }
    std::size_t k = 1;
    while (k < needle.size() && AsciiLower(hay[i + k]) == AsciiLower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

const std::vector<std::vector<std::string>>& MetaCharsetAlternatives() {
  static const auto* const groups = [] {
    auto* result = new std::vector<std::vector<std::string>>();
    for (std::string_view group : kMetaCharsetGroups) {
      std::vector<std::string> alternatives;
      for (std::string_view item : SplitTextViews(group, "[fg]")) {
        alternatives.push_back(ReplaceAll(item, "''", "\""));
      }
      result->push_back(std::move(alternatives));
    }
    return result;
  }();
  return *groups;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

void TruncateAtZero(std::string& text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
}

std::string_view CharsetName(CharsetCode code) {
  switch (code) {
    case CharsetCode::kUtf8:
      return "UTF-8";
    case CharsetCode::kUtf16Le:
      return "UTF-16LE";
    case CharsetCode::kUtf16Be:
      return "UTF-16BE";
    case CharsetCode::kBig5:
      return "BIG5";
    case CharsetCode::kBig5Hkscs:
      return "BIG5-HKSCS";
    default:
      return kAnsiCharset;
  }
}

// Step 6 of decoding: the strict conversion of the declared encoding, then its lenient
// fallback. Empty when neither gives any text.
std::string DecodeDeclared(std::string_view bytes, CharsetCode used) {
  std::string text;
  switch (used) {
    case CharsetCode::kUtf8:
      if (IsValidUtf8(bytes)) {
        text.assign(bytes);
        TruncateAtZero(text);
      }
      if (text.empty()) text = SanitizeUtf8(bytes);
      break;
    case CharsetCode::kUtf16Le:
    case CharsetCode::kUtf16Be: {
      // A cut-off or damaged UTF-16 file is still UTF-16: decode it leniently rather than
      // reading UTF-16 bytes as ANSI, which would turn the whole file into garbage.
      const bool big_endian = used == CharsetCode::kUtf16Be;
      auto strict = Utf16BytesToUtf8Strict(bytes, big_endian);
      text = strict ? std::move(*strict) : Utf16BytesToUtf8Lenient(bytes, big_endian);
      TruncateAtZero(text);
      break;
    }
    case CharsetCode::kBig5:
    case CharsetCode::kBig5Hkscs: {
      IconvConverter strict(CharsetName(used), "UTF-8");
      if (auto converted = strict.ConvertStrict(bytes)) {
        text = std::move(*converted);
        TruncateAtZero(text);
      }
      if (text.empty()) text = IconvConverter(kBig5CodePage, "UTF-8").DecodeLenient(bytes);
      break;
    }
    default:
      break;
  }
  return text;
}

}  // namespace

DecodedText DecodeText(const std::filesystem::path& path, CharsetCode code) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return DecodedText{std::string(), code, false};
  return DecodeBytes(*bytes, code);
}

DecodedText DecodeBytes(std::string_view bytes, CharsetCode code) {
  DecodedText result;
  result.used = code;
  std::string_view rest = bytes;
  bool had_mark = false;
  if (code == CharsetCode::kDetect) {
    if (StartsWith(bytes, kUtf8Mark)) {
      result.used = CharsetCode::kUtf8;
      rest.remove_prefix(kUtf8Mark.size());
      had_mark = true;
    } else if (StartsWith(bytes, kUtf16LeMark)) {
      result.used = CharsetCode::kUtf16Le;
      rest.remove_prefix(kUtf16LeMark.size());
      had_mark = true;
    } else if (StartsWith(bytes, kUtf16BeMark)) {
      result.used = CharsetCode::kUtf16Be;
      rest.remove_prefix(kUtf16BeMark.size());
      had_mark = true;
    } else {
      switch (SniffMetaCharset(bytes)) {
        case 1:
          result.used = CharsetCode::kUtf8;
          break;
        case 2:
          result.used = CharsetCode::kBig5;
          break;
        case 3:
          result.used = CharsetCode::kBig5Hkscs;
          break;
        default:
          result.used = CharsetCode::kAnsi;
          break;
      }
    }
  } else if (code == CharsetCode::kUtf16Le || code == CharsetCode::kUtf16Be) {
    // The caller says there is a mark: two bytes are skipped whatever they hold.
    had_mark = StartsWith(bytes, code == CharsetCode::kUtf16Le ? kUtf16LeMark : kUtf16BeMark);
    rest.remove_prefix(std::min<std::size_t>(2, rest.size()));
  } else if (code == CharsetCode::kUtf8 && StartsWith(bytes, kUtf8Mark)) {
    rest.remove_prefix(kUtf8Mark.size());
    had_mark = true;
  }

  // A file that holds nothing but its byte-order mark is an empty text in that encoding,
  // not three or two bytes of ANSI garbage.
  if (had_mark && rest.empty()) return result;

  const CharsetCode used = result.used;
  if (used == CharsetCode::kUtf8 || used == CharsetCode::kUtf16Le ||
      used == CharsetCode::kUtf16Be || used == CharsetCode::kBig5 ||
      used == CharsetCode::kBig5Hkscs) {
    result.text = DecodeDeclared(rest, used);
  } else if (IsValidUtf8(rest)) {
    // Valid UTF-8 is taken as UTF-8 even when ANSI was asked for: GBK text is almost never
    // valid UTF-8, while UTF-8 read as GBK is always garbage.
    result.text.assign(rest);
    TruncateAtZero(result.text);
    if (!result.text.empty()) result.used = CharsetCode::kUtf8;
  }
  if (result.text.empty()) {
    result.text = FromAnsiBytes(bytes);
    result.used = CharsetCode::kAnsi;
  }
  return result;
}

int SniffMetaCharset(std::string_view text) {
  std::string_view head = text;
  const std::size_t open = FindNoCase(text, "<head>");
  if (open != std::string_view::npos) {
    const std::size_t start = open + 6;
    const std::size_t close = FindNoCase(text, "</head>", start);
    if (close != std::string_view::npos) head = text.substr(start, close - start);
  }
  const auto& groups = MetaCharsetAlternatives();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t meta = FindNoCase(head, "<meta", pos);
    if (meta == std::string_view::npos) return 0;
    const std::size_t start = meta + 5;
    const std::size_t end = head.find('>', start);
    const std::string_view element =
        head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      for (const std::string& alternative : groups[g]) {
        if (FindNoCase(element, alternative) != std::string_view::npos)
          return static_cast<int>(g) + 1;
      }
    }
    if (end == std::string_view::npos) return 0;
    pos = end + 1;
  }
}

std::optional<std::string> ConvertCharset(std::string_view bytes, std::string_view from,
                                          std::string_view to) {
  return IconvConverter(from, to).ConvertStrict(bytes);
}

std::string ToAnsiBytes(std::string_view text) { return EncodeGb18030(text); }

std::string FromAnsiBytes(std::string_view bytes) { return DecodeGb18030(bytes); }

std::u16string GbkToUtf16(std::string_view text) { return Utf8ToUtf16(text); }

std::string Utf16ToGbk(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

std::u16string Utf8ToUtf16(std::string_view utf8_bytes) {
  std::u16string out;
  out.reserve(utf8_bytes.size());
  std::size_t pos = 0;
  while (pos < utf8_bytes.size()) {
    const auto b = static_cast<unsigned char>(utf8_bytes[pos]);
    if (b < 0x80) {
      out.push_back(b);
      ++pos;
      continue;
    }
    const char32_t c = DecodeUtf8At(utf8_bytes, pos);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // an unpaired surrogate comes out as U+FFFD
    }
  }
  return out;
}

std::string AnsiToUtf8(std::string_view text) { return SanitizeUtf8(text); }

std::string Utf8ToAnsi(std::string_view utf8_bytes) {
  std::string text = SanitizeUtf8(utf8_bytes.substr(0, utf8_bytes.find('\0')));
  return text;
}

std::string EncodeText(std::string_view text, CharsetCode target) {
  std::string out;
  switch (target) {
    case CharsetCode::kUtf8:
      out.reserve(kUtf8Mark.size() + text.size());
      out.append(kUtf8Mark);
      if (IsValidUtf8(text)) {
        out.append(text);
      } else {
        out.append(SanitizeUtf8(text));
      }
      return out;
    case CharsetCode::kUtf16Le:
      out.append(kUtf16LeMark);
      AppendUtf16Bytes(out, text, false);
      return out;
    case CharsetCode::kUtf16Be:
      out.append(kUtf16BeMark);
      AppendUtf16Bytes(out, text, true);
      return out;
    case CharsetCode::kBig5:
    case CharsetCode::kBig5Hkscs:
      return IconvConverter("UTF-8", CharsetName(target)).EncodeLenient(SanitizeUtf8(text), "?");
    default:
      return ToAnsiBytes(text);
  }
}

}  // namespace brenvo

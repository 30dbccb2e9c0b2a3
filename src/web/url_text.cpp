#include "web/url_text.h"

#include <algorithm>

#include "core/utf8.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string PercentEncodeBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0xF];
    }
  }
  return out;
}

std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8At(text, pos));
  return out;
}

std::string Utf8Of(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

char32_t FoldAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

bool MatchesAt(std::u32string_view text, std::size_t at, std::u32string_view marker) {
  if (at + marker.size() > text.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (FoldAscii(text[at + i]) != FoldAscii(marker[i])) return false;
  }
  return true;
}

constexpr std::size_t kNone = std::u32string_view::npos;

// The first occurrence at or after `from`.
std::size_t FindForward(std::u32string_view text, std::u32string_view marker, std::size_t from) {
  if (marker.size() > text.size()) return kNone;
  for (std::size_t at = from; at + marker.size() <= text.size(); ++at) {
    if (MatchesAt(text, at, marker)) return at;
  }
  return kNone;
}

// The last occurrence that lies wholly within the first `limit` characters.
std::size_t FindBackward(std::u32string_view text, std::u32string_view marker, std::size_t limit) {
  limit = std::min(limit, text.size());
  if (marker.size() > limit) return kNone;
  for (std::size_t at = limit - marker.size() + 1; at-- > 0;) {
    if (MatchesAt(text, at, marker)) return at;
  }
  return kNone;
}

std::u32string Marker(std::string_view marker, bool quote_markers) {
  std::string text(marker);
  if (quote_markers) text = ReplaceEvery(std::move(text), "''", "\"");
  return CodePoints(text);
}

}  // namespace

std::string PercentEncodeUtf8(std::string_view text) { return PercentEncodeBytes(text); }

std::string PercentEncodeAnsi(std::string_view text) {
  return PercentEncodeBytes(ToAnsiBytes(text));
}

std::string UrlEncode(std::string_view text, bool as_utf8, bool keep_ampersand_equals) {
  std::string out = PercentEncodeBytes(as_utf8 ? std::string(text) : ToAnsiBytes(text));
  if (as_utf8) out = ReplaceEvery(std::move(out), "%00", "");
  if (keep_ampersand_equals) {
    out = ReplaceEvery(std::move(out), "%26", "&");
    out = ReplaceEvery(std::move(out), "%3D", "=");
  }
  out = ReplaceEvery(std::move(out), "%2E", ".");
  out = ReplaceEvery(std::move(out), "%5F", "_");
  return ReplaceEvery(std::move(out), "%2D", "-");
}

std::string UrlDecode(std::string_view input, bool from_utf8) {
  // Escapes stand for bytes in the text's own code page: characters beyond ASCII are taken in
  // that code page too, so that "%D6%D0" and a literal "中" both read as 中.
  const std::string ansi = from_utf8 ? std::string() : ToAnsiBytes(input);
  const std::string_view text = from_utf8 ? input : std::string_view(ansi);
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  if (!from_utf8) return FromAnsiBytes(bytes);
  // Invalid sequences become U+FFFD; the text ends at the first zero character.
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const char32_t c = DecodeUtf8At(bytes, pos);
    if (c == 0) break;
    AppendUtf8(out, c);
  }
  return out;
}

std::string TextBetween(std::string_view source, std::string_view start, std::string_view end,
                        std::int64_t& position, const BetweenOptions& options) {
  static constexpr std::string_view kHeadMarker = "#Brenvo头#";
  static constexpr std::string_view kTailMarker = "#Brenvo尾#";
  std::string text(source);
  std::u32string start_marker = Marker(start, options.quote_markers);
  std::u32string end_marker = Marker(end, options.quote_markers);
  if (start_marker.empty()) {
    text.insert(0, kHeadMarker);
    start_marker = CodePoints(kHeadMarker);
  }
  if (end_marker.empty()) {
    text += kTailMarker;
    end_marker = CodePoints(kTailMarker);
  }
  const std::u32string chars = CodePoints(text);

  std::size_t start_at = kNone;
  std::size_t end_at = kNone;
  if (!options.reverse) {
    const std::size_t from = position > 1 ? static_cast<std::size_t>(position - 1) : 0;
    if (from > chars.size()) return {};
    start_at = FindForward(chars, start_marker, from);
    if (start_at == kNone) return {};
    end_at = FindForward(chars, end_marker, start_at + start_marker.size());
    if (end_at == kNone) return {};
    position = static_cast<std::int64_t>(end_at + end_marker.size()) + 1;
  } else {
    const std::size_t limit =
        position <= 0 ? chars.size() : std::min(chars.size(), static_cast<std::size_t>(position));
    end_at = FindBackward(chars, end_marker, limit);
    if (end_at == kNone) return {};
    start_at = FindBackward(chars, start_marker, end_at + 1);
    if (start_at == kNone) return {};
    position = static_cast<std::int64_t>(start_at) + 1;
  }
  // Counts beyond the text's length act as the length itself (a skip or trim that large
  // leaves nothing, a negative trim that large runs to the end), which keeps the sums below
  // from overflowing whatever numbers a setting holds.
  const auto whole = static_cast<std::int64_t>(chars.size());
  const std::int64_t skip = std::clamp<std::int64_t>(options.skip_left, 0, whole);
  const std::int64_t trim = std::clamp<std::int64_t>(options.trim_right, -whole, whole);
  const std::int64_t begin = static_cast<std::int64_t>(start_at + start_marker.size()) + skip;
  const std::int64_t length = static_cast<std::int64_t>(end_at) -
                              static_cast<std::int64_t>(start_at + start_marker.size()) - skip -
                              trim;
  if (length <= 0 || begin >= static_cast<std::int64_t>(chars.size())) return {};
  return Utf8Of(std::u32string_view(chars).substr(static_cast<std::size_t>(begin),
                                                  static_cast<std::size_t>(length)));
}

}  // namespace brenvo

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

// Markers are compared with ASCII letters folded. In UTF-8 every byte of a character beyond
// ASCII is 0x80 or above, so comparing bytes with ASCII letters folded is exactly comparing
// characters, and a match of a whole marker always starts on a character boundary.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesAt(std::string_view text, std::size_t at, std::string_view marker) {
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (FoldAscii(text[at + i]) != FoldAscii(marker[i])) return false;
  }
  return true;
}

constexpr std::size_t kNone = std::string_view::npos;

// The first occurrence starting at or after byte `from`.
std::size_t FindForward(std::string_view text, std::string_view marker, std::size_t from) {
  if (marker.size() > text.size()) return kNone;
  const char first = FoldAscii(marker[0]);
  for (std::size_t at = from; at + marker.size() <= text.size(); ++at) {
    if (FoldAscii(text[at]) == first && MatchesAt(text, at, marker)) return at;
  }
  return kNone;
}

// The last occurrence that ends at or before byte `limit`.
std::size_t FindBackward(std::string_view text, std::string_view marker, std::size_t limit) {
  limit = std::min(limit, text.size());
  if (marker.size() > limit) return kNone;
  for (std::size_t at = limit - marker.size() + 1; at-- > 0;) {
    if (MatchesAt(text, at, marker)) return at;
  }
  return kNone;
}

bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Characters of valid UTF-8.
std::size_t CountChars(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsLeadByte));
}

// The byte offset after `chars` characters from byte `from` (the end when the text is shorter).
std::size_t AdvanceChars(std::string_view text, std::size_t from, std::size_t chars) {
  std::size_t at = from;
  while (chars > 0 && at < text.size()) {
    ++at;
    while (at < text.size() && !IsLeadByte(text[at])) ++at;
    --chars;
  }
  return at;
}

std::string Marker(std::string_view marker, bool quote_markers) {
  std::string text(marker);
  if (quote_markers) text = ReplaceEvery(std::move(text), "''", "\"");
  if (!IsValidUtf8(text)) text = Utf8Of(CodePoints(text));
  return text;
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

// The text a search runs on and its two markers: damaged UTF-8 read as its replacement
// characters (positions count characters), an empty marker standing for the start or the end
// of the text.
struct BetweenText {
  std::string copy;
  std::string_view text;
  std::string start_marker;
  std::string end_marker;
};

namespace {

void PrepareBetween(std::string_view source, std::string_view start, std::string_view end,
                    bool quote_markers, BetweenText& prepared) {
  static constexpr std::string_view kHeadMarker = "#Brenvo头#";
  static constexpr std::string_view kTailMarker = "#Brenvo尾#";
  prepared.start_marker = Marker(start, quote_markers);
  prepared.end_marker = Marker(end, quote_markers);
  std::string& copy = prepared.copy;
  if (!IsValidUtf8(source)) {
    copy = Utf8Of(CodePoints(source));
    source = copy;
  }
  if (prepared.start_marker.empty() || prepared.end_marker.empty()) {
    if (copy.empty()) copy = source;
    if (prepared.start_marker.empty()) {
      copy.insert(0, kHeadMarker);
      prepared.start_marker = kHeadMarker;
    }
    if (prepared.end_marker.empty()) {
      copy += kTailMarker;
      prepared.end_marker = kTailMarker;
    }
  }
  prepared.text = copy.empty() ? source : std::string_view(copy);
}

// The piece between a start marker found at `start_at` and an end marker at `end_at`, less
// the characters the options leave out.
std::string PieceBetween(std::string_view text, std::size_t start_at, std::size_t start_size,
                         std::size_t end_at, const BetweenOptions& options) {
  // Counts beyond the text's length act as the length itself (a skip or trim that large
  // leaves nothing, a negative trim that large runs to the end), which keeps the sums below
  // from overflowing whatever numbers a setting holds. The byte length bounds the character
  // count from above, so it serves as that length.
  const auto whole = static_cast<std::int64_t>(text.size());
  const std::int64_t skip = std::clamp<std::int64_t>(options.skip_left, 0, whole);
  const std::int64_t trim = std::clamp<std::int64_t>(options.trim_right, -whole, whole);
  const std::size_t inner = start_at + start_size;
  const std::int64_t length =
      static_cast<std::int64_t>(
          CountChars(text.substr(inner, end_at > inner ? end_at - inner : 0))) -
      (end_at < inner ? static_cast<std::int64_t>(CountChars(text.substr(end_at, inner - end_at)))
                      : 0) -
      skip - trim;
  if (length <= 0) return {};
  const std::size_t begin = AdvanceChars(text, inner, static_cast<std::size_t>(skip));
  if (begin >= text.size()) return {};
  const std::size_t stop = AdvanceChars(text, begin, static_cast<std::size_t>(length));
  return std::string(text.substr(begin, stop - begin));
}

}  // namespace

std::string TextBetween(std::string_view source, std::string_view start, std::string_view end,
                        std::int64_t& position, const BetweenOptions& options) {
  BetweenText prepared;
  PrepareBetween(source, start, end, options.quote_markers, prepared);
  const std::string_view text = prepared.text;
  const std::string& start_marker = prepared.start_marker;
  const std::string& end_marker = prepared.end_marker;

  std::size_t start_at = kNone;
  std::size_t end_at = kNone;
  if (!options.reverse) {
    const std::size_t from_chars = position > 1 ? static_cast<std::size_t>(position - 1) : 0;
    const std::size_t from = AdvanceChars(text, 0, from_chars);
    if (from == text.size() && CountChars(text) < from_chars) return {};
    start_at = FindForward(text, start_marker, from);
    if (start_at == kNone) return {};
    end_at = FindForward(text, end_marker, start_at + start_marker.size());
    if (end_at == kNone) return {};
    position =
        static_cast<std::int64_t>(CountChars(text.substr(0, end_at + end_marker.size()))) + 1;
  } else {
    const std::size_t limit =
        position <= 0 ? text.size() : AdvanceChars(text, 0, static_cast<std::size_t>(position));
    end_at = FindBackward(text, end_marker, limit);
    if (end_at == kNone) return {};
    // The start marker lies wholly within the characters up to and including the end marker's
    // first one.
    start_at = FindBackward(text, start_marker, AdvanceChars(text, end_at, 1));
    if (start_at == kNone) return {};
    position = static_cast<std::int64_t>(CountChars(text.substr(0, start_at))) + 1;
  }
  return PieceBetween(text, start_at, start_marker.size(), end_at, options);
}

BetweenWalk::BetweenWalk(std::string_view source, std::string_view start, std::string_view end,
                         const BetweenOptions& options)
    : options_(options) {
  prepared_ = std::make_unique<BetweenText>();
  PrepareBetween(source, start, end, options.quote_markers, *prepared_);
}

BetweenWalk::~BetweenWalk() = default;

std::string BetweenWalk::Next() {
  const std::string_view text = prepared_->text;
  const std::size_t start_at = FindForward(text, prepared_->start_marker, from_);
  if (start_at == kNone) return {};
  const std::size_t end_at =
      FindForward(text, prepared_->end_marker, start_at + prepared_->start_marker.size());
  if (end_at == kNone) return {};
  from_ = end_at + prepared_->end_marker.size();
  return PieceBetween(text, start_at, prepared_->start_marker.size(), end_at, options_);
}

}  // namespace brenvo

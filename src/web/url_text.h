#ifndef BRENVO_WEB_URL_TEXT_H_
#define BRENVO_WEB_URL_TEXT_H_

// The small text helpers every web tool shares: percent-encoding of URL parts in the system
// code page or UTF-8, the URL tools' encode and decode, and the marker-based extractor that
// cuts results out of pages. Text crosses these functions as UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brenvo {

// Every byte of the text's UTF-8 form, except ASCII letters and digits, as "%" and two
// upper-case hexadecimal digits (a space too; nothing becomes "+").
std::string PercentEncodeUtf8(std::string_view text);
// The same over the text's bytes in the system code page (GBK for every GBK character).
std::string PercentEncodeAnsi(std::string_view text);

// The URL tools' encoding: the system-code-page bytes (or with `as_utf8` the UTF-8 bytes,
// and then no "%00"), letters and digits kept; with `keep_ampersand_equals` "&" and "=" stay
// as they are; ".", "_" and "-" always stay.
std::string UrlEncode(std::string_view text, bool as_utf8, bool keep_ampersand_equals);
// "%" and two hexadecimal digits (either case) become one byte, every other byte is kept
// ("+" stays "+"); the bytes are read as system-code-page text, or with `from_utf8` as UTF-8
// up to the first zero character.
std::string UrlDecode(std::string_view text, bool from_utf8);

// Options of TextBetween.
struct BetweenOptions {
  std::int64_t skip_left = 0;   // characters left out after the start marker
  std::int64_t trim_right = 0;  // characters left out before the end marker
  bool reverse = false;         // search backwards from the position
  bool quote_markers = false;   // '' in a marker stands for "
};

// The text between `start` and `end` in `source`, both searched without regard to ASCII
// letter case. `position` counts characters from 1 and is moved past what was found, so
// repeated calls walk every occurrence; a call that finds nothing returns "" and leaves the
// position alone. An empty marker means the start (or end) of the text. Reverse search looks
// for the end marker backwards from the position (from the end when it is 0 or less), then
// for the start marker before it, and leaves the position at the start marker.
std::string TextBetween(std::string_view source, std::string_view start, std::string_view end,
                        std::int64_t& position, const BetweenOptions& options = {});

// Every piece between `start` and `end`, in order, as repeated forward calls of TextBetween
// with one position variable give them, but keeping the place as a byte offset: a walk over a
// page costs time linear in the page, where each call of TextBetween counts its position
// from the start of the text. An empty piece ends the walk as it ends TextBetween's.
struct BetweenText;
class BetweenWalk {
 public:
  BetweenWalk(std::string_view source, std::string_view start, std::string_view end,
              const BetweenOptions& options = {});
  ~BetweenWalk();
  BetweenWalk(const BetweenWalk&) = delete;
  BetweenWalk& operator=(const BetweenWalk&) = delete;

  // The next piece ("" when there is none). Reverse search is not offered.
  std::string Next();

 private:
  std::unique_ptr<BetweenText> prepared_;
  BetweenOptions options_;
  std::size_t from_ = 0;
};

}  // namespace brenvo

#endif  // BRENVO_WEB_URL_TEXT_H_

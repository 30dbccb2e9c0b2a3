// The web tools' text helpers on any input: TextBetween walks every occurrence and ends, with
// any markers, options and starting position; URL decoding and ECMAScript unescape take any
// text; encoding then decoding gives the text back; a response's cookies and body text are
// read from any header block.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "fuzz/fuzz_support.h"
#include "web/escape.h"
#include "web/url_text.h"
#include "web/web_session.h"

namespace {

using brenvo::fuzz::Check;

// Numbers as a settings box may hold them: small ones, and now and then the extremes.
std::int64_t Number(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegral<std::int64_t>();
    case 1:
      return input.ConsumeBool() ? std::numeric_limits<std::int64_t>::max()
                                 : std::numeric_limits<std::int64_t>::min();
    default:
      return input.ConsumeIntegralInRange<std::int64_t>(-3, 12);
  }
}

struct Walk {
  std::string start;
  std::string end;
  brenvo::BetweenOptions options;
  std::int64_t position = 0;
};

Walk ConsumeWalk(FuzzedDataProvider& input) {
  Walk walk;
  walk.start = input.ConsumeRandomLengthString(8);
  walk.end = input.ConsumeRandomLengthString(8);
  walk.options.skip_left = Number(input);
  walk.options.trim_right = Number(input);
  walk.options.reverse = input.ConsumeBool();
  walk.options.quote_markers = input.ConsumeBool();
  walk.position = Number(input);
  return walk;
}

// A walk that finds something always moves on, so a caller's loop ends.
void WalkTextBetween(Walk walk, const std::string& source) {
  const bool valid = brenvo::IsValidUtf8(source) && brenvo::IsValidUtf8(walk.start) &&
                     brenvo::IsValidUtf8(walk.end);
  for (int step = 0; step < 64; ++step) {
    const std::int64_t before = walk.position;
    const std::string found =
        brenvo::TextBetween(source, walk.start, walk.end, walk.position, walk.options);
    if (valid) Check(brenvo::IsValidUtf8(found), "the text found is valid UTF-8");
    if (walk.position == before) break;
    if (!walk.options.reverse) {
      Check(walk.position > before, "a forward walk moves forward");
    } else {
      Check(before <= 0 || walk.position < before, "a backward walk moves backward");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string headers = input.ConsumeRandomLengthString(256);
  const int charset_code = input.ConsumeIntegralInRange(-3, 7);
  const Walk walk = ConsumeWalk(input);
  const std::string text = input.ConsumeRemainingBytesAsString();

  WalkTextBetween(walk, text);

  Check(brenvo::IsValidUtf8(brenvo::UrlDecode(text, true)), "URL decoding gives valid UTF-8");
  Check(brenvo::IsValidUtf8(brenvo::UrlDecode(text, false)), "URL decoding gives valid UTF-8");
  (void)brenvo::UnescapeText(text);

  if (brenvo::IsValidUtf8(text)) {
    const std::string up_to_zero = text.substr(0, text.find('\0'));
    Check(brenvo::UrlDecode(brenvo::UrlEncode(up_to_zero, true, false), true) == up_to_zero,
          "UTF-8 URL encoding decodes back");
    Check(brenvo::UrlDecode(brenvo::UrlEncode(up_to_zero, false, true), false) == up_to_zero,
          "code-page URL encoding decodes back");
    Check(brenvo::UnescapeText(brenvo::EscapeText(text)) == text, "escape is undone by unescape");
    Check(brenvo::UrlDecode(brenvo::PercentEncodeUtf8(up_to_zero), true) == up_to_zero,
          "percent-encoding decodes back");
  }

  (void)brenvo::WebSession::CookiesOfResponse(headers);
  Check(brenvo::IsValidUtf8(brenvo::WebSession::BodyText(text, headers, charset_code)),
        "a body reads as valid UTF-8 text");
  return 0;
}

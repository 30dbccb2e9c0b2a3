// The text encoding service on any bytes: every charset code decodes to valid UTF-8, the meta
// charset sniffer answers one of its four codes, and the GB18030 codec goes both ways (a
// valid input comes back byte for byte).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/text_encoding.h"
#include "fuzz/fuzz_support.h"

namespace {

using brenvo::fuzz::Check;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (int code = 0; code <= 6; ++code) {
    const auto decoded = brenvo::DecodeBytes(bytes, static_cast<brenvo::CharsetCode>(code));
    Check(brenvo::IsValidUtf8(decoded.text), "decoded text is valid UTF-8");
    Check(static_cast<int>(decoded.used) >= 1 && static_cast<int>(decoded.used) <= 6,
          "decoding names the charset it used");
    // Every target encodes the text again without failing.
    (void)brenvo::EncodeText(decoded.text, static_cast<brenvo::CharsetCode>(code));
  }

  const int sniffed = brenvo::SniffMetaCharset(bytes);
  Check(sniffed >= 0 && sniffed <= 3, "the sniffer answers 0..3");

  // GB18030 bytes to text and back.
  const std::string text = brenvo::DecodeGb18030(bytes);
  Check(brenvo::IsValidUtf8(text), "GB18030 decodes to valid UTF-8");
  const std::string encoded = brenvo::EncodeGb18030(text);
  if (text.find(kReplacement) == std::string::npos)
    Check(encoded == bytes, "valid GB18030 comes back byte for byte");
  Check(brenvo::DecodeGb18030(encoded) == text, "decoded text encodes and decodes the same");

  // Text to GB18030 bytes and back, where every character has a GB18030 form in the C
  // library's mapping (some private-use characters have none).
  if (brenvo::IsValidUtf8(bytes) && brenvo::ConvertCharset(bytes, "UTF-8", "GB18030")) {
    Check(brenvo::DecodeGb18030(brenvo::EncodeGb18030(bytes)) == bytes,
          "valid UTF-8 comes back through GB18030");
    Check(brenvo::FromAnsiBytes(brenvo::ToAnsiBytes(bytes)) == bytes,
          "text comes back through the system code page");
  }
  // The lenient UTF-16 conversions hold together.
  const std::u16string utf16 = brenvo::Utf8ToUtf16(bytes);
  Check(brenvo::IsValidUtf8(brenvo::Utf16ToUtf8(utf16)), "UTF-16 converts to valid UTF-8");
  (void)brenvo::Utf16ToGbk(utf16);
  (void)brenvo::GbkToUtf16(bytes);
  return 0;
}

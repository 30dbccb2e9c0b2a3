#ifndef BRENVO_ENCODING_ICONV_CONVERTER_H_
#define BRENVO_ENCODING_ICONV_CONVERTER_H_

// A thin owner of one iconv conversion descriptor, and the two ways the encoding service
// drives it: all or nothing, and lenient (bad input replaced, never a failure).

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// The iconv name for a charset name the programs use. The region choices "JIS" and "KSC"
// mean the Japanese and Korean system code pages; every other name goes to iconv as given.
std::string IconvCharsetName(std::string_view name);

class IconvConverter {
 public:
  IconvConverter(std::string_view from, std::string_view to);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // False when iconv does not know one of the names.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or nothing on an invalid or incomplete sequence or a
  // character that the target charset lacks.
  std::optional<std::string> ConvertStrict(std::string_view bytes);

  // Converts bytes of the source charset to UTF-8: every byte that does not start a
  // valid sequence becomes U+FFFD and the conversion goes on after it.
  std::string DecodeLenient(std::string_view bytes);

  // Converts valid UTF-8 to the target charset: every character the target lacks becomes
  // `substitute`.
  std::string EncodeLenient(std::string_view utf8, std::string_view substitute);

 private:
  iconv_t cd_;
};

}  // namespace brenvo

#endif  // BRENVO_ENCODING_ICONV_CONVERTER_H_

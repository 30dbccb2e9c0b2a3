#ifndef BRENVO_ENCODING_UNICODE_FORMS_H_
#define BRENVO_ENCODING_UNICODE_FORMS_H_

// UTF-8 and UTF-16 in one pass each, without iconv: these run over whole files, so they
// stay allocation-free per character and step over ASCII runs quickly.

#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD (a copy when already valid).
std::string SanitizeUtf8(std::string_view bytes);

// UTF-16 code units stored as bytes (little or big endian) to UTF-8. Strict: nothing on an
// odd byte count or an unpaired surrogate. Lenient: those become U+FFFD.
std::optional<std::string> Utf16BytesToUtf8Strict(std::string_view bytes, bool big_endian);
std::string Utf16BytesToUtf8Lenient(std::string_view bytes, bool big_endian);

// UTF-8 (invalid sequences as U+FFFD) appended to `out` as UTF-16 bytes.
void AppendUtf16Bytes(std::string& out, std::string_view utf8, bool big_endian);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_UNICODE_FORMS_H_

#ifndef BRENVO_ENCODING_GB18030_H_
#define BRENVO_ENCODING_GB18030_H_

// GB18030, the system code page on disk, decoded and encoded by table in one pass. The
// tables are filled once from iconv, so the mapping is the C library's own; only the
// per-character work is ours, because iconv's is several times slower on whole files.

#include <string>
#include <string_view>

namespace brenvo {

// GB18030 bytes to UTF-8; every byte that starts no valid sequence becomes U+FFFD.
std::string DecodeGb18030(std::string_view bytes);

// UTF-8 to GB18030 bytes; an invalid UTF-8 sequence is written as U+FFFD.
std::string EncodeGb18030(std::string_view utf8);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_GB18030_H_

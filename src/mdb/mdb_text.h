#ifndef BRENVO_MDB_MDB_TEXT_H_
#define BRENVO_MDB_MDB_TEXT_H_

// Jet 4 keeps text as UTF-16LE, or in a compressed form (marker FF FE) in which runs of
// characters below U+0100 take one byte each.

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvo {

// UTF-8 text of Jet 4 text bytes, compressed or not. Unpaired surrogates become U+FFFD.
std::string DecodeJetText(std::string_view bytes);

// UTF-16LE bytes of UTF-8 text, cut to at most `max_units` UTF-16 code units without
// splitting a surrogate pair (`max_units` 0 means no limit).
std::string EncodeUtf16Le(std::string_view utf8, std::size_t max_units = 0);

// The compressed form of UTF-16LE bytes when it is valid and shorter, else the bytes as given.
// A character whose low byte is zero cannot appear in the compressed form (zero toggles the
// mode), so text holding one stays uncompressed.
std::string CompressJetText(std::string_view utf16le);

}  // namespace brenvo

#endif  // BRENVO_MDB_MDB_TEXT_H_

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

// The compressed form of UTF-16LE bytes when it is shorter, else the bytes as given. The form
// is the one Access writes and every reader takes alike: each zero byte is a real switch
// between a run of one-byte characters (below U+0100) and a run of two-byte ones, and no
// character of either run holds a zero byte. So a text with a character whose low byte is
// zero (U+0000, U+4E00 ...) stays uncompressed, and a lone Latin letter between Chinese
// characters gets a run of its own, or leaves the text uncompressed when that is longer.
std::string CompressJetText(std::string_view utf16le);

}  // namespace brenvo

#endif  // BRENVO_MDB_MDB_TEXT_H_

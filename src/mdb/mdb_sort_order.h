#ifndef BRENVO_MDB_MDB_SORT_ORDER_H_
#define BRENVO_MDB_MDB_SORT_ORDER_H_

// Text keys of indexes: the bytes Access orders the entries of an index over a text or memo
// column by. Each character gives bytes of its own from the code table of the column's sort
// order (data/jet_general_sort_order.txt for the General sort order), in up to four parts:
// the text bytes, then extra codes (accents and the like), flag codes and the codes of the
// characters that print nothing, each part closed by a marker.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brenvo::jet {

// The sort order Access 2000-2003 gives new databases ("General", locale 1033).
inline constexpr std::uint16_t kGeneralSortOrder = 0x0409;
// Access keys a text by its first 255 characters (UTF-16 code units).
inline constexpr std::size_t kMaxTextKeyUnits = 255;

// A sort order (a Windows locale id) as messages name it: "General" or, say,
// "Chinese (PRC) (2052)".
std::string SortOrderName(std::uint16_t sort_order);

// Appends to `key` the bytes of a text key in the General sort order (without the column's
// leading flag byte). `utf16le` holds the text as stored; only its first kMaxTextKeyUnits
// units count, trailing spaces left out (so a unique index takes "a " and "a" as one key). A
// descending key has its bytes inverted, as Access stores them. False, with the reason, when the
// text holds a character outside the Basic Multilingual Plane, whose place in the sort order is not
// known.
bool AppendGeneralTextKey(std::string_view utf16le, bool ascending, std::string* key,
                          std::string* why);

// Whether the code table compiled in covers every character of the Basic Multilingual Plane
// but the surrogates; the first fault in `why` when not.
bool GeneralSortOrderTableIsWhole(std::string* why);

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_SORT_ORDER_H_

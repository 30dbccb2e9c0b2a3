#ifndef BRENVO_ENCODING_SCRIPT_TABLES_H_
#define BRENVO_ENCODING_SCRIPT_TABLES_H_

// Character tables generated at build time (tools/encoding_tables.cpp): OpenCC's
// simplified/traditional character dictionaries, first choice of each entry, sorted by
// the character they map from.

#include <cstddef>

namespace brenvo {

struct CharPair {
  char32_t from;
  char32_t to;
};

extern const CharPair kSimplifiedToTraditionalPairs[];
extern const std::size_t kSimplifiedToTraditionalCount;
extern const CharPair kTraditionalToSimplifiedPairs[];
extern const std::size_t kTraditionalToSimplifiedCount;

}  // namespace brenvo

#endif  // BRENVO_ENCODING_SCRIPT_TABLES_H_

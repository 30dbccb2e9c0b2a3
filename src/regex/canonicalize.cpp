#include "regex/canonicalize.h"

#include <algorithm>
#include <iterator>

namespace brenvo {
namespace {

struct CaseEntry {
  char16_t from;
  char16_t to;
};

constexpr CaseEntry kCaseTable[] = {
#include "regex/case_table.inc"
};

// The characters that canonicalize to another one.
const CharSet& MappedCharacters() {
  static const CharSet set = [] {
    CharSet s;
    for (const CaseEntry& e : kCaseTable) s.Add(e.from);
    return s;
  }();
  return set;
}

}  // namespace

char32_t Canonicalize(char32_t c) {
  if (c < 128) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  if (c > 0xFFFF) return c;
  const auto it = std::lower_bound(std::begin(kCaseTable), std::end(kCaseTable), c,
                                   [](const CaseEntry& e, char32_t v) { return e.from < v; });
  return it != std::end(kCaseTable) && it->from == c ? it->to : c;
}

CharSet CaseClosure(const CharSet& set) {
  const CharSet& mapped = MappedCharacters();
  // The canonical values of the members: the unmapped members themselves and the values of
  // the mapped ones.
  CharSet canonical = set.Minus(mapped);
  for (const CaseEntry& e : kCaseTable) {
    if (set.Contains(e.from)) canonical.Add(e.to);
  }
  // Every character with one of those values: the unmapped values themselves and the mapped
  // characters that map to one.
  CharSet closure = canonical.Minus(mapped);
  for (const CaseEntry& e : kCaseTable) {
    if (canonical.Contains(e.to)) closure.Add(e.from);
  }
  return closure;
}

}  // namespace brenvo

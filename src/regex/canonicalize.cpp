#include "regex/canonicalize.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace brenvo {
namespace {

struct CaseEntry {
  char16_t from;
  char16_t to;
};

constexpr CaseEntry kCaseTable[] = {
#include "regex/case_table.inc"
};

// The characters that canonicalize to themselves.
const CharSet& UnmappedCharacters() {
  static const CharSet set = [] {
    CharSet s;
    for (const CaseEntry& e : kCaseTable) s.Add(e.from);
    return s.Complement();
  }();
  return set;
}

// The table ordered by value, for the characters of one value.
const std::vector<CaseEntry>& ByValue() {
  static const std::vector<CaseEntry> entries = [] {
    std::vector<CaseEntry> v(std::begin(kCaseTable), std::end(kCaseTable));
    std::stable_sort(v.begin(), v.end(),
                     [](const CaseEntry& a, const CaseEntry& b) { return a.to < b.to; });
    return v;
  }();
  return entries;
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
  const CharSet& unmapped = UnmappedCharacters();
  char32_t single = 0;
  if (set.IsSingle(&single)) {  // the common case, quickly
    const char32_t value = Canonicalize(single);
    CharSet closure;
    if (unmapped.Contains(value)) closure.Add(value);
    const std::vector<CaseEntry>& by_value = ByValue();
    auto it = std::lower_bound(by_value.begin(), by_value.end(), value,
                               [](const CaseEntry& e, char32_t v) { return e.to < v; });
    for (; it != by_value.end() && it->to == value; ++it) closure.Add(it->from);
    return closure;
  }
  // The canonical values of the members: the unmapped members themselves and the values of
  // the mapped ones.
  CharSet canonical = set.Intersect(unmapped);
  for (const CaseEntry& e : kCaseTable) {
    if (set.Contains(e.from)) canonical.Add(e.to);
  }
  // Every character with one of those values: the unmapped values themselves and the mapped
  // characters that map to one.
  CharSet closure = canonical.Intersect(unmapped);
  for (const CaseEntry& e : kCaseTable) {
    if (canonical.Contains(e.to)) closure.Add(e.from);
  }
  return closure;
}

}  // namespace brenvo

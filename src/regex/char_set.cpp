/*
 * Set operations over code-point ranges that are kept sorted, disjoint and non-adjacent. Every
 * change goes through Add, which sets the ASCII bitmap bits alongside the range it merges in, so
 * Contains can test the bitmap for ASCII characters. Complement, Intersect and Minus build new
 * sets through Add instead of editing ranges directly.
 */
#include "regex/char_set.h"

#include <algorithm>

namespace brenvo {

CharSet CharSet::Of(char32_t low, char32_t high) {
  CharSet set;
  set.Add(low, high);
  return set;
}

void CharSet::SetAsciiBits(char32_t low, char32_t high) {
  // Stops at 128, so only members below 128 get bits; a range entirely past ASCII sets none.
  for (char32_t c = low; c <= high && c < 128; ++c) ascii_[c >> 6] |= std::uint64_t{1} << (c & 63);
}

void CharSet::Add(char32_t low, char32_t high) {
  if (low > high) return;
  SetAsciiBits(low, high);
  // Ranges touching or overlapping [low, high] merge with it.
  auto first =
      std::lower_bound(ranges_.begin(), ranges_.end(), low, [](const Range& r, char32_t v) {
        // Finds the first range that overlaps low or ends right before it. Adding 'd' to
        // [a-c],[e-g] starts at [a-c] and merges both into [a-g].
        return r.high + 1 < v;  // ends before low, not even adjacent
      });
  auto last = first;
  while (last != ranges_.end() && last->low <= high + 1) {
    low = std::min(low, last->low);
    high = std::max(high, last->high);
    ++last;
  }
  // Erase returns the position the merged range goes to, so sorted order is kept.
  first = ranges_.erase(first, last);
  ranges_.insert(first, Range{low, high});
}

void CharSet::Add(const CharSet& other) {
  for (const Range& r : other.ranges_) Add(r.low, r.high);
}

CharSet CharSet::Complement() const {
  CharSet out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    // Each gap before a range becomes a range of the result; [0x41-0x5A] yields [0-0x40] and
    // [0x5B-0x10FFFF].
    if (r.low > next) out.Add(next, r.low - 1);
    next = r.high + 1;
  }
  if (next <= kMaxCodePoint) out.Add(next, kMaxCodePoint);
  return out;
}

CharSet CharSet::Minus(const CharSet& other) const { return Intersect(other.Complement()); }

CharSet CharSet::Intersect(const CharSet& other) const {
  CharSet out;
  std::size_t j = 0;
  for (const Range& r : ranges_) {
    while (j < other.ranges_.size() && other.ranges_[j].high < r.low) ++j;
    for (std::size_t k = j; k < other.ranges_.size() && other.ranges_[k].low <= r.high; ++k) {
      out.Add(std::max(r.low, other.ranges_[k].low), std::min(r.high, other.ranges_[k].high));
    }
  }
  return out;
}

bool CharSet::Intersects(const CharSet& other) const {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const Range& a = ranges_[i];
    const Range& b = other.ranges_[j];
    if (a.high < b.low) {
      ++i;
    } else if (b.high < a.low) {
      ++j;
    } else {
      return true;
    }
  }
  return false;
}

bool CharSet::IsSingle(char32_t* c) const {
  if (ranges_.size() != 1 || ranges_[0].low != ranges_[0].high) return false;
  *c = ranges_[0].low;
  return true;
}

bool CharSet::ContainsPastAscii(char32_t c) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                             [](char32_t v, const Range& r) { return v < r.low; });
  return it != ranges_.begin() && std::prev(it)->high >= c;
}

}  // namespace brenvo

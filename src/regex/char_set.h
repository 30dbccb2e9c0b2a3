#ifndef BRENVO_REGEX_CHAR_SET_H_
#define BRENVO_REGEX_CHAR_SET_H_

// A set of code points as sorted, disjoint ranges, with a bitmap of its ASCII members for
// the quick test most text needs.

#include <array>
#include <cstdint>
#include <vector>

namespace brenvo {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

class CharSet {
 public:
  struct Range {
    char32_t low;
    char32_t high;  // inclusive
    bool operator==(const Range&) const = default;
  };

  CharSet() = default;
  static CharSet Of(char32_t low, char32_t high);

  void Add(char32_t c) { Add(c, c); }
  void Add(char32_t low, char32_t high);
  void Add(const CharSet& other);
  CharSet Complement() const;
  CharSet Minus(const CharSet& other) const;
  CharSet Intersect(const CharSet& other) const;

  bool Contains(char32_t c) const {
    if (c < 128) return (ascii_[c >> 6] >> (c & 63)) & 1;
    return ContainsPastAscii(c);
  }
  bool Empty() const { return ranges_.empty(); }
  bool Intersects(const CharSet& other) const;
  // The one member, when there is exactly one.
  bool IsSingle(char32_t* c) const;
  const std::vector<Range>& Ranges() const { return ranges_; }
  bool operator==(const CharSet& other) const { return ranges_ == other.ranges_; }

 private:
  bool ContainsPastAscii(char32_t c) const;
  void SetAsciiBits(char32_t low, char32_t high);

  std::vector<Range> ranges_;
  std::array<std::uint64_t, 2> ascii_{};
};

}  // namespace brenvo

#endif  // BRENVO_REGEX_CHAR_SET_H_

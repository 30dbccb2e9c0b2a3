#include "core/shuffle_bag.h"

#include <utility>

namespace brenvo {

std::int64_t ShuffleBag::Draw(std::int64_t lo, std::int64_t hi, Random& random) {
  if (pool_.empty()) {
    if (hi < lo) return lo;  // an empty range has nothing to give; callers pass lo <= hi
    pool_.reserve(static_cast<std::size_t>(hi - lo + 1));
    for (std::int64_t v = lo; v <= hi; ++v) pool_.push_back(v);
  }
  // Taking a random entry and moving the last one into its place keeps every remaining
  // entry equally likely to be drawn next.
  const std::size_t pick = static_cast<std::size_t>(random.Below(pool_.size()));
  const std::int64_t value = pool_[pick];
  pool_[pick] = pool_.back();
  pool_.pop_back();
  return value;
}

}  // namespace brenvo

#ifndef BRENVO_CORE_SHUFFLE_BAG_H_
#define BRENVO_CORE_SHUFFLE_BAG_H_

#include <cstdint>
#include <vector>

#include "core/random.h"

namespace brenvo {

// Non-repeating random picker: every number of the range once, in random order, then the
// pool is refilled. A range given while the pool still holds numbers does not change it.
class ShuffleBag {
 public:
  std::int64_t Draw(std::int64_t lo, std::int64_t hi, Random& random);
  void Reset() { pool_.clear(); }
  bool Empty() const { return pool_.empty(); }
  std::size_t Remaining() const { return pool_.size(); }

 private:
  std::vector<std::int64_t> pool_;
};

}  // namespace brenvo

#endif  // BRENVO_CORE_SHUFFLE_BAG_H_

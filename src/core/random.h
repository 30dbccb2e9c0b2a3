#ifndef BRENVO_CORE_RANDOM_H_
#define BRENVO_CORE_RANDOM_H_

#include <cstdint>

namespace brenvo {

// The one seedable random source of a run (xoshiro256**). A generation run seeds it from
// the clock when it starts; tests seed it with a fixed number. Not shared between threads:
// each run or tool owns its own.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ULL) { Seed(seed); }

  void Seed(std::uint64_t seed);
  void SeedFromClock();

  std::uint64_t Next();

  // Uniform over 0 .. n-1; n must be at least 1.
  std::uint64_t Below(std::uint64_t n);

  // The suite's random integer draw: a bound below 0 is raised to 0, reversed bounds are
  // swapped, and the result is uniform over the inclusive range.
  std::int64_t IntBetween(std::int64_t a, std::int64_t b);

  // Uniform over the inclusive range lo..hi with no clamping (reversed bounds swapped).
  std::int64_t Uniform(std::int64_t lo, std::int64_t hi);

 private:
  std::uint64_t s_[4];
};

}  // namespace brenvo

#endif  // BRENVO_CORE_RANDOM_H_

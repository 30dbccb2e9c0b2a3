#ifndef BRENVO_BENCH_COMMON_TIMING_H_
#define BRENVO_BENCH_COMMON_TIMING_H_

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace brenvo::bench {

using Clock = std::chrono::steady_clock;

// The fastest of `runs` runs, to keep a neighbour's burst on a shared machine out of the figure.
template <typename F>
Clock::duration BestOf(int runs, F run) {
  Clock::duration best = Clock::duration::max();
  for (int k = 0; k < runs; ++k) {
    const auto start = Clock::now();
    run();
    best = std::min(best, Clock::now() - start);
  }
  return best;
}

// The processor time the calling thread has used. A single-threaded measurement taken with
// it leaves out the time other processes hold the processor, which on a shared machine
// varies far more than the work measured.
inline Clock::duration ThreadTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The least processor time of `runs` runs on the calling thread.
template <typename F>
Clock::duration LeastThreadTimeOf(int runs, F run) {
  Clock::duration least = Clock::duration::max();
  for (int k = 0; k < runs; ++k) {
    const auto start = ThreadTime();
    run();
    least = std::min(least, ThreadTime() - start);
  }
  return least;
}

// Megabytes (2^20 bytes) per second.
inline double MegabytesPerSecond(std::size_t bytes, Clock::duration d) {
  return static_cast<double>(bytes) / (1 << 20) / std::chrono::duration<double>(d).count();
}

}  // namespace brenvo::bench

#endif  // BRENVO_BENCH_COMMON_TIMING_H_

/*
 * Waits out a pause on the steady clock, checking the stop flag before each sleep of at most 10
 * ms.
 */
#include "web/pause.h"

#include <chrono>
#include <thread>

namespace brenvo {

bool PauseWithStop(std::int64_t milliseconds, const StopFlag& stop) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // The flag is tested before the deadline, so a set flag returns false even for a pause of
    // zero.
    if (stop.IsSet()) return false;
    const auto now = Clock::now();
    if (now >= end) return true;
    // The last step is cut to the time left, so a pause of 25 ms sleeps 10, 10 and then 5.
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - now));
  }
}

}  // namespace brenvo

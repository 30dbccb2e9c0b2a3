#ifndef BRENVO_WEB_PAUSE_H_
#define BRENVO_WEB_PAUSE_H_

// The pause that paces the collectors between requests: it waits in steps of 10 ms and ends
// early when the stop flag is set (tested before each step). It runs in a background job,
// never on the window thread.

#include <cstdint>

#include "core/stop_flag.h"

namespace brenvo {

// False when the pause ended because of the stop flag.
bool PauseWithStop(std::int64_t milliseconds, const StopFlag& stop);

}  // namespace brenvo

#endif  // BRENVO_WEB_PAUSE_H_

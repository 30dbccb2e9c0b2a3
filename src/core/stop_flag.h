#ifndef BRENVO_CORE_STOP_FLAG_H_
#define BRENVO_CORE_STOP_FLAG_H_

#include <atomic>

namespace brenvo {

// The stop flag of a long action: set by a stop click on the window thread (or by the work
// itself), tested by the worker between steps.
class StopFlag {
 public:
  void Set() { set_.store(true, std::memory_order_relaxed); }
  void Clear() { set_.store(false, std::memory_order_relaxed); }
  bool IsSet() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
};

}  // namespace brenvo

#endif  // BRENVO_CORE_STOP_FLAG_H_

/*
 * Runs a per-index callback over a range on a small thread pool. Each worker pulls the next index
 * from a shared atomic counter, and the calling thread works as one of the workers.
 */
#include "text_tools/text_files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace brenvo {

int FileRunThreads() {
  // hardware_concurrency may return 0, so the result is clamped to 1..4.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

bool ForEachFile(std::size_t count, int threads, const StopFlag& stop,
                 const FileProgress& progress, const std::function<void(std::size_t)>& each) {
  std::atomic<std::size_t> next{0};
  std::mutex progress_mutex;
  auto work = [&] {
    while (!stop.IsSet()) {
      std::size_t i;
      {
        // Taking a file and reporting it together keeps the reported numbers rising.
        std::lock_guard lock(progress_mutex);
        i = next.fetch_add(1);
        if (i >= count) return;
        if (progress) progress(i + 1, count);
      }
      each(i);
    }
  };
  // Workers never outnumber the files. Example: 4 threads and 2 files give one extra thread plus
  // the caller; with 0 files the caller's single pass returns at once.
  const int workers = static_cast<int>(std::min<std::size_t>(std::max(threads, 1), count));
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  // Every worker that ran out pushed the counter to at least count, so false means a stop came
  // while indices were still left.
  return next.load() >= count;
}

}  // namespace brenvo

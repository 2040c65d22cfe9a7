/*
 * Shares numbered jobs among threads through one atomic counter, and makes jobs wait on a
 * mutex-guarded byte count when memory is short.
 */
#include "office/Workers.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace sekuvo::office {

unsigned WorkerCount(size_t count) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>(cores, std::max<size_t>(count, 1)));
}

void RunJobs(size_t count, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  // Each jthread joins when destroyed, so returning waits for the others; `next` and `work` are
  // declared earlier and outlive them.
  std::vector<std::jthread> threads;
  for (unsigned i = 1; i < WorkerCount(count); ++i) threads.emplace_back(work);
  work();
}

void TMemoryBudget::Acquire(uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // Without the used_ == 0 case, a request above limit_ would wait forever.
  released_.wait(lock, [&] { return used_ == 0 || used_ + bytes <= limit_; });
  used_ += bytes;
}

void TMemoryBudget::Release(uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    used_ -= bytes;
  }
  released_.notify_all();
}

}  // namespace sekuvo::office

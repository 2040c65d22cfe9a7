/*
 * Spreads numbered jobs over the calling thread and `workers` - 1 extra ones, each drawing its
 * next index from one shared atomic counter.
 */
#include "office/Workers.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "os/System.h"

namespace sekuvo::office {

unsigned WorkerCount(size_t count, unsigned wanted) {
  const unsigned threads = wanted != 0 ? wanted : os::UsableProcessorCount();
  return static_cast<unsigned>(std::clamp<size_t>(count, 1, std::max(threads, 1u)));
}

void RunJobs(size_t count, unsigned workers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  // Declared last, so its destructor joins the threads before `work` and `next` go.
  std::vector<std::jthread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
}

}  // namespace sekuvo::office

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
  std::vector<std::jthread> threads;
  for (unsigned i = 1; i < WorkerCount(count); ++i) threads.emplace_back(work);
  work();
}

}  // namespace sekuvo::office

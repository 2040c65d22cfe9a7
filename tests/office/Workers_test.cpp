// The worker pool runs every job once, and the memory budget holds a job back while others
// hold the memory it would need.
#include "office/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace sekuvo::test {
namespace {

TEST(Workers, RunEveryJobExactlyOnce) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
    std::vector<std::atomic<int>> runs(count);
    office::RunJobs(count, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i << " of " << count;
  }
}

TEST(MemoryBudget, HoldsAJobBackUntilTheMemoryIsGivenBack) {
  office::TMemoryBudget budget(100);
  budget.Acquire(150);  // alone, a job may take more than the limit
  std::atomic<bool> acquired{false};
  std::thread waiting([&] {
    budget.Acquire(10);
    acquired = true;
    budget.Release(10);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  budget.Release(150);
  waiting.join();
  EXPECT_TRUE(acquired);
}

}  // namespace
}  // namespace sekuvo::test

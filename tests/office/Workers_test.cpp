// The worker pool runs every job once, on as many threads as asked, never more than there are
// jobs, and by default on the CPUs the process may use.
#include "office/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "os/System.h"

namespace sekuvo::test {
namespace {

TEST(Workers, RunEveryJobExactlyOnce) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
    for (const unsigned workers : {1u, 4u}) {
      std::vector<std::atomic<int>> runs(count);
      office::RunJobs(count, workers, [&](size_t i) { ++runs[i]; });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i << " of " << count;
    }
  }
}

TEST(Workers, AreAsManyAsAskedOrTheUsableCpusButNeverMoreThanTheJobs) {
  EXPECT_EQ(office::WorkerCount(100, 3), 3u);
  EXPECT_EQ(office::WorkerCount(2, 8), 2u);
  EXPECT_EQ(office::WorkerCount(0, 8), 1u);
  EXPECT_EQ(office::WorkerCount(1000, 0), os::UsableProcessorCount());
  EXPECT_GE(os::UsableProcessorCount(), 1u);
}

}  // namespace
}  // namespace sekuvo::test

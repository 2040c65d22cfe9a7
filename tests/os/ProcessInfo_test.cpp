#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "os/System.h"

namespace sekuvo::os {
namespace {

constexpr FileTime kTicksPerSecond = 10000000;

TEST(ProcessInfoTest, IdsAreThoseOfTheSystem) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(GetCurrentThreadId(), static_cast<uint32_t>(syscall(SYS_gettid)));
  uint32_t otherThread = 0;
  std::thread([&] { otherThread = GetCurrentThreadId(); }).join();
  EXPECT_NE(otherThread, GetCurrentThreadId());
}

TEST(ProcessInfoTest, CreationTimesLieInThePast) {
  const FileTime now = GetSystemTimeAsFileTime();
  ExecutionTimes process, thread;
  ASSERT_TRUE(GetProcessTimes(process));
  ASSERT_TRUE(GetThreadTimes(thread));
  // The test started moments ago; allow for a slow machine and the clock's tick.
  for (const ExecutionTimes& times : {process, thread}) {
    EXPECT_LE(times.creation, now + kTicksPerSecond);
    EXPECT_GT(times.creation, now - 3600 * kTicksPerSecond);
    EXPECT_EQ(times.exit, 0u);
  }
  EXPECT_GE(process.creation, 0u);
  EXPECT_LE(process.creation, thread.creation + kTicksPerSecond);
}

TEST(ProcessInfoTest, UserTimeGrowsWithWork) {
  ExecutionTimes before, after;
  ASSERT_TRUE(GetThreadTimes(before));
  // Burn CPU until the user time moves on.
  volatile uint64_t sink = 0;
  do {
    for (int i = 0; i < 1000000; ++i) sink = sink + static_cast<uint64_t>(i);
    ASSERT_TRUE(GetThreadTimes(after));
  } while (after.user == before.user);
  EXPECT_GT(after.user, before.user);
  ExecutionTimes process;
  ASSERT_TRUE(GetProcessTimes(process));
  // The split between user and kernel time is an estimate; their sum is not.
  EXPECT_GE(process.user + process.kernel, after.user + after.kernel);
}

TEST(ClockTest, TickCountAndCounterMoveForward) {
  const int64_t counter = QueryPerformanceCounter();
  const uint32_t ticks = GetTickCount();
  Sleep(20);
  EXPECT_GE(static_cast<uint32_t>(GetTickCount() - ticks), 20u);
  EXPECT_GE(QueryPerformanceCounter() - counter, 20 * QueryPerformanceFrequency() / 1000);
}

}  // namespace
}  // namespace sekuvo::os

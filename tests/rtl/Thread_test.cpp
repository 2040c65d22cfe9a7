/*
 * Exercises the life of a TThread: start, wait with and without a time limit, termination, failure
 * and destruction. A Gate holds Execute back until the test lets it go, so the states "running"
 * and "finished" can be checked without depending on timing.
 */
#include "rtl/Thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace sekuvo {
namespace {

// A gate the test opens when it wants the thread to go on.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The flag stays set, so a Pass that comes after Open returns at once.
      open_ = true;
    }
    opened_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before and after sleeping, which covers an early Open as well as a
    // spurious wake-up.
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class GatedThread : public TThread {
 public:
  Gate gate;
  // Starts with the wrong answer, so the test fails if Execute did not set it.
  bool ranOnMainThread = true;

 protected:
  void Execute() override {
    ranOnMainThread = IsMainThread();
    gate.Pass();
    SetReturnValue(31);
  }
};

TEST(TThreadTest, WaitForTimesOutWhileTheThreadRuns) {
  GatedThread thread;
  thread.Start();
  // The gate is still closed, so this wait can end just by its time limit.
  EXPECT_FALSE(thread.WaitFor(10));
  EXPECT_FALSE(thread.Finished());
  thread.gate.Open();
  EXPECT_TRUE(thread.WaitFor());
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(thread.WaitFor(0));  // again, after the end
  EXPECT_EQ(thread.ReturnValue(), 31);
  // A plain bool without a lock: read it after WaitFor has returned true.
  EXPECT_FALSE(thread.ranOnMainThread);
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(thread.FatalException(), nullptr);
}

TEST(TThreadTest, NeverStartedThreadIsNotWaitedFor) {
  GatedThread thread;
  // Returns at once with false; waiting for a thread that was not started would have no end.
  EXPECT_FALSE(thread.WaitFor());
  EXPECT_FALSE(thread.Finished());
}

TEST(TThreadTest, StartsOnlyOnce) {
  GatedThread thread;
  // Opened beforehand, so that Execute cannot hold up the wait below.
  thread.gate.Open();
  thread.Start();
  EXPECT_THROW(thread.Start(), EThread);
  ASSERT_TRUE(thread.WaitFor());
  EXPECT_THROW(thread.Start(), EThread);
}

class LoopUntilTerminated : public TThread {
 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::yield();
  }
};

TEST(TThreadTest, TerminateAsksExecuteToReturn) {
  LoopUntilTerminated thread;
  thread.Start();
  EXPECT_FALSE(thread.Terminated());
  thread.Terminate();
  EXPECT_TRUE(thread.WaitFor());
  EXPECT_TRUE(thread.Terminated());
}

class Throwing : public TThread {
 protected:
  void Execute() override { throw std::runtime_error("send failed"); }
};

TEST(TThreadTest, ExceptionFromExecuteIsKept) {
  Throwing thread;
  thread.Start();
  ASSERT_TRUE(thread.WaitFor());
  // Fatal on purpose: rethrowing a null exception_ptr is undefined behaviour.
  ASSERT_NE(thread.FatalException(), nullptr);
  try {
    std::rethrow_exception(thread.FatalException());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "send failed");
  }
}

class WaitsForItself : public TThread {
 protected:
  // Throws inside the thread even with a zero time limit, so the test finds the error in
  // FatalException.
  void Execute() override { WaitFor(0); }
};

TEST(TThreadTest, WaitingForItselfIsRefused) {
  WaitsForItself thread;
  thread.Start();
  ASSERT_TRUE(thread.WaitFor());
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EThread);
}

TEST(TThreadTest, DestructorJoinsAThreadNobodyWaitedFor) {
  auto thread = std::make_unique<GatedThread>();
  thread->gate.Open();
  thread->Start();
  while (!thread->Finished()) std::this_thread::yield();
  thread.reset();  // an unjoined std::thread would end the process here
}

}  // namespace
}  // namespace sekuvo

// Runs `count` independent jobs on a small pool of threads, one per core (at most one per
// job): each thread takes the next job number until none is left. Returns when all are done.
// A job must not throw. Called from one thread at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sekuvo::office {

// The threads the pool uses for `count` jobs.
unsigned WorkerCount(size_t count);

void RunJobs(size_t count, const std::function<void(size_t)>& job);

// Bytes that jobs may hold in memory at once. A job that would go beyond the limit waits until
// others have given theirs back; a job alone may take more, so that every job can run. Any
// thread.
class TMemoryBudget {
 public:
  explicit TMemoryBudget(uint64_t limit) : limit_(limit) {}
  void Acquire(uint64_t bytes);
  void Release(uint64_t bytes);

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  uint64_t limit_;
  uint64_t used_ = 0;
};

}  // namespace sekuvo::office

// Runs `count` independent jobs on a small pool of threads: each thread takes the next job
// number until none is left. Returns when all are done. A job must not throw. Called from one
// thread at a time.
#pragma once

#include <cstddef>
#include <functional>

namespace sekuvo::office {

// The threads for `count` jobs: `wanted` when it is not 0, else the CPUs this process may use
// (os::UsableProcessorCount); never more than one per job, never none.
unsigned WorkerCount(size_t count, unsigned wanted);

void RunJobs(size_t count, unsigned workers, const std::function<void(size_t)>& job);

}  // namespace sekuvo::office

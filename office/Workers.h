// Runs `count` independent jobs on a small pool of threads, one per core (at most one per
// job): each thread takes the next job number until none is left. Returns when all are done.
// A job must not throw. Called from one thread at a time.
#pragma once

#include <cstddef>
#include <functional>

namespace sekuvo::office {

// The threads the pool uses for `count` jobs.
unsigned WorkerCount(size_t count);

void RunJobs(size_t count, const std::function<void(size_t)>& job);

}  // namespace sekuvo::office

// What the benchmark programs share: running a command to its end with its time and peak
// memory, random input files, the processors to pin a run to. Single-threaded helpers for the
// benchmark's main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sekuvo::bench {

inline constexpr size_t kMiB = size_t{1024} * 1024;

[[noreturn]] void Fail(const std::string& what);

struct Outcome {
  double seconds = 0;
  long peakKiB = 0;
  double cpuSeconds = 0;  // user and system time of the command and its children
  double load = 0;        // the machine's load average when it ended
};

// Runs a command to its end; its wall-clock time and peak resident size. `output`, the file the
// command writes, is removed first, so that no contender pays for freeing a previous run's
// output (on ext4 under load that alone can take a tenth of a second for 100 MiB). Its standard
// output goes to /dev/null. Fails the benchmark when the command does not exit with 0.
Outcome Run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const std::string& output);

// A file of `size` random bytes (libgcrypt's generator), no two MiB alike.
void WriteRandomFile(const std::string& path, size_t size);

// The last `count` processors this process may run on, as taskset's list ("12,13,14").
std::string LastCores(int count);

double MiBps(size_t bytes, double seconds);

// The machine's load average over the last minute, as uptime shows it, to print beside a figure
// taken on a machine others use too.
double LoadAverage();

}  // namespace sekuvo::bench

/*
 * Runs a command as a child process and measures it, and supplies the random input, processor list
 * and load figure that go with such a run. Run waits for its one child, then builds the Outcome
 * from the clock, the child's resource usage and a fresh load reading. A failed command or write
 * ends the whole benchmark through Fail, so callers get no error to test.
 */
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <gcrypt.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sekuvo::bench {

void Fail(const std::string& what) {
  std::fprintf(stderr, "benchmark: %s\n", what.c_str());
  std::exit(1);
}

Outcome Run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const std::string& output) {
  std::filesystem::remove(output);
  // The argument arrays point into these copies, which must stay unchanged until the child is
  // started.
  std::vector<std::string> args = command, env = environment;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  // What the command reports on its standard output is not the benchmark's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) Fail("cannot start " + command[0]);
  int status = 0;
  rusage usage{};
  // The usage also covers descendants the child waited for, but its peak is that of the largest
  // single process, not their sum. Death by a signal counts as failure.
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(command[0] + " failed");
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return {took.count(), usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime),
          LoadAverage()};
}

void WriteRandomFile(const std::string& path, size_t size) {
  std::vector<uint8_t> block(kMiB);
  gcry_randomize(block.data(), block.size(), GCRY_STRONG_RANDOM);
  std::ofstream file(path, std::ios::binary);
  // One random block serves all writes, the last one cut to fit: 2.5 MiB goes out as 1, 1 and 0.5.
  for (size_t at = 0; at < size; at += block.size()) {
    block[0] = static_cast<uint8_t>(at >> 20);
    file.write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(std::min(block.size(), size - at)));
  }
  if (!file) Fail("cannot write " + path);
}

std::string LastCores(int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::string list;
  // Walks down from the highest number and prepends, so the list ascends: with 0 to 7 allowed, a
  // count of 2 gives "7", then "6,7".
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && count > 0; --cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list = std::to_string(cpu) + (list.empty() ? "" : "," + list);
    --count;
  }
  return list.empty() ? "0" : list;
}

double MiBps(size_t bytes, double seconds) { return static_cast<double>(bytes) / kMiB / seconds; }

double LoadAverage() {
  // Stays 0 when the file cannot be read.
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace sekuvo::bench

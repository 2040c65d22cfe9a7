// Identifiers and times of the running process and thread, and sleeping.
//
// Start times come from /proc (clock ticks after boot) turned into wall-clock FILETIMEs;
// when /proc cannot be read the process's start is the moment this library was loaded.
// Kernel and user times come from getrusage; the usable processors from the affinity set and
// the control group's CPU quota.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "os/Errors.h"
#include "os/System.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

// The processors a cpu.max line ("quota period", or "max period") allows; 0 for no limit.
unsigned QuotaCpus(const std::string& path) {
  std::ifstream file(path);
  std::string quota;
  uint64_t period = 0;
  if (!(file >> quota >> period) || quota == "max" || period == 0) return 0;
  const uint64_t microseconds = std::strtoull(quota.c_str(), nullptr, 10);
  return static_cast<unsigned>(std::max<uint64_t>(1, (microseconds + period - 1) / period));
}

// The least quota of the process's control group and its parents; 0 when there is none.
unsigned ControlGroupCpus() {
  std::ifstream self("/proc/self/cgroup");
  std::string line, group;
  while (std::getline(self, line)) {
    if (line.starts_with("0::")) group = line.substr(3);
  }
  if (group.empty()) return 0;
  unsigned least = 0;
  for (std::filesystem::path dir = group;; dir = dir.parent_path()) {
    const unsigned cpus = QuotaCpus("/sys/fs/cgroup" + dir.string() + "/cpu.max");
    if (cpus != 0 && (least == 0 || cpus < least)) least = cpus;
    if (dir.empty() || dir == dir.parent_path()) break;
  }
  return least;
}

const FileTime processLoadTime = GetSystemTimeAsFileTime();

FileTime DurationFromTimeval(const timeval& value) {
  return static_cast<FileTime>(value.tv_sec) * posix::kFileTimeTicksPerSecond +
         static_cast<FileTime>(value.tv_usec) * 10;
}

// Field 22 (start time in clock ticks after boot) of a /proc stat file. The command name in
// field 2 may hold blanks and parentheses, so fields are counted from its last ')'.
bool ReadStartTicks(const std::string& statPath, uint64_t& ticks) {
  std::ifstream file(statPath);
  std::string line;
  if (!std::getline(file, line)) return false;
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  for (int number = 3; number < 22; ++number) {
    if (!(fields >> field)) return false;
  }
  return static_cast<bool>(fields >> ticks);
}

// The wall-clock FILETIME of a start time given in ticks after boot.
bool StartTimeFromProc(const std::string& statPath, FileTime& start) {
  uint64_t ticks = 0;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0 || !ReadStartTicks(statPath, ticks)) return false;
  struct timespec sinceBoot {};
  if (clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return false;
  const FileTime now = GetSystemTimeAsFileTime();
  const FileTime uptime = static_cast<FileTime>(sinceBoot.tv_sec) * posix::kFileTimeTicksPerSecond +
                          static_cast<FileTime>(sinceBoot.tv_nsec / 100);
  const FileTime startAfterBoot = ticks * static_cast<FileTime>(posix::kFileTimeTicksPerSecond) /
                                  static_cast<FileTime>(ticksPerSecond);
  if (startAfterBoot > uptime || uptime - startAfterBoot > now) return false;
  start = now - (uptime - startAfterBoot);
  return true;
}

bool FillUsage(int who, ExecutionTimes& times) {
  rusage usage{};
  if (getrusage(who, &usage) != 0) return posix::FailFromErrno();
  times.exit = 0;
  times.kernel = DurationFromTimeval(usage.ru_stime);
  times.user = DurationFromTimeval(usage.ru_utime);
  return true;
}

}  // namespace

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

unsigned UsableProcessorCount() {
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cpus = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  const unsigned quota = ControlGroupCpus();
  return quota != 0 ? std::min(cpus, quota) : cpus;
}

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

bool GetThreadTimes(ExecutionTimes& times) {
  const std::string statPath = "/proc/self/task/" + std::to_string(gettid()) + "/stat";
  if (!StartTimeFromProc(statPath, times.creation)) times.creation = processLoadTime;
  return FillUsage(RUSAGE_THREAD, times);
}

bool GetProcessTimes(ExecutionTimes& times) {
  if (!StartTimeFromProc("/proc/self/stat", times.creation)) times.creation = processLoadTime;
  return FillUsage(RUSAGE_SELF, times);
}

void Sleep(uint32_t milliseconds) {
  struct timespec remaining {};
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

namespace {

std::atomic<bool> stopRequested{false};
// Written by the signal handler, read by the thread that calls the run's handler.
int stopPipe[2] = {-1, -1};

// Runs in the signal's context: only an atomic store and a write.
void NoteStopRequest(int) {
  const int savedErrno = errno;
  stopRequested.store(true);
  const char byte = 1;
  if (write(stopPipe[1], &byte, 1) < 0) {
    // The pipe is full: an earlier request is still waiting to be read, which is enough.
  }
  errno = savedErrno;
}

}  // namespace

void CatchStopRequests(std::function<void()> onStop) {
  if (pipe2(stopPipe, O_CLOEXEC) != 0) return;
  fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
  std::thread([handler = std::move(onStop)] {
    char byte = 0;
    while (read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    handler();
  }).detach();
  struct sigaction action {};
  action.sa_handler = NoteStopRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A program started later gets the default handling back when it is executed.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool StopRequested() { return stopRequested.load(); }

}  // namespace sekuvo::os

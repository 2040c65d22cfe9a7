/*
 * Starts programs without a shell, in two ways that both resolve the name with FindProgram first.
 * RunForOutput spawns a helper, collects its output through a pipe and reaps it. StartDetached
 * forks a watcher, which forks the program: the watcher sends one StartOutcome back through a
 * report pipe and exits, so the caller has just the watcher to reap. Paths and argument vectors
 * are built before the fork, since a child forked from a process with several threads may make
 * only async-signal-safe calls until execve.
 */
#include "providers/desktop/Launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace sekuvo::desktop {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The pointers refer to the strings in args, which must outlive the result and stay unchanged. The
// closing null is what execve and posix_spawn take as the end.
std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void WaitForChild(pid_t child, int& status) {
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The program's own process: a fresh session, /dev/null for the standard streams, every other
// descriptor closed when the program starts. Only async-signal-safe calls from here on.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, int errorPipe) {
  // A new session detaches the program from the caller's terminal and process group, so a Ctrl+C
  // there does not reach it.
  setsid();
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  // Marks descriptors from 3 up close-on-exec rather than closing them, because errorPipe must
  // stay open to report a failed execve.
  syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
  execve(path, argv, environ);
  const int error = errno;
  WriteAll(errorPipe, &error, sizeof error);
  // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
  // and flush a second time.
  _exit(127);
}

// The watching child: starts the program, waits for it at most `watchMs` milliseconds and
// reports. Only async-signal-safe calls.
[[noreturn]] void WatchProgram(const char* path, char* const* argv, int watchMs, int reportPipe) {
  int errorPipe[2];
  // What the watching child reports to the caller: the outcome.
  int report = static_cast<int>(StartOutcome::kCannotStart);
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    WriteAll(reportPipe, &report, sizeof report);
    _exit(0);
  }
  const pid_t program = fork();
  if (program == 0) ExecProgram(path, argv, errorPipe[1]);
  // With this copy closed, the write end is left to the program's process. A successful execve
  // closes it and read gives 0; a failed one sends errno and read gives more than 0.
  close(errorPipe[1]);
  int error = 0;
  ssize_t got = -1;
  while ((got = read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (program < 0 || got > 0) {
    WriteAll(reportPipe, &report, sizeof report);
    _exit(0);
  }
  const int64_t end = MonotonicMs() + watchMs;
  report = static_cast<int>(StartOutcome::kStillRunning);
  for (;;) {
    int status = 0;
    // The exit check precedes the time check, so a program that ended during the last sleep is
    // still seen, and even a watchMs of 0 looks once. With 2000 ms and 20 ms slices there are
    // about 100 looks.
    if (waitpid(program, &status, WNOHANG) == program) {
      const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      report = static_cast<int>(clean ? StartOutcome::kHandedOver : StartOutcome::kFailed);
      break;
    }
    if (MonotonicMs() >= end) break;
    const timespec slice{0, 20L * 1000 * 1000};
    nanosleep(&slice, nullptr);
  }
  // When the watcher exits, a program still running is orphaned and adopted by the system's
  // reaper, so the caller has no zombie to collect.
  WriteAll(reportPipe, &report, sizeof report);
  _exit(0);
}

}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // An empty element means the current directory, and <= lets a trailing ':' count as one: "/bin:"
  // gives "/bin", then start 5 equals the size and gives ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

bool RunForOutput(const std::vector<std::string>& args, std::string& output, int timeoutMs) {
  output.clear();
  const std::string path = FindProgram(args.at(0));
  if (path.empty()) return false;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The caller's standard error is its own (a headless run shows its messages there).
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = ArgvOf(args);
  pid_t child = 0;
  const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or read would not see the end of the output after the child
  // exits.
  close(out[1]);
  if (error != 0) {
    close(out[0]);
    return false;
  }
  const int64_t end = MonotonicMs() + timeoutMs;
  bool timedOut = false;
  for (;;) {
    const int64_t left = end - MonotonicMs();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  WaitForChild(child, status);
  // output may hold partial text when the result is false.
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StartOutcome StartDetached(const std::vector<std::string>& args, int watchMs) {
  const std::string path = FindProgram(args.at(0));
  if (path.empty()) return StartOutcome::kCannotStart;
  std::vector<char*> argv = ArgvOf(args);
  int reportPipe[2];
  if (pipe2(reportPipe, O_CLOEXEC) != 0) return StartOutcome::kCannotStart;
  const pid_t watcher = fork();
  if (watcher == 0) {
    close(reportPipe[0]);
    WatchProgram(path.c_str(), argv.data(), watchMs, reportPipe[1]);
  }
  close(reportPipe[1]);
  int report = static_cast<int>(StartOutcome::kCannotStart);
  if (watcher > 0) {
    size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&report);
    while (got < sizeof report) {
      const ssize_t n = read(reportPipe[0], bytes + got, sizeof report - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A short report means the watcher died before it finished writing, so its bytes are not a
    // usable outcome.
    if (got < sizeof report) report = static_cast<int>(StartOutcome::kCannotStart);
    int status = 0;
    WaitForChild(watcher, status);
  }
  close(reportPipe[0]);
  return static_cast<StartOutcome>(report);
}

}  // namespace sekuvo::desktop

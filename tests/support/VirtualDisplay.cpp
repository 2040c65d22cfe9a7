/*
 * Starts an Xvfb server and waits for it to report its display number over a pipe; on failure the
 * name simply stays empty.
 */
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace sekuvo::test {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr auto kReportWait = std::chrono::seconds(20);

// The first line read from `fd` within the report wait; empty when none came.
std::string ReportedLine(int fd) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + kReportWait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    // End of file means that the server went away without finishing its line, so the wait ends
    // early.
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& options) {
  if (access(kXvfb, X_OK) != 0) return;
  int report[2];
  if (pipe(report) != 0) return;
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {kXvfb, "-displayfd", std::to_string(report[1]), "-nolisten",
                                   "tcp"};
  args.insert(args.end(), options.begin(), options.end());
  server_ = std::make_unique<ChildProcess>(args);
  // While this process held the write end, the pipe would never report end of file, and a server
  // that dies would cost the full 20 seconds.
  close(report[1]);
  const std::string number = server_->Started() ? ReportedLine(report[0]) : std::string();
  close(report[0]);
  if (!number.empty()) name_ = ":" + number;
}

}  // namespace sekuvo::test

#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace sekuvo::test {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kAttempts = 3;
// A loaded machine may take a while to start a server; a healthy one reports in milliseconds.
constexpr auto kReportWait = std::chrono::seconds(20);
constexpr size_t kLogTail = 2000;

// The first line the server writes to `fd` within the report wait. Empty when none came: the
// server ended (the pipe's end was closed without a line) or the wait ran out.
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

// A connection to `display` that has made a round trip, or null.
xcb_connection_t* Connect(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) == 0) {
    if (void* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
      std::free(reply);
      return connection;
    }
  }
  xcb_disconnect(connection);
  return nullptr;
}

}  // namespace

std::string FileIdentity(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_ino) + "@" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec);
}

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& options) {
  if (access(kXvfb, X_OK) != 0) {
    failures_ = std::string(kXvfb) + " is not installed\n";
    return;
  }
  while (name_.empty() && attempts_ < kAttempts) {
    const std::string failure = Attempt(options, ++attempts_);
    if (failure.empty()) return;
    failures_ += "attempt " + std::to_string(attempts_) + ": " + failure + "\n" + LogOf(attempts_);
    server_.reset();
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
  server_.reset();
  if (!socket_.empty() && !socketIdentity_.empty() && FileIdentity(socket_) == socketIdentity_) {
    unlink(socket_.c_str());
  }
}

std::string VirtualDisplay::Attempt(const std::vector<std::string>& options, int attempt) {
  int report[2];
  if (pipe(report) != 0) return "no pipe for the display number";
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {kXvfb,       "-displayfd", std::to_string(report[1]),
                                   "-nolisten", "tcp",        "-noreset"};
  args.insert(args.end(), options.begin(), options.end());
  server_ =
      std::make_unique<ChildProcess>(args, logs_.At("xvfb-" + std::to_string(attempt) + ".log"));
  close(report[1]);
  const std::string number = server_->Started() ? ReportedLine(report[0]) : std::string();
  close(report[0]);
  if (!server_->Started()) return "Xvfb could not be started";
  if (number.empty()) {
    // The pipe closes as the server ends; a moment later it can say how it ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (server_->Running() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "Xvfb reported no display number (" + server_->ExitText() + ")";
  }
  const std::string name = ":" + number;
  connection_ = Connect(name);
  if (connection_ == nullptr) {
    return "Xvfb reported display " + name + ", but no connection to it succeeded (Xvfb " +
           server_->ExitText() + ")";
  }
  name_ = name;
  socket_ = "/tmp/.X11-unix/X" + number;
  socketIdentity_ = FileIdentity(socket_);
  return {};
}

bool VirtualDisplay::Answers() const {
  if (connection_ == nullptr || !server_->Running()) return false;
  void* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  std::free(reply);
  return reply != nullptr;
}

std::string VirtualDisplay::Report() const {
  if (name_.empty()) return "no X server could be started:\n" + failures_;
  std::string report = "X server on " + name_ + ": ";
  report += Answers() ? "still answers" : "no longer answers (Xvfb " + server_->ExitText() + ")";
  return failures_ + report + "\n" + LogOf(attempts_);
}

std::string VirtualDisplay::LogOf(int attempt) const {
  std::string log = logs_.ReadFile("xvfb-" + std::to_string(attempt) + ".log");
  // The end tells why a server stopped; a usage text before it can be long.
  if (log.size() > kLogTail) log = "..." + log.substr(log.size() - kLogTail);
  return "--- Xvfb's log (attempt " + std::to_string(attempt) + ")\n" + log +
         (log.empty() || log.back() == '\n' ? "" : "\n") + "---\n";
}

}  // namespace sekuvo::test

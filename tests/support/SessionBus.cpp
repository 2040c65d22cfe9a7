#include "tests/support/SessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr auto kStartWait = std::chrono::seconds(20);

// Whether the daemon printed a line to `fd` within the start wait.
bool PrintedLine(int fd) {
  const auto end = std::chrono::steady_clock::now() + kStartWait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
  }
  return false;
}

bool Connects(const std::string& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

SessionBus::SessionBus(const std::string& socket) : socket_(socket) {
  int printed[2];
  if (pipe(printed) != 0) return;
  fcntl(printed[0], F_SETFD, FD_CLOEXEC);
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kDaemon, "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + socket,
                               "--print-address=" + std::to_string(printed[1])},
      socket + ".log");
  close(printed[1]);
  const bool listening = daemon_->Started() && PrintedLine(printed[0]);
  close(printed[0]);
  if (listening && Connects(socket)) address_ = "unix:path=" + socket;
}

std::string SessionBus::Report() const {
  std::string report = "session bus on " + socket_ + ": dbus-daemon ";
  report += daemon_ ? daemon_->ExitText() : "not started";
  if (!address_.empty()) report += ", listening";
  return report + "\n--- its log\n" + ReadFileContents(socket_ + ".log") + "---\n";
}

}  // namespace sekuvo::test

/*
 * Runs a private dbus-daemon inside a test's home directory and lets programs reach it through
 * environment variables. The constructor writes the configuration, starts the daemon and waits for
 * the line it prints once it has an address. A trial connection then confirms the socket, and only
 * after that is the address stored. An empty address therefore marks a bus that did not come up,
 * and the report adds the daemon's state and log.
 */
#include "tests/support/SessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tests/support/TestHome.h"

namespace sekuvo::test {
namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr auto kStartWait = std::chrono::seconds(20);

// Whether the daemon printed a line to `fd` within the start wait.
bool PrintedLine(int fd) {
  const auto end = std::chrono::steady_clock::now() + kStartWait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    // Slices of 100 ms let the loop check its deadline; a time-out or an interrupted poll just
    // tries again.
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    // End of file means the daemon closed its end without finishing a line, so the wait stops
    // early.
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
  }
  return false;
}

bool Connects(const std::string& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108
  // are refused.
  if (socket.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// A session bus on `socket` that starts no service on demand (it names no service folder), for
// the user alone, with the session bus's generous time for a connection's authentication.
std::string Configuration(const std::string& socket) {
  return "<busconfig>\n"
         "  <type>session</type>\n"
         "  <keep_umask/>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "  <limit name=\"auth_timeout\">240000</limit>\n"
         "</busconfig>\n";
}

}  // namespace

Variables SessionVariables(const std::string& home) {
  Variables session;
  for (const auto& [name, value] : TestHomeVariables(home)) {
    if (name == "HOME" || name.rfind("XDG_", 0) == 0) session.emplace_back(name, value);
  }
  session.emplace_back("XDG_RUNTIME_DIR", home + "/run");
  return session;
}

SessionBus::SessionBus(const std::string& home) : home_(home) {
  const std::string socket = home + "/bus";
  mkdir((home + "/run").c_str(), 0700);
  WriteFileContents(home + "/bus.conf", Configuration(socket));
  int printed[2];
  if (pipe(printed) != 0) return;
  // Only the reading end is closed on exec; the daemon must inherit the writing end, whose number
  // --print-address names.
  fcntl(printed[0], F_SETFD, FD_CLOEXEC);
  // With --nofork the daemon stays the process ChildProcess started, so its exit text and its
  // ending apply to the bus itself.
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kDaemon, "--config-file=" + home + "/bus.conf", "--nofork",
                               "--nopidfile", "--print-address=" + std::to_string(printed[1])},
      home + "/bus.log", SessionVariables(home));
  // Closed before the wait: while this copy stayed open, a daemon that died would give no end of
  // file, and the wait would last its full 20 seconds.
  close(printed[1]);
  const bool listening = daemon_->Started() && PrintedLine(printed[0]);
  close(printed[0]);
  if (listening && Connects(socket)) address_ = "unix:path=" + socket;
}

Variables SessionBus::Session() const {
  Variables session = SessionVariables(home_);
  session.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
  return session;
}

std::string SessionBus::Report() const {
  std::string report = "session bus on " + home_ + "/bus: dbus-daemon ";
  report += daemon_ ? daemon_->ExitText() : "not started";
  if (!address_.empty()) report += ", listening";
  return report + "\n--- its log\n" + ReadFileContents(home_ + "/bus.log") + "---\n";
}

}  // namespace sekuvo::test

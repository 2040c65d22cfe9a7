// A D-Bus session bus of a test's own, for programs that look for services on the session bus
// (portals, mail programs), in a private session: a folder of the test's own stands in for the
// user's home, its XDG folders and the runtime directory (SessionVariables), and the daemon
// runs with them, so that nothing the bus starts touches the real user's files or mounts.
// The daemon reads a configuration of its own that names no service folder: it starts no
// service on demand, so a program asking for a portal the test did not start (Thunderbird asks
// for several) gets "service unknown" instead of a portal the machine's service files would
// start with the bus's environment. A test starts every program it wants on the bus itself.
//
// The bus counts as there once the daemon has printed its address, which it does when it
// listens, and a connection to its socket has succeeded: its socket file appears before it
// listens, and a program that connects then fails (the permission store ends with exit
// status 1 and, without debug messages, says nothing). The daemon is ended with the object;
// what it wrote to standard error is kept beside the socket (<home>/bus.log) for Report. Made
// and used from the test's thread.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace sekuvo::test {

// The variables of a private session in `home`: HOME, the XDG folders as TestHome sets them,
// and XDG_RUNTIME_DIR <home>/run.
Variables SessionVariables(const std::string& home);

class SessionBus {
 public:
  // `home`: the session's folder, the test's own and removed by it; the bus's socket is
  // <home>/bus (a socket's path may have at most 107 bytes). Makes the runtime directory (only
  // its owner may enter it, as the portals expect).
  explicit SessionBus(const std::string& home);

  // "unix:path=<home>/bus", the value of DBUS_SESSION_BUS_ADDRESS; empty when the bus could
  // not be started.
  const std::string& Address() const { return address_; }
  // SessionVariables with DBUS_SESSION_BUS_ADDRESS: the environment of a program on the bus.
  Variables Session() const;

  // For a failing test's message: whether the daemon runs, and its log.
  std::string Report() const;

 private:
  std::string home_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace sekuvo::test

// A D-Bus session bus of a test's own (dbus-daemon --session) on a socket the test names, for
// programs that look for services on the session bus (portals, mail programs). The bus counts
// as there once the daemon has printed its address, which it does when it listens, and a
// connection to its socket has succeeded. The daemon and everything it started for the bus
// (activated services share its process group) are ended with the object; what the daemon
// wrote to standard error is kept beside the socket (<socket>.log) for Report. Made and used
// from the test's thread.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace sekuvo::test {

class SessionBus {
 public:
  // `socket`: the path of the bus's socket, in a directory of the test's own.
  explicit SessionBus(const std::string& socket);

  // "unix:path=<socket>", the value of DBUS_SESSION_BUS_ADDRESS; empty when the bus could not
  // be started.
  const std::string& Address() const { return address_; }

  // For a failing test's message: whether the daemon runs, and its log.
  std::string Report() const;

 private:
  std::string socket_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace sekuvo::test

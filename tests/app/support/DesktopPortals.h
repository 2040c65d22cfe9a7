// The desktop's real portals for a test, on the session bus of the test's environment
// ($DBUS_SESSION_BUS_ADDRESS, a private bus the test started): the permission store, the
// Documents portal (on FUSE, mounted below $XDG_RUNTIME_DIR/doc), and where asked the Email
// portal (xdg-desktop-portal) with its GTK back end (on $DISPLAY). Each is started directly,
// in this order, once the one before has taken its bus name; all are ended with the object, the
// Documents portal by SIGTERM, on which it unmounts its file system. For the test's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::test {

class DesktopPortals {
 public:
  enum Set { kDocuments, kDocumentsAndEmail };

  // Why the portals of `set` cannot run on this machine; empty when they can.
  static std::string Missing(Set set);

  explicit DesktopPortals(Set set);
  // Every portal has taken its bus name; else the one that did not, how it stands and what it
  // wrote to standard error, in `failed`.
  bool Ready(std::string* failed = nullptr) const;

 private:
  ScratchDir logDir_;  // each portal's standard error; outlives the processes that write it
  std::vector<std::unique_ptr<ChildProcess>> processes_;
  std::string failed_;
};

// Waits up to `seconds` for `name` to be owned on the session bus.
bool BusNameAppears(const std::string& name, int seconds);

}  // namespace sekuvo::test

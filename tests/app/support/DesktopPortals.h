// The desktop's real portals for a test, on a session bus the test started (SessionBus) and in
// its private session: the permission store, the Documents portal (on FUSE, mounted below the
// session's runtime directory, <home>/run/doc), and where asked the Email portal
// (xdg-desktop-portal) with its GTK back end (on $DISPLAY). Each is started directly with the
// test's environment and the bus's session set over it, in this order, once the one before has
// taken its bus name; all are ended with the object, the Documents portal by SIGTERM, on which
// it unmounts its file system. They print their debug messages: without them the permission
// store says nothing when it ends for want of a bus. For the test's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SessionBus.h"

namespace sekuvo::test {

class DesktopPortals {
 public:
  enum Set { kDocuments, kDocumentsAndEmail };

  // Why the portals of `set` cannot run on this machine; empty when they can.
  static std::string Missing(Set set);

  // `bus` outlives the object.
  DesktopPortals(const SessionBus& bus, Set set);
  // Every portal has taken its bus name; else the one that did not, how it stands and what it
  // wrote to standard error, and how the bus stands, in `failed`.
  bool Ready(std::string* failed = nullptr) const;

 private:
  ScratchDir logDir_;  // each portal's standard error; outlives the processes that write it
  std::vector<std::unique_ptr<ChildProcess>> processes_;
  std::string failed_;
};

// Waits up to `seconds` for `name` to be owned on the bus at `address`, while `owner` runs.
bool BusNameAppears(const std::string& address, const std::string& name, const ChildProcess& owner,
                    int seconds);

}  // namespace sekuvo::test

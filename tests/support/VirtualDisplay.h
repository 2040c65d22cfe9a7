// An X server of a test's own (Xvfb). The server picks a free display number itself and writes
// it to a pipe once it listens (-displayfd), so that two servers never race for one number;
// the display counts as there only once a connection to it has made a round trip, and that
// connection is held for the server's life. A server that dies before that, or reports a
// number nobody can connect to, is replaced by a new one, a few times. The server never resets
// (-noreset): by default an X server resets when its last client leaves, and drops every
// client still connecting at that moment, which a test that connects and disconnects while a
// program starts on the display would see as "Can't open display".
//
// What each server wrote to standard error is kept, so that a test can show why its display
// failed (Report). The server is ended with the object and leaves no socket behind. Made and
// used from the test's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDir.h"

struct xcb_connection_t;

namespace sekuvo::test {

class VirtualDisplay {
 public:
  // `options`: further Xvfb options, such as "-screen", "0", "1280x1024x24".
  explicit VirtualDisplay(const std::vector<std::string>& options = {});
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The display name (":N") of a server that answered; empty when Xvfb is missing or no server
  // could be started.
  const std::string& Name() const { return name_; }

  // Whether the server still runs and answers on the connection held since it started.
  bool Answers() const;

  // For a failing test's message: why no display is there, with every attempt's server log;
  // or whether the display's server still answers, with its log.
  std::string Report() const;

 private:
  // Starts one server and waits for it; an empty text when it answers, else why not.
  std::string Attempt(const std::vector<std::string>& options, int attempt);
  std::string LogOf(int attempt) const;

  ScratchDir logs_;
  std::unique_ptr<ChildProcess> server_;
  xcb_connection_t* connection_ = nullptr;
  std::string name_;
  // The server's socket in /tmp/.X11-unix, and what tells it from a later one at that path (its
  // inode and when it was made), removed at the end only if a server killed hard left that very
  // socket behind.
  std::string socket_;
  std::string socketIdentity_;
  int attempts_ = 0;
  std::string failures_;
};

// What tells a file from one made later at the same path, where an inode number may be used
// again: its inode and the time it was made; empty when there is no file. A display's socket is
// known by it.
std::string FileIdentity(const std::string& path);

}  // namespace sekuvo::test

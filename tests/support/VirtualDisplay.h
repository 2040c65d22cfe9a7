// An X server of a test's own (Xvfb). The server picks a free display number itself and writes
// it to a pipe once it accepts connections (-displayfd), so that two tests never race for one
// number and no client connects before the server listens. Ended with the object. The server
// belongs to the test that starts it; the test's thread starts and ends it, and any thread may
// connect to its display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace sekuvo::test {

class VirtualDisplay {
 public:
  // `options`: further Xvfb options, such as "-screen", "0", "1280x1024x24".
  explicit VirtualDisplay(const std::vector<std::string>& options = {});

  // The display name (":N"); empty when Xvfb is missing or did not report within 20 seconds.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

}  // namespace sekuvo::test

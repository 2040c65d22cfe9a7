// The operating system's random source (getrandom).
#include <sys/random.h>

#include <cerrno>

#include "os/Errors.h"
#include "os/System.h"

namespace sekuvo::os {

bool GetSystemRandomBytes(std::span<uint8_t> buffer) {
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for, so each round asks for the rest behind what
  // is already filled; an empty buffer succeeds without a call.
  while (filled < buffer.size()) {
    const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace sekuvo::os

// The system's random source on Windows (BCryptGenRandom with the system-preferred generator)
// and random GUIDs made from it.
#include "os/windows/Win32.h"
// <bcrypt.h> needs the types of <windows.h>.
#include <bcrypt.h>

#include <cstdint>

#include "os/Errors.h"
#include "os/System.h"

namespace sekuvo::os {

bool GetSystemRandomBytes(std::span<uint8_t> buffer) {
  // One call takes at most a ULONG of bytes.
  constexpr size_t kMaxPiece = 0x10000000;
  for (size_t filled = 0; filled < buffer.size();) {
    const size_t piece = buffer.size() - filled < kMaxPiece ? buffer.size() - filled : kMaxPiece;
    const NTSTATUS status =
        BCryptGenRandom(nullptr, buffer.data() + filled, static_cast<ULONG>(piece),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      SetLastError(kErrorInvalidFunction);
      return false;
    }
    filled += piece;
  }
  return true;
}

}  // namespace sekuvo::os

/*
 * Runs libgcrypt's start-up sequence under a once flag, so a thread that arrives while it is
 * running waits for it to finish.
 */
#include "securedoc/CryptLib.h"

#include <gcrypt.h>

#include <mutex>

#include "rtl/Exception.h"

namespace sekuvo {

void UseCryptoLibrary() {
  static std::once_flag once;
  // A throw leaves the flag unset, so the next call tries again.
  std::call_once(once, [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0) return;
    if (gcry_check_version(kRequiredCryptoLibraryVersion) == nullptr) {
      throw Exception(std::string("Crypto library: version ") + gcry_check_version(nullptr) +
                      " is older than " + kRequiredCryptoLibraryVersion);
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

std::string CryptoLibraryError(unsigned int code) { return gcry_strerror(code); }

}  // namespace sekuvo

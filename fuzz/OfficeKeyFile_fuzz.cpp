// Reads arbitrary bytes as the office's private key file. EKeyFile and EOfficeKey (numbers that
// make no RSA key) are the expected failures; anything else escaping or a crash is a fault. An
// encrypted file ends where its passphrase is asked for: the key derivation after it may take
// seconds by design, and what follows it is reached only with the right passphrase.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "office/KeyFile.h"

namespace {
struct TPassphraseAsked {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    sekuvo::office::ReadPrivateKeyPem({reinterpret_cast<const char*>(data), size},
                                      []() -> sekuvo::TSecureBytes { throw TPassphraseAsked(); });
  } catch (const TPassphraseAsked&) {
  } catch (const sekuvo::office::EKeyFile&) {
  } catch (const sekuvo::office::EOfficeKey&) {
  }
  return 0;
}

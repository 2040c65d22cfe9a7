// Reads arbitrary bytes as a secured questionnaire file. ESecuredMessage is the one expected
// failure; anything else escaping, a crash, or a message that breaks its own layout rules is a
// fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "office/SecMsgRd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const sekuvo::office::TReadMessage read =
        sekuvo::office::ReadSecuredMessage({reinterpret_cast<const char*>(data), size});
    const sekuvo::office::TSecuredMessage& message = read.message;
    if (message.keyId.size() != 40 || message.hash.size() != 40 || read.cipherText.size() < 16 ||
        read.cipherText.size() % 8 != 0 || read.cipherText.size() != message.cipherTextBytes) {
      std::abort();
    }
    for (const auto& field : message.fields) sekuvo::office::DecodeReferences(field.second);
  } catch (const sekuvo::office::ESecuredMessage&) {
  }
  return 0;
}

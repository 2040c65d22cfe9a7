// Reads arbitrary bytes as a secured questionnaire file arriving in pieces: the first byte sets
// the piece length, so that every layer meets its input cut at every place. ESecuredMessage is
// the one expected failure; anything else escaping, a crash, or a reader that hands on
// ciphertext before the envelope, or reports another amount than it handed on, is a fault.
// Meant for inputs of a few MB (-max_len=4194304): the reader's memory must stay flat.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "office/SecMsgRd.h"

namespace {

class TChecks final : public sekuvo::office::TSecuredMessageHandler {
 public:
  void Envelope(const sekuvo::office::TSecuredMessage& message) override {
    if (enveloped_ || message.keyId.size() != 40) std::abort();
    enveloped_ = true;
  }
  void CipherText(const uint8_t* /*data*/, size_t size) override {
    if (!enveloped_) std::abort();
    handedOn_ += size;
  }
  void End(const sekuvo::office::TSecuredMessage& message) override {
    if (!enveloped_ || message.cipherTextBytes != handedOn_ || handedOn_ < 16 ||
        handedOn_ % 8 != 0 || message.hash.size() != 40) {
      std::abort();
    }
  }

 private:
  bool enveloped_ = false;
  uint64_t handedOn_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = size_t{data[0]} * 61 + 1;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TChecks checks;
  sekuvo::office::TSecuredMessageReader reader(checks);
  try {
    for (; !text.empty(); text.remove_prefix(std::min(piece, text.size()))) {
      reader.Feed(text.substr(0, piece));
    }
    reader.Finish();
  } catch (const sekuvo::office::ESecuredMessage&) {
  }
  return 0;
}

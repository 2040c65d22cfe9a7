#include "securedoc/SHA1Strm.h"

#include <openssl/evp.h>

#include "securedoc/Hex2Bin.h"

namespace sekuvo {

void TSHA1DigestOutput::ContextFree::operator()(EVP_MD_CTX* context) const noexcept {
  EVP_MD_CTX_free(context);
}

TSHA1DigestOutput::TSHA1DigestOutput(TStream* target)
    : TOutputBuffer(kCapacity, target != nullptr ? *target : ownedSink_),
      context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha1(), nullptr) != 1) {
    throw Exception("SHA1: digest not available");
  }
}

TSHA1DigestOutput::~TSHA1DigestOutput() { FinishOnDestroy(); }

// Hashes only what the target accepted: bytes it refused stay buffered and come again in the
// next pass, and must not be hashed twice.
int32_t TSHA1DigestOutput::ProcessData(uint8_t* data, int32_t count) {
  const int32_t accepted = TOutputBuffer::ProcessData(data, count);
  if (!finished_ && accepted > 0 &&
      EVP_DigestUpdate(context_.get(), data, static_cast<size_t>(accepted)) != 1) {
    throw Exception("SHA1: digest update failed");
  }
  return accepted;
}

int32_t TSHA1DigestOutput::ProcessTrailer(uint8_t*, int32_t) {
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_.get(), digest_.data(), &length) != 1 ||
      length != digest_.size()) {
    throw Exception("SHA1: digest final failed");
  }
  finished_ = true;
  return 0;
}

std::string TSHA1DigestOutput::DigestText() const {
  std::string text;
  if (finished_) BinToHex(digest_.data(), static_cast<int32_t>(digest_.size()), false, text);
  return text;
}

}  // namespace sekuvo

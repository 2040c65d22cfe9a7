/*
 * Runs bytes through a libgcrypt SHA-1 context on their way to the target. ProcessData feeds the
 * context, and ProcessTrailer stores the result in digest_ and sets finished_, which stops further
 * hashing and lets DigestText return text.
 */
#include "securedoc/SHA1Strm.h"

#include <gcrypt.h>

#include <cstring>

#include "securedoc/CryptLib.h"
#include "securedoc/Hex2Bin.h"

namespace sekuvo {
namespace {

gcry_md_hd_t OpenSha1() {
  // Must come first, since libgcrypt needs to be initialised before a digest is opened.
  UseCryptoLibrary();
  gcry_md_hd_t context = nullptr;
  const gcry_error_t error = gcry_md_open(&context, GCRY_MD_SHA1, 0);
  if (error != 0) throw Exception("SHA1: digest not available: " + CryptoLibraryError(error));
  return context;
}

}  // namespace

void TSHA1DigestOutput::ContextFree::operator()(gcry_md_handle* context) const noexcept {
  gcry_md_close(context);
}

TSHA1DigestOutput::TSHA1DigestOutput(TStream* target)
    : TOutputBuffer(kCapacity, target != nullptr ? *target : ownedSink_), context_(OpenSha1()) {}

// The last pass and the trailer use context_, which is gone by the time the base destructor runs.
TSHA1DigestOutput::~TSHA1DigestOutput() { FinishOnDestroy(); }

// Hashes only what the target accepted: bytes it refused stay buffered and come again in the
// next pass, and must not be hashed twice.
int32_t TSHA1DigestOutput::ProcessData(uint8_t* data, int32_t count) {
  const int32_t accepted = TOutputBuffer::ProcessData(data, count);
  if (!finished_ && accepted > 0)
    gcry_md_write(context_.get(), data, static_cast<size_t>(accepted));
  return accepted;
}

int32_t TSHA1DigestOutput::ProcessTrailer(uint8_t*, int32_t) {
  // Reading the digest also finalises the context. The returned memory belongs to the context, so
  // the bytes are copied out; finished_ stays false if this fails.
  const unsigned char* digest = gcry_md_read(context_.get(), GCRY_MD_SHA1);
  if (digest == nullptr) throw Exception("SHA1: digest final failed");
  std::memcpy(digest_.data(), digest, digest_.size());
  finished_ = true;
  return 0;
}

std::string TSHA1DigestOutput::DigestText() const {
  std::string text;
  if (finished_) BinToHex(digest_.data(), static_cast<int32_t>(digest_.size()), false, text);
  return text;
}

}  // namespace sekuvo

// Helpers for the public-key tests: the numbers of the demonstration key pair, OpenSSL's raw
// private-key operation, streams from text and a stream that refuses bytes after a limit.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pubkey/RSAEncr.h"
#include "rtl/Classes.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {

// The modulus and public exponent of `key`; with `withPrivate` also its private exponent.
std::unique_ptr<TRSAKey> KeyNumbers(EVP_PKEY* key, bool withPrivate = false);

// value^d mod n through OpenSSL (RSA without padding): k bytes in, k bytes out.
std::vector<uint8_t> RawPrivateOperation(EVP_PKEY* key, const std::vector<uint8_t>& value);

// The message of the Exception that `action` raises, or "no error".
std::string ErrorOf(const std::function<void()>& action);

// A memory stream holding `text`, positioned at its start.
std::unique_ptr<TMemoryStream> StreamOf(std::string_view text);
// The whole content of a memory stream.
std::string TextOf(TMemoryStream& stream);

// A memory stream that takes only the first `limit` bytes written to it.
class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override;

 private:
  int64_t limit_;
};

}  // namespace sekuvo::test

// Helpers for the public-key tests: the numbers of the demonstration key pair, OpenSSL's raw
// private-key operation and the message of a raised error.
// Functions without shared state; the test's thread calls them.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pubkey/RSAEncr.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {

// A number read from hexadecimal digits ("-" in front for a negative one) by OpenSSL.
TBigNumPtr BigNumFromHex(const char* hex);
// The magnitude in uppercase hexadecimal digits, as OpenSSL writes it.
std::string UpperHex(const TBigNum& number);

// The modulus and public exponent of `key`; with `withPrivate` also its private exponent.
std::unique_ptr<TRSAKey> KeyNumbers(EVP_PKEY* key, bool withPrivate = false);

// value^d mod n through OpenSSL (RSA without padding): k bytes in, k bytes out.
std::vector<uint8_t> RawPrivateOperation(EVP_PKEY* key, const std::vector<uint8_t>& value);

}  // namespace sekuvo::test

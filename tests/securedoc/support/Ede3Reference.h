// Triple-DES CBC through OpenSSL's own EVP cipher (des-ede3-cbc, padding off), independent of
// the program's cipher stage, and the system's final-block rule, for checking what it writes.
// Functions without shared state; the test's thread calls them.
#pragma once

#include <string>

namespace sekuvo::test {

// `keys` is K1 K2 K3 (24 bytes), `iv` 8 bytes; the text a multiple of 8 bytes.
std::string EncipherEde3Cbc(const std::string& keys, const std::string& iv,
                            const std::string& plain);
std::string DecipherEde3Cbc(const std::string& keys, const std::string& iv,
                            const std::string& cipher);

// The plaintext without its final block's padding: the last byte r (0 to 7) keeps r data bytes
// of the final block. Raises std::runtime_error for a text that does not follow the rule.
std::string RemoveFinalBlock(const std::string& plain);

// Deciphers a ciphertext that starts with its IV and removes the final block's padding.
std::string OpenCiphertext(const std::string& keys, const std::string& ciphertext);

}  // namespace sekuvo::test

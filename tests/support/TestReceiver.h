// A receiver of secured texts for tests: opens what the program secures the way the statistics
// office does, with OpenSSL alone and the private half of the demonstration key.
//
// It finds the two boundary lines, checks and decodes the outer Base64 layer (lines of 64), reads
// the secure document line by line, unwraps the document key with OpenSSL's PKCS#1 v1.5
// decryption, checks the key identifier, deciphers the inner Base64 layer (lines of 72) with
// OpenSSL's des-ede3-cbc without padding, applies the final-block rule (the last plain byte
// counts the data bytes of the final block) and compares the hash and the size. Any deviation
// raises TReceiveError with a message that says what is wrong. Stateless; any thread.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sekuvo::test {

class TReceiveError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TReceivedDocument {
  std::string preamble;  // everything before the first boundary line
  std::string trailer;   // everything after the closing boundary line
  std::string document;  // the secure document, outer Base64 decoded
  // The document's elements in order: name and the raw text between start and end tag (line
  // breaks and character references as written).
  std::vector<std::pair<std::string, std::string>> elements;
  std::string documentKey;  // the 24 bytes K1 K2 K3
  std::string cipherText;   // IV, whole blocks, padded final block
  std::string plain;        // the questionnaire

  // The raw value of an element; TReceiveError when the document has none.
  const std::string& Field(std::string_view name) const;
  bool HasField(std::string_view name) const;
  // The value with its character references (&#x..;) decoded, as UTF-8.
  std::string Text(std::string_view name) const;
};

// Opens a secured text with `privateKey` (the demonstration key when none is given). With
// `expectedPlain`, the questionnaire must also be exactly those bytes.
TReceivedDocument OpenSecuredText(std::string_view securedText, EVP_PKEY* privateKey = nullptr,
                                  std::optional<std::string_view> expectedPlain = std::nullopt);

struct TPkeyFree {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using TPkeyPtr = std::unique_ptr<EVP_PKEY, TPkeyFree>;

// The private half of the demonstration office key (tests/fixtures/keys).
TPkeyPtr LoadDemoOfficePrivateKey();

}  // namespace sekuvo::test

/*
 * Undoes the layers of a secure document one at a time, so that a test can look at each by itself.
 * Lines are split strictly, Base64 and the wrapped key go through OpenSSL, and malformed input
 * ends in a std::runtime_error instead of a partial result. The private key is read from the
 * fixtures on each unwrapping, so no state is kept between calls.
 */
#include "tests/securedoc/support/DocumentParts.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tests/securedoc/support/TestStreams.h"

namespace sekuvo::test {

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Anything left after the last CR LF is an unfinished line. Empty text passes and gives no
  // lines; "a\r\n\r\n" gives "a" and an empty line.
  if (start != text.size()) throw std::runtime_error("text does not end with CR LF");
  return lines;
}

std::string DecodeBase64(const std::string& text) {
  if (text.size() % 4 != 0) throw std::runtime_error("Base64 text of a wrong length");
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) throw std::runtime_error("not Base64");
  // EVP_DecodeBlock counts padding as decoded zero bytes: for "QQ==" it returns 3, and taking off
  // the two '=' leaves the one real byte.
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  bytes.resize(static_cast<size_t>(n) - padding);
  return bytes;
}

std::string UnwrapDocumentKey(const std::string& reversedHex) {
  std::string hex;
  for (char c : reversedHex) {
    if (c != '\r' && c != '\n') hex.push_back(c);
  }
  const std::string reversed = FromHex(hex);
  // RSA in OpenSSL takes the most significant byte first, so the bytes are turned round before
  // decryption.
  const std::string wrapped(reversed.rbegin(), reversed.rend());

  std::unique_ptr<FILE, decltype(&fclose)> file(
      fopen(SEKUVO_FIXTURES_DIR "/keys/office-demo-private.pem", "rb"), fclose);
  if (!file) throw std::runtime_error("demonstration private key missing");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  // An unreadable key leaves the context null, which the condition below reports as a failed
  // unwrapping. The context is declared after the key and so is released before it.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      key ? EVP_PKEY_CTX_new(key.get(), nullptr) : nullptr, EVP_PKEY_CTX_free);
  std::string plain(wrapped.size(), '\0');
  // Goes in as the room in the buffer and comes back as the length of the key without its PKCS#1
  // padding, hence the resize.
  size_t length = plain.size();
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                       reinterpret_cast<const unsigned char*>(wrapped.data()),
                       wrapped.size()) != 1) {
    throw std::runtime_error("document key does not unwrap");
  }
  plain.resize(length);
  return plain;
}

std::string Sha1Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
  return ToHex(std::string(reinterpret_cast<char*>(digest), length));
}

}  // namespace sekuvo::test

/*
 * Enciphers and deciphers with OpenSSL's triple DES in CBC mode, as a yardstick for the document's
 * cipher. Both directions share RunCipher, which handles whole blocks only; the format's own final
 * block is removed separately. OpenCiphertext joins the steps: vector from the front, decryption,
 * then removal of the final block.
 */
#include "tests/securedoc/support/Ede3Reference.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace sekuvo::test {

namespace {

std::string RunCipher(const std::string& keys, const std::string& iv, const std::string& in,
                      bool encrypt) {
  if (keys.size() != 24 || iv.size() != 8 || in.size() % 8 != 0) {
    throw std::runtime_error("des-ede3-cbc: bad key, IV or length");
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  const auto* key = reinterpret_cast<const unsigned char*>(keys.data());
  const auto* vector = reinterpret_cast<const unsigned char*>(iv.data());
  // One block more than the input, the room OpenSSL may ask for in an update.
  std::string out(in.size() + 8, '\0');
  int n = 0, tail = 0;
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, key, vector, encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) !=
          1) {
    throw std::runtime_error("des-ede3-cbc failed");
  }
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

}  // namespace

std::string EncipherEde3Cbc(const std::string& keys, const std::string& iv,
                            const std::string& plain) {
  return RunCipher(keys, iv, plain, true);
}

std::string DecipherEde3Cbc(const std::string& keys, const std::string& iv,
                            const std::string& cipher) {
  return RunCipher(keys, iv, cipher, false);
}

// The last byte tells how many of the final block's 8 bytes are content, 0 to 7. With 16 bytes
// ending in 7, 16 - 8 + 7 = 15 remain; ending in 0, the whole block goes and 8 remain.
std::string RemoveFinalBlock(const std::string& plain) {
  if (plain.empty() || plain.size() % 8 != 0) throw std::runtime_error("no final block");
  const auto r = static_cast<unsigned char>(plain.back());
  if (r > 7) throw std::runtime_error("final block count out of range");
  return plain.substr(0, plain.size() - 8 + r);
}

std::string OpenCiphertext(const std::string& keys, const std::string& ciphertext) {
  // The shortest form is the 8-byte vector and one final block, which even an empty text has.
  if (ciphertext.size() < 16) throw std::runtime_error("ciphertext too short");
  return RemoveFinalBlock(DecipherEde3Cbc(keys, ciphertext.substr(0, 8), ciphertext.substr(8)));
}

}  // namespace sekuvo::test

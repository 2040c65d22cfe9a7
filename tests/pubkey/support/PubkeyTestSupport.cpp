/*
 * Bridges OpenSSL's numbers and keys to the program's own types, so that tests can compare the
 * two. Numbers travel as big-endian magnitude bytes, with the sign carried separately, through one
 * conversion that both the hexadecimal and the key helpers use. OpenSSL failures that are checked
 * here become std::runtime_error, which fails the running test.
 */
#include "tests/pubkey/support/PubkeyTestSupport.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace sekuvo::test {
namespace {

struct TBnFree {
  // Wipes the number before releasing it, since private exponents pass through here too.
  void operator()(BIGNUM* number) const noexcept { BN_clear_free(number); }
};
using TBnPtr = std::unique_ptr<BIGNUM, TBnFree>;

TBigNumPtr BigNumOf(const BIGNUM* number) {
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, bytes.data());
  auto result = std::make_unique<TBigNum>(TBigNum::FromBytes(bytes.data(), bytes.size()));
  // BN_bn2bin writes the magnitude alone, so the sign has to be copied on its own. Zero gives an
  // empty byte vector.
  result->SetNegative(BN_is_negative(number) != 0);
  return result;
}

TBigNumPtr Param(EVP_PKEY* key, const char* name) {
  // It must start as null: OpenSSL then allocates the number, and the caller has to free it.
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
    throw std::runtime_error(std::string("no key parameter ") + name);
  }
  const TBnPtr owned(number);
  return BigNumOf(number);
}

struct TPkeyCtxFree {
  void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};

}  // namespace

TBigNumPtr BigNumFromHex(const char* hex) {
  BIGNUM* raw = nullptr;
  if (BN_hex2bn(&raw, hex) == 0) throw std::runtime_error(std::string("not hexadecimal: ") + hex);
  const TBnPtr number(raw);
  return BigNumOf(number.get());
}

std::string UpperHex(const TBigNum& number) {
  BIGNUM* raw = BN_bin2bn(number.Magnitude.data(), number.NumBytes(), nullptr);
  const TBnPtr owned(raw);
  char* hex = BN_bn2hex(raw);
  std::string text(hex);
  // The text was allocated by OpenSSL, so it has to go back through OPENSSL_free rather than free
  // or delete.
  OPENSSL_free(hex);
  return text;
}

std::unique_ptr<TRSAKey> KeyNumbers(EVP_PKEY* key, bool withPrivate) {
  auto numbers = std::make_unique<TRSAKey>();
  numbers->Modulus = Param(key, OSSL_PKEY_PARAM_RSA_N);
  numbers->PublicExponent = Param(key, OSSL_PKEY_PARAM_RSA_E);
  if (withPrivate) numbers->PrivateExponent = Param(key, OSSL_PKEY_PARAM_RSA_D);
  return numbers;
}

std::vector<uint8_t> RawPrivateOperation(EVP_PKEY* key, const std::vector<uint8_t>& value) {
  std::unique_ptr<EVP_PKEY_CTX, TPkeyCtxFree> context(EVP_PKEY_CTX_new(key, nullptr));
  size_t length = static_cast<size_t>(EVP_PKEY_get_size(key));
  std::vector<uint8_t> result(length);
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_decrypt(context.get(), result.data(), &length, value.data(), value.size()) != 1) {
    throw std::runtime_error("raw RSA private operation failed");
  }
  // The size asked for beforehand is an upper bound; the call stores the real length in `length`.
  result.resize(length);
  return result;
}

}  // namespace sekuvo::test

// The office's RSA key pair on libgcrypt: made anew, or put together from the numbers of a key
// file; it unwraps document keys (PKCS#1 v1.5, block type 2) and gives its public half in the
// program's two key XML forms and its key identifier.
//
// The numbers follow libgcrypt's convention (p < q, u = p^-1 mod q) and live in secure memory,
// wiped when the key goes. A key is immutable after construction; Decrypt may be called from
// several threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "office/Gcrypt.h"
#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

class EOfficeKey : public Exception {
  using Exception::Exception;
};

// The RSA numbers as PKCS#1 orders them (prime1 > prime2 is not required).
struct TRsaNumbers {
  TSecureBytes modulus, publicExponent, privateExponent, prime1, prime2;
};

class TOfficeKey {
 public:
  static constexpr unsigned kBits = 2048;
  static constexpr unsigned kPublicExponent = 65537;

  // A new RSA-2048 key with e = 65537 from libgcrypt's very strong random level.
  static TOfficeKey Generate();
  // Checks that the numbers make one RSA key (n = p q, e d = 1 modulo p - 1 and q - 1);
  // EOfficeKey otherwise.
  static TOfficeKey FromNumbers(const TRsaNumbers& numbers);

  // PKCS#1 v1.5 decryption of `wrapped` (big-endian, at most the modulus length). EOfficeKey
  // "the document key does not unwrap with this key" for a block that is not of type 2.
  TSecureBytes Decrypt(std::span<const uint8_t> wrapped) const;

  // The numbers, with prime1 > prime2 as OpenSSL writes them.
  TRsaNumbers Numbers() const;
  gcry_mpi_t Modulus() const { return n_.get(); }
  gcry_mpi_t PublicExponent() const { return e_.get(); }
  unsigned Bits() const { return gcry_mpi_get_nbits(n_.get()); }

 private:
  TOfficeKey(TMpi n, TMpi e, TMpi d, TMpi p, TMpi q);

  TMpi n_, e_, d_, p_, q_, u_;
  TSexp privateKey_;
};

// The public half as the program embeds it (resource PUBKEY 101): the XML declaration,
// RSAPublicKey with modulus and publicExponent only, line feeds, the modulus in lines of 128
// digits. 765 bytes for a 2048-bit key with e = 65537.
std::string ResourceKeyXml(const TOfficeKey& key);
// The public half as a key file for /KeyFile, written by the program's own key writer (CR LF,
// utcGenerated now, PubKeyId).
std::string KeyFileXml(const TOfficeKey& key);
// The key identifier as the program computes it (PubKeyId): 40 uppercase hexadecimal digits.
std::string KeyId(const TOfficeKey& key);

}  // namespace sekuvo::office

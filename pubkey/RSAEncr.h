// RSA with the public exponent, in the PKCS#1 v1.5 block formats, and the unit's error layer.
//
// The key's numbers are held as big-endian bytes (TBigNum); the modular exponentiation is
// libgcrypt's.
//
// RSAPublicEncrypt builds a block of type 2 (00 02, non-zero random filler from the program's
// random generator, 00, data) and raises it to the public exponent; RSAPublicDecrypt raises a
// value to the public exponent and takes the data out of a block of type 1 (01, at least eight
// FF, 00, data). Every failure raises Exception with "RSAEncr: error: function: <name>, reason:
// <text>" (RaiseRSAError) or "BigNum: error <number>". The key is borrowed; the working block
// and the big numbers of the operation are wiped. Any thread, one key per thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "pubkey/SecureBytes.h"

namespace sekuvo {

// A big number as the key formats carry it: the magnitude as unsigned big-endian bytes without
// leading zero bytes (none for zero), and a sign. Zero is never negative. The bytes are wiped
// when released.
struct TBigNum {
  TSecureBytes Magnitude;
  bool Negative = false;

  // From big-endian bytes (leading zero bytes are dropped).
  static TBigNum FromBytes(const uint8_t* bytes, size_t count);
  bool IsZero() const { return Magnitude.empty(); }
  // Significant bits of the magnitude; 0 for zero.
  int32_t NumBits() const;
  int32_t NumBytes() const { return static_cast<int32_t>(Magnitude.size()); }
  // The value of the magnitude when it fits in 64 bits.
  std::optional<uint64_t> Word() const;
  void SetNegative(bool negative) { Negative = negative && !IsZero(); }
  friend bool operator==(const TBigNum& a, const TBigNum& b);
};
// An owned big number.
using TBigNumPtr = std::unique_ptr<TBigNum>;

// The numbers of an RSA key. A public key has the modulus and the public exponent; the private
// exponent is present only in a key that may not be used for the public operations.
struct TRSAKey {
  TBigNumPtr Modulus;
  TBigNumPtr PublicExponent;
  TBigNumPtr PrivateExponent;

  // Modulus size in bytes (k); 0 without a modulus.
  int32_t Size() const;
};

// Function and reason codes of the error table.
enum TRSAErrorCode : int32_t {
  kRsaEayPrivateDecrypt = 100,
  kRsaEayPrivateEncrypt = 101,
  kRsaEayPublicDecrypt = 102,
  kRsaEayPublicEncrypt = 103,
  kRsaPaddingAddPkcs1Type2 = 108,
  kRsaPaddingCheckPkcs1Type1 = 111,

  kReasonAllocationFailure = 1,
  kReasonBadFixedHeaderDecrypt = 102,
  kReasonBadPadByteCount = 103,
  kReasonBlockTypeIsNot01 = 106,
  kReasonDataGreaterThanModLen = 108,
  kReasonDataTooLargeForKeySize = 110,
  kReasonNullBeforeBlockMissing = 113,
};

// Raises Exception "RSAEncr: error: function: " + function name + ", reason: " + reason text;
// codes outside the table are named "unknown".
[[noreturn]] void RaiseRSAError(int32_t function, int32_t reason);

// Encrypts `count` bytes into exactly key.Size() bytes at `to`; returns that length.
// Count > k - 11 raises (108, 110).
int32_t RSAPublicEncrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key);

// Raises the `count` bytes to the public exponent and writes the data of the type-1 block found
// to `to` (room for key.Size() bytes); returns its length.
int32_t RSAPublicDecrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key);

}  // namespace sekuvo

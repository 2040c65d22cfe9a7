/*
 * Turns byte strings into RSA blocks and back with the public half of a key. Encryption pads first
 * and then exponentiates; decryption exponentiates first and then strips the padding. Both go
 * through PublicOperation, which converts the key's byte arrays to libgcrypt integers on each call
 * and returns a result of fixed width k, the modulus length in bytes. Failures leave as
 * exceptions: function and reason codes are looked up in two tables, big-number failures carry a
 * step number.
 */
#include "pubkey/RSAEncr.h"

#include <gcrypt.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "pubkey/RandmGen.h"
#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "securedoc/CryptLib.h"

namespace sekuvo {
namespace {

struct TErrorName {
  int32_t code;
  const char* text;
};

constexpr TErrorName kFunctionNames[] = {
    {100, "RSA_EAY_PRIVATE_DECRYPT"},
    {101, "RSA_EAY_PRIVATE_ENCRYPT"},
    {102, "RSA_EAY_PUBLIC_DECRYPT"},
    {103, "RSA_EAY_PUBLIC_ENCRYPT"},
    {104, "RSA_generate_key"},
    {105, "RSA_new_method"},
    {106, "RSA_padding_add_none"},
    {107, "RSA_padding_add_PKCS1_type_1"},
    {108, "RSA_padding_add_PKCS1_type_2"},
    {109, "RSA_padding_add_SSLv23"},
    {110, "RSA_padding_check_none"},
    {111, "RSA_padding_check_PKCS1_type_1"},
    {112, "RSA_padding_check_PKCS1_type_2"},
    {113, "RSA_padding_check_SSLv23"},
    {114, "RSA_print"},
    {115, "RSA_print_fp"},
    {116, "RSA_sign"},
    {117, "RSA_sign_ASN1_OCTET_STRING"},
    {118, "RSA_verify"},
    {119, "RSA_verify_ASN1_OCTET_STRING"},
};

constexpr TErrorName kReasonTexts[] = {
    {100, "algorithm mismatch"},
    {101, "bad e value"},
    {102, "bad fixed header decrypt"},
    {103, "bad pad byte count"},
    {104, "bad signature"},
    {105, "bad zero byte"},
    {106, "block type is not 01"},
    {107, "block type is not 02"},
    {108, "data greater than mod len"},
    {109, "data too large"},
    {110, "data too large for key size"},
    {111, "data too small"},
    {112, "digest too big for rsa key"},
    {113, "null before block missing"},
    {114, "padding check failed"},
    {115, "sslv3 rollback attack"},
    {116, "the asn1 object identifier is not known for this md"},
    {117, "unknown algorithm type"},
    {118, "unknown padding type"},
    {119, "wrong signature length"},
};

// Linear search that serves both tables. A code without a row, such as kReasonAllocationFailure
// (1), comes out as "unknown".
template <size_t N>
const char* NameOf(const TErrorName (&table)[N], int32_t code) {
  for (const auto& row : table) {
    if (row.code == code) return row.text;
  }
  return "unknown";
}

// The big-number steps of the operations, numbered for "BigNum: error <n>".
enum TBigNumStep : int32_t {
  kBnScan = 2,
  kBnModExp = 3,
  kBnPrint = 4,
};

[[noreturn]] void RaiseBigNumError(TBigNumStep step) {
  throw Exception("BigNum: error " + IntToStr(step));
}

struct TMpiFree {
  void operator()(gcry_mpi_t number) const noexcept { gcry_mpi_release(number); }
};
using TMpiPtr = std::unique_ptr<gcry_mpi, TMpiFree>;

TMpiPtr MpiOf(const uint8_t* bytes, size_t count) {
  gcry_mpi_t number = nullptr;
  // The bytes are read as an unsigned big-endian number, so the caller has to deal with the sign.
  // The owning pointer is formed only after a successful scan.
  if (gcry_mpi_scan(&number, GCRYMPI_FMT_USG, bytes, count, nullptr) != 0) {
    RaiseBigNumError(kBnScan);
  }
  return TMpiPtr(number);
}

// A k-byte working block; failing to get one is reported with the operation's function code.
TSecureBytes AllocateBlock(int32_t k, int32_t function) {
  try {
    return TSecureBytes(static_cast<size_t>(k));
  } catch (const std::bad_alloc&) {
    // Turns std::bad_alloc into the Exception type that TRSAPublicKey::RunOperation catches and
    // prefixes.
    RaiseRSAError(function, kReasonAllocationFailure);
  }
}

// input^e mod n, input taken as big-endian bytes, as k big-endian bytes (leading zeros kept)
// into `result`. A key number that is negative, or a modulus of zero, cannot be used.
void PublicOperation(const uint8_t* input, int32_t count, const TRSAKey& key, uint8_t* result,
                     int32_t k) {
  const TBigNum* modulus = key.Modulus.get();
  const TBigNum* exponent = key.PublicExponent.get();
  // Checked before libgcrypt sees the numbers: MpiOf would silently drop a sign, and there is no
  // reduction modulo zero.
  if (modulus == nullptr || exponent == nullptr || modulus->IsZero() || modulus->Negative ||
      exponent->Negative) {
    RaiseBigNumError(kBnModExp);
  }
  UseCryptoLibrary();
  const TMpiPtr n = MpiOf(modulus->Magnitude.data(), modulus->Magnitude.size());
  const TMpiPtr e = MpiOf(exponent->Magnitude.data(), exponent->Magnitude.size());
  const TMpiPtr value = MpiOf(input, static_cast<size_t>(count));
  const TMpiPtr power(gcry_mpi_new(0));
  gcry_mpi_powm(power.get(), value.get(), e.get(), n.get());
  TSecureBytes bytes(static_cast<size_t>(k));
  size_t length = 0;
  // `result` is written only after this last step that can fail, so an exception leaves it
  // untouched.
  if (gcry_mpi_print(GCRYMPI_FMT_USG, bytes.data(), bytes.size(), &length, power.get()) != 0 ||
      length > static_cast<size_t>(k)) {
    RaiseBigNumError(kBnPrint);
  }
  // The printed number has no leading zeros, while a block must be exactly k bytes. With k = 256
  // and a power of 254 bytes, pad is 2: two zero bytes, then the 254.
  const size_t pad = static_cast<size_t>(k) - length;
  std::memset(result, 0, pad);
  std::memcpy(result + pad, bytes.data(), length);
}

}  // namespace

// Bytes 00 00 01 00 01 give skip = 2 and the magnitude 01 00 01. Input of zeros only, or of no
// bytes, leaves the magnitude empty, which is how zero is represented.
TBigNum TBigNum::FromBytes(const uint8_t* bytes, size_t count) {
  size_t skip = 0;
  while (skip < count && bytes[skip] == 0) ++skip;
  TBigNum number;
  number.Magnitude.assign(bytes + skip, count - skip);
  return number;
}

int32_t TBigNum::NumBits() const {
  if (IsZero()) return 0;
  // Relies on the first byte being non-zero. For 01 00 01 this is 8 * 2 + 1 = 17.
  return 8 * (NumBytes() - 1) + std::bit_width(Magnitude[0]);
}

std::optional<uint64_t> TBigNum::Word() const {
  // More than eight bytes without leading zeros cannot fit in 64 bits. Otherwise 01 00 01
  // accumulates as 1, 256, 65537; the sign is ignored and zero gives 0.
  if (Magnitude.size() > sizeof(uint64_t)) return std::nullopt;
  uint64_t word = 0;
  for (const uint8_t byte : Magnitude) word = word << 8 | byte;
  return word;
}

bool operator==(const TBigNum& a, const TBigNum& b) {
  // Comparing bytes is enough because magnitudes carry no leading zeros, so equal values have
  // equal lengths.
  return a.Negative == b.Negative && a.Magnitude.size() == b.Magnitude.size() &&
         std::equal(a.Magnitude.begin(), a.Magnitude.end(), b.Magnitude.begin());
}

int32_t TRSAKey::Size() const { return Modulus ? Modulus->NumBytes() : 0; }

void RaiseRSAError(int32_t function, int32_t reason) {
  throw Exception(std::string("RSAEncr: error: function: ") + NameOf(kFunctionNames, function) +
                  ", reason: " + NameOf(kReasonTexts, reason));
}

int32_t RSAPublicEncrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key) {
  const int32_t k = key.Size();
  TSecureBytes block = AllocateBlock(k, kRsaEayPublicEncrypt);
  // The 11 bytes are the three fixed ones (00, 02, 00) and at least eight of filler. With k = 256
  // the limit is 245 bytes, which leaves 256 - 3 - 245 = 8. This test must stay ahead of the
  // writes below: without a modulus k is 0 and the block is empty.
  if (count < 0 || count > k - 11) {
    RaiseRSAError(kRsaPaddingAddPkcs1Type2, kReasonDataTooLargeForKeySize);
  }
  block[0] = 0x00;
  block[1] = 0x02;
  uint8_t* filler = block.data() + 2;
  const auto fillerLength = static_cast<size_t>(k - 3 - count);
  TRandomHandle random = RandomCreate();
  RandomBytes(random, filler, fillerLength);
  // A zero in the filler would be taken for the separator and cut the data at the wrong place, so
  // each zero byte is drawn again until it is non-zero.
  for (size_t i = 0; i < fillerLength; ++i) {
    while (filler[i] == 0) RandomBytes(random, &filler[i], 1);
  }
  RandomFree(random);
  filler[fillerLength] = 0x00;
  if (count > 0) std::memcpy(filler + fillerLength + 1, from, static_cast<size_t>(count));

  // The leading 00 keeps the block's value below a k-byte modulus whose first byte is non-zero; a
  // larger value would be reduced and could not be recovered.
  PublicOperation(block.data(), k, key, to, k);
  return k;
}

int32_t RSAPublicDecrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key) {
  const int32_t k = key.Size();
  TSecureBytes block = AllocateBlock(k, kRsaEayPublicDecrypt);
  if (count < 0 || count > k) RaiseRSAError(kRsaEayPublicDecrypt, kReasonDataGreaterThanModLen);

  PublicOperation(from, count, key, block.data(), k);
  // The block without its leading zero bytes, as the big-number form gives it.
  const auto zeros = std::find_if(block.begin(), block.end(), [](uint8_t b) { return b != 0; });
  const auto length = static_cast<int32_t>(block.end() - zeros);
  // Source and destination overlap, hence memmove. A type-1 block of k = 256 loses its leading 00
  // and becomes 255 bytes starting with 01.
  std::memmove(block.data(), zeros, static_cast<size_t>(length));
  if (length < 1 || block[0] != 0x01) {
    RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBlockTypeIsNot01);
  }
  int32_t padding = 0;
  int32_t i = 1;
  while (i < length && block[static_cast<size_t>(i)] == 0xFF) {
    ++padding;
    ++i;
  }
  // The FF run reached the end without a separator. This must be tested before block[i] is read.
  if (i == length) RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonNullBeforeBlockMissing);
  if (block[static_cast<size_t>(i)] != 0x00) {
    RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBadFixedHeaderDecrypt);
  }
  if (padding < 8) RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBadPadByteCount);

  // Takes off the 01, the FF run and the 00. With length = 255 and padding = 202, the separator is
  // at i = 203 and 255 - 2 - 202 = 51 data bytes follow from 204. The result can be 0, which
  // RunOperation reports as "failed".
  const int32_t dataLength = length - 2 - padding;
  std::copy_n(block.data() + i + 1, dataLength, to);
  return dataLength;
}

}  // namespace sekuvo

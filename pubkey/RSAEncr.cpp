#include "pubkey/RSAEncr.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "pubkey/RandmGen.h"
#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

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

template <size_t N>
const char* NameOf(const TErrorName (&table)[N], int32_t code) {
  for (const auto& row : table) {
    if (row.code == code) return row.text;
  }
  return "unknown";
}

// The big-number steps of the operations, numbered for "BigNum: error <n>".
enum TBigNumStep : int32_t {
  kBnCtxNew = 1,
  kBnBin2Bn = 2,
  kBnModExp = 3,
  kBnBn2Bin = 4,
};

[[noreturn]] void RaiseBigNumError(TBigNumStep step) {
  throw Exception("BigNum: error " + IntToStr(step));
}

struct TBnCtxFree {
  void operator()(BN_CTX* context) const noexcept { BN_CTX_free(context); }
};

// A k-byte working block; failing to get one is reported with the operation's function code.
TSecureBytes AllocateBlock(int32_t k, int32_t function) {
  try {
    return TSecureBytes(static_cast<size_t>(k));
  } catch (const std::bad_alloc&) {
    RaiseRSAError(function, kReasonAllocationFailure);
  }
}

// result = input^e mod n, input taken as big-endian bytes.
TBigNumPtr PublicOperation(const uint8_t* input, int32_t count, const TRSAKey& key) {
  if (!key.Modulus || !key.PublicExponent) RaiseBigNumError(kBnModExp);
  std::unique_ptr<BN_CTX, TBnCtxFree> context(BN_CTX_secure_new());
  if (!context) RaiseBigNumError(kBnCtxNew);
  TBigNumPtr value(BN_bin2bn(input, count, nullptr));
  if (!value) RaiseBigNumError(kBnBin2Bn);
  TBigNumPtr result(BN_new());
  if (!result || BN_mod_exp(result.get(), value.get(), key.PublicExponent.get(), key.Modulus.get(),
                            context.get()) != 1) {
    RaiseBigNumError(kBnModExp);
  }
  return result;
}

}  // namespace

int32_t TRSAKey::Size() const { return Modulus ? BN_num_bytes(Modulus.get()) : 0; }

void RaiseRSAError(int32_t function, int32_t reason) {
  throw Exception(std::string("RSAEncr: error: function: ") + NameOf(kFunctionNames, function) +
                  ", reason: " + NameOf(kReasonTexts, reason));
}

int32_t RSAPublicEncrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key) {
  const int32_t k = key.Size();
  TSecureBytes block = AllocateBlock(k, kRsaEayPublicEncrypt);
  if (count < 0 || count > k - 11) {
    RaiseRSAError(kRsaPaddingAddPkcs1Type2, kReasonDataTooLargeForKeySize);
  }
  block[0] = 0x00;
  block[1] = 0x02;
  uint8_t* filler = block.data() + 2;
  const auto fillerLength = static_cast<size_t>(k - 3 - count);
  TRandomHandle random = RandomCreate();
  RandomBytes(random, filler, fillerLength);
  for (size_t i = 0; i < fillerLength; ++i) {
    while (filler[i] == 0) RandomBytes(random, &filler[i], 1);
  }
  RandomFree(random);
  filler[fillerLength] = 0x00;
  if (count > 0) std::memcpy(filler + fillerLength + 1, from, static_cast<size_t>(count));

  const TBigNumPtr cipher = PublicOperation(block.data(), k, key);
  if (BN_bn2binpad(cipher.get(), to, k) != k) RaiseBigNumError(kBnBn2Bin);
  return k;
}

int32_t RSAPublicDecrypt(const uint8_t* from, int32_t count, uint8_t* to, const TRSAKey& key) {
  const int32_t k = key.Size();
  TSecureBytes block = AllocateBlock(k, kRsaEayPublicDecrypt);
  if (count < 0 || count > k) RaiseRSAError(kRsaEayPublicDecrypt, kReasonDataGreaterThanModLen);

  const TBigNumPtr message = PublicOperation(from, count, key);
  const int32_t length = BN_bn2bin(message.get(), block.data());
  if (length < 1 || block[0] != 0x01) {
    RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBlockTypeIsNot01);
  }
  int32_t padding = 0;
  int32_t i = 1;
  while (i < length && block[static_cast<size_t>(i)] == 0xFF) {
    ++padding;
    ++i;
  }
  if (i == length) RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonNullBeforeBlockMissing);
  if (block[static_cast<size_t>(i)] != 0x00) {
    RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBadFixedHeaderDecrypt);
  }
  if (padding < 8) RaiseRSAError(kRsaPaddingCheckPkcs1Type1, kReasonBadPadByteCount);

  const int32_t dataLength = length - 2 - padding;
  std::copy_n(block.data() + i + 1, dataLength, to);
  return dataLength;
}

}  // namespace sekuvo

// The key checks and the single-DES stage use OpenSSL's low-level DES functions, which OpenSSL 3
// keeps (deprecated) in libcrypto: only they offer the checked key set-up (parity and weak
// keys), and single DES is not in the default provider of the EVP interface. The Triple-DES
// stage enciphers with EVP's des-ede3-cbc, which keeps its key schedule across passes.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "securedoc/DesStrm.h"

#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "pubkey/RandmGen.h"

namespace sekuvo {

static_assert(sizeof(DES_key_schedule) == 128, "TDESKeySchedule storage must hold a schedule");

namespace {

DES_key_schedule* AsSchedule(TDESKeySchedule& schedule) {
  return static_cast<DES_key_schedule*>(schedule.Data());
}

DES_cblock* AsBlock(TDESBlock& block) { return reinterpret_cast<DES_cblock*>(block.data()); }

}  // namespace

void RandomBlock(uint32_t seed, std::span<uint8_t, 8> dest) {
  TRandomHandle generator = RandomCreate();
  if (seed != 0) {
    const uint8_t seedBytes[4] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8),
                                  static_cast<uint8_t>(seed >> 16),
                                  static_cast<uint8_t>(seed >> 24)};
    RandomAddSeed(generator, seedBytes, sizeof seedBytes);
  }
  RandomBytes(generator, dest.data(), dest.size());
  RandomFree(generator);
}

void GenerateDESKey(uint32_t seed, std::span<uint8_t, 8> dest) {
  RandomBlock(seed, dest);
  DES_set_odd_parity(reinterpret_cast<DES_cblock*>(dest.data()));
}

TDESKeySchedule::~TDESKeySchedule() { OPENSSL_cleanse(storage_.data(), storage_.size()); }

// ---- TDESKey ------------------------------------------------------------------------------

TDESKey::TDESKey(bool generate) : keyBytes_(kSize) {
  if (generate) GenerateDESKey(0, std::span<uint8_t, 8>(keyBytes_.data(), kSize));
}

void TDESKey::GetKey(std::span<uint8_t, 8> dest) const {
  std::memcpy(dest.data(), keyBytes_.data(), kSize);
}

void TDESKey::SetKey(std::span<const uint8_t, 8> key) {
  ++changes_;
  keyBytes_.assign(key.data(), kSize);
  TDESKeySchedule check;
  Schedule(check);
}

void TDESKey::Schedule(TDESKeySchedule& schedule) const {
  const_DES_cblock key;
  std::memcpy(key, keyBytes_.data(), kSize);
  const int result = DES_set_key_checked(&key, AsSchedule(schedule));
  OPENSSL_cleanse(key, sizeof key);
  if (result != 0) throw EDESCryptoOutput("Invalid DES key");
}

TSecureBytes TDESTrippleKey::Bundle() const {
  TSecureBytes bundle(3 * TDESKey::kSize);
  key1_.GetKey(std::span<uint8_t, 8>(bundle.data(), 8));
  key2_.GetKey(std::span<uint8_t, 8>(bundle.data() + 8, 8));
  key3_.GetKey(std::span<uint8_t, 8>(bundle.data() + 16, 8));
  return bundle;
}

void TDESTrippleKey::WriteTo(TStream& stream) const {
  const TSecureBytes bundle = Bundle();
  stream.WriteBuffer(bundle.data(), static_cast<int32_t>(bundle.size()));
}

// ---- TDESCryptoOutput ---------------------------------------------------------------------

TDESCryptoOutput::TDESCryptoOutput(TStream& target)
    : TOutputBuffer(kCapacity, target), key_(true) {}

TDESCryptoOutput::~TDESCryptoOutput() { FinishOnDestroy(); }

void TDESCryptoOutput::CipherBlocks(uint8_t* data, int32_t length) {
  TDESKeySchedule schedule;
  key_.Schedule(schedule);
  DES_ncbc_encrypt(data, data, length, AsSchedule(schedule), AsBlock(iv_),
                   encrypting_ ? DES_ENCRYPT : DES_DECRYPT);
}

void TDESCryptoOutput::WriteOrRaise(const void* data, int32_t count) {
  if (Target().Write(data, count) < count) throw EDESCryptoOutput("Some output not written");
}

int32_t TDESCryptoOutput::ProcessData(uint8_t* data, int32_t count) {
  const int32_t length = count - count % 8;
  if (length == 0) return 0;
  CipherBlocks(data, length);
  WriteOrRaise(data, length);
  return length;
}

int32_t TDESCryptoOutput::ProcessTrailer(uint8_t* data, int32_t count) {
  if (encrypting_) {
    // The final block: the remaining bytes, random filler, and their number as last byte.
    TDESBlock filler;
    RandomBlock(0, filler);
    std::copy(filler.begin(), filler.begin() + (7 - count), data + count);
    data[7] = static_cast<uint8_t>(count);
    ProcessData(data, 8);
    return count;
  }
  if (count != 0) throw EDESCryptoOutput("Invalid input or wrong key");
  if (stripPadding_ && Target().Position() > 0) StripPaddingFromTarget();
  return 0;
}

void TDESCryptoOutput::StripPaddingFromTarget() {
  TStream& target = Target();
  uint8_t last = 0;
  target.Seek(-1, TSeekOrigin::soCurrent);
  target.ReadBuffer(&last, 1);
  if (last >= 8) throw Exception("Invalid input or wrong key[s]");
  target.SetSize(target.Seek(last - 8, TSeekOrigin::soCurrent));
}

// ---- TDESEde3CbcCryptoOutput --------------------------------------------------------------

TDESEde3CbcCryptoOutput::TDESEde3CbcCryptoOutput(bool randomIV, TStream& target)
    : TDESCryptoOutput(target), keys_(true), randomIV_(randomIV) {}

TDESEde3CbcCryptoOutput::~TDESEde3CbcCryptoOutput() { FinishOnDestroy(); }

int32_t TDESEde3CbcCryptoOutput::ProcessHeader(uint8_t* data, int32_t count) {
  if (!randomIV_) return 0;
  if (Encrypting()) {
    RandomBlock(0, iv_);
    WriteOrRaise(iv_.data(), static_cast<int32_t>(iv_.size()));
    return 0;
  }
  if (count < 8) return 0;
  std::copy(data, data + 8, iv_.begin());
  return 8;
}

int32_t TDESEde3CbcCryptoOutput::ProcessTrailer(uint8_t* data, int32_t count) {
  const int32_t consumed = TDESCryptoOutput::ProcessTrailer(data, count);
  context_.reset();
  return consumed;
}

void TDESEde3CbcCryptoOutput::ContextFree::operator()(EVP_CIPHER_CTX* context) const noexcept {
  EVP_CIPHER_CTX_free(context);
}

bool TDESEde3CbcCryptoOutput::ContextIsCurrent() const {
  return context_ && keyedChanges_ == keys_.Changes() && keyedEncrypting_ == Encrypting();
}

// Checks the three keys as every schedule does ("Invalid DES key"), then keys the context.
void TDESEde3CbcCryptoOutput::KeyContext() {
  context_.reset();
  for (const TDESKey* key : {&keys_.Key1(), &keys_.Key2(), &keys_.Key3()}) {
    TDESKeySchedule check;
    key->Schedule(check);
  }
  const TSecureBytes bundle = keys_.Bundle();
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, bundle.data(), iv_.data(),
                        Encrypting() ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    throw EDESCryptoOutput("Triple-DES: cipher not available");
  }
  context_ = std::move(context);
  keyedChanges_ = keys_.Changes();
  keyedEncrypting_ = Encrypting();
}

// The context continues the chain from pass to pass, starting from iv_ when it is keyed; iv_
// follows it as the last ciphertext block of every pass.
void TDESEde3CbcCryptoOutput::CipherBlocks(uint8_t* data, int32_t length) {
  if (!ContextIsCurrent()) KeyContext();
  uint8_t* const lastBlock = data + length - iv_.size();
  if (!Encrypting()) std::copy(lastBlock, lastBlock + iv_.size(), iv_.begin());
  int written = 0;
  if (EVP_CipherUpdate(context_.get(), data, &written, data, length) != 1 || written != length) {
    throw EDESCryptoOutput("Triple-DES: cipher failed");
  }
  if (Encrypting()) std::copy(lastBlock, lastBlock + iv_.size(), iv_.begin());
}

}  // namespace sekuvo

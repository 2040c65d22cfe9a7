/*
 * Enciphers or deciphers the bytes handed to an output stage, in place, and writes the result to
 * the target. ProcessData and CipherInPlace both go through CipherBlocks, which supplies the keyed
 * cipher, and ChainBlocks then runs it and records the last ciphertext block in iv_. The
 * single-DES stage keys a new cipher from iv_ for each pass; the three-key stage keeps one, and
 * iv_ lets it be keyed again midway without breaking the chain.
 */
#include "securedoc/DesStrm.h"

#include <gcrypt.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "pubkey/RandmGen.h"
#include "securedoc/CryptLib.h"

namespace sekuvo {
namespace {

// The weak and semi-weak keys of FIPS 74, with odd parity.
constexpr TDESBlock kWeakKeys[] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
};

bool HasOddParity(uint8_t byte) { return std::popcount(byte) % 2 == 1; }

// Compares all 8 bytes, parity bits included, so a weak key is found only in its odd-parity form;
// Check refuses the other forms for their parity.
bool IsWeakKey(const uint8_t* key) {
  return std::any_of(std::begin(kWeakKeys), std::end(kWeakKeys), [key](const TDESBlock& weak) {
    return std::equal(weak.begin(), weak.end(), key);
  });
}

}  // namespace

void RandomBlock(uint32_t seed, std::span<uint8_t, 8> dest) {
  TRandomHandle generator = RandomCreate();
  if (seed != 0) {
    // Shifting fixes the byte order whatever the machine: 0x01020304 is added as 04 03 02 01.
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
  for (uint8_t& byte : dest) {
    // Bit 0 of each byte is the parity bit, which DES does not use as key material. 0x10 has one
    // set bit and stays; 0x11 has two and becomes 0x10.
    if (!HasOddParity(byte)) byte ^= 1;
  }
}

// ---- TDESCipher ---------------------------------------------------------------------------

TDESCipher::TDESCipher(std::span<const uint8_t> key, const TDESBlock& iv, bool encrypting)
    : encrypting_(encrypting) {
  UseCryptoLibrary();
  // Any size but 8 selects Triple-DES, so a size that is neither 8 nor 24 fails at setkey below.
  const int algorithm = key.size() == TDESKey::kSize ? GCRY_CIPHER_DES : GCRY_CIPHER_3DES;
  // The stages check their keys themselves; the library's longer list of possibly weak keys
  // must not refuse a key that they accept.
  const auto fail = [this] {
    // A throwing constructor runs no destructor, so the handle is closed here. After a failed open
    // it is null, which gcry_cipher_close ignores.
    gcry_cipher_close(handle_);
    throw EDESCryptoOutput("Triple-DES: cipher not available");
  };
  if (gcry_cipher_open(&handle_, algorithm, GCRY_CIPHER_MODE_CBC, 0) != 0) fail();
  if (gcry_cipher_ctl(handle_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1) != 0) fail();
  const gcry_error_t keyed = gcry_cipher_setkey(handle_, key.data(), key.size());
  // With weak keys allowed, setkey still reports GPG_ERR_WEAK_KEY although the key has been set,
  // so that one code counts as success.
  if (keyed != 0 && gcry_err_code(keyed) != GPG_ERR_WEAK_KEY) fail();
  if (gcry_cipher_setiv(handle_, iv.data(), iv.size()) != 0) fail();
}

TDESCipher::~TDESCipher() { gcry_cipher_close(handle_); }

void TDESCipher::Apply(uint8_t* data, size_t length) {
  // A null input of length 0 makes libgcrypt work in place on `data`.
  const gcry_error_t error = encrypting_ ? gcry_cipher_encrypt(handle_, data, length, nullptr, 0)
                                         : gcry_cipher_decrypt(handle_, data, length, nullptr, 0);
  if (error != 0) throw EDESCryptoOutput("Triple-DES: cipher failed");
}

// ---- TDESKey ------------------------------------------------------------------------------

TDESKey::TDESKey(bool generate) : keyBytes_(kSize) {
  if (generate) GenerateDESKey(0, std::span<uint8_t, 8>(keyBytes_.data(), kSize));
}

void TDESKey::GetKey(std::span<uint8_t, 8> dest) const {
  std::memcpy(dest.data(), keyBytes_.data(), kSize);
}

void TDESKey::SetKey(std::span<const uint8_t, 8> key) {
  // Counted before the check because the new bytes stay stored even when Check throws: a stage
  // holding a cipher for the old key then keys again and meets the same refusal.
  ++changes_;
  keyBytes_.assign(key.data(), kSize);
  Check();
}

void TDESKey::Check() const {
  if (!std::all_of(keyBytes_.begin(), keyBytes_.end(), HasOddParity) ||
      IsWeakKey(keyBytes_.data())) {
    throw EDESCryptoOutput("Invalid DES key");
  }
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
  key_.Check();
  // A new cipher per pass is enough here, since iv_ carries the chain over from the previous pass.
  TDESCipher cipher(key_.Bytes().span(), iv_, encrypting_);
  ChainBlocks(cipher, data, length);
}

// The cipher continues the chain from call to call; iv_ follows it as the last ciphertext block.
void TDESCryptoOutput::ChainBlocks(TDESCipher& cipher, uint8_t* data, int32_t length) {
  // Working in place overwrites the input, so deciphering must save the last ciphertext block
  // before Apply, while enciphering has it only afterwards. For 24 bytes it is bytes 16 to 23.
  // `length` must be at least 8; both callers of CipherBlocks filter out 0.
  uint8_t* const lastBlock = data + length - iv_.size();
  if (!cipher.Encrypting()) std::copy(lastBlock, lastBlock + iv_.size(), iv_.begin());
  cipher.Apply(data, static_cast<size_t>(length));
  if (cipher.Encrypting()) std::copy(lastBlock, lastBlock + iv_.size(), iv_.begin());
}

void TDESCryptoOutput::WriteOrRaise(const void* data, int32_t count) {
  if (Target().Write(data, count) < count) throw EDESCryptoOutput("Some output not written");
}

void TDESCryptoOutput::CipherInPlace(uint8_t* data, int32_t length) {
  if (!HeaderDone() || TrailerDone() || Count() != 0 || length % 8 != 0) {
    throw EDESCryptoOutput("Cipher called out of turn");
  }
  if (length > 0) CipherBlocks(data, length);
}

int32_t TDESCryptoOutput::ProcessData(uint8_t* data, int32_t count) {
  // Rounds down to whole blocks: of 21 bytes, 16 are ciphered and reported as used, and 5 are left
  // over.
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
    // `count` must be 0 to 7 and `data` must have room for 8 bytes. With 3 remaining bytes, filler
    // goes to bytes 3 to 6 and byte 7 becomes 3; with 7 no filler is copied.
    std::copy(filler.begin(), filler.begin() + (7 - count), data + count);
    data[7] = static_cast<uint8_t>(count);
    // Goes through the virtual CipherBlocks, so a derived stage enciphers this block with its own
    // keys. The return value is `count`, not 8, because the padding was never input.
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
  // Reading the last byte brings the target back to its end, so the second seek is relative to
  // that. At size 24 with a last byte of 3 it moves back 5, to 19: two full blocks and 3 bytes
  // remain. The target must therefore be readable and seekable.
  target.Seek(-1, TSeekOrigin::soCurrent);
  target.ReadBuffer(&last, 1);
  if (last >= 8) throw Exception("Invalid input or wrong key[s]");
  target.SetSize(target.Seek(last - 8, TSeekOrigin::soCurrent));
}

// ---- TDESEde3CbcCryptoOutput --------------------------------------------------------------

TDESEde3CbcCryptoOutput::TDESEde3CbcCryptoOutput(bool randomIV, TStream& target)
    : TDESCryptoOutput(target), keys_(true), randomIV_(randomIV) {}

// Finishing must happen while keys_ and cipher_ exist: in the base destructor, virtual calls would
// reach the single-DES versions.
TDESEde3CbcCryptoOutput::~TDESEde3CbcCryptoOutput() { FinishOnDestroy(); }

int32_t TDESEde3CbcCryptoOutput::ProcessHeader(uint8_t* data, int32_t count) {
  if (!randomIV_) return 0;
  if (Encrypting()) {
    RandomBlock(0, iv_);
    WriteOrRaise(iv_.data(), static_cast<int32_t>(iv_.size()));
    return 0;
  }
  // With fewer than 8 bytes there is no complete IV, so nothing is taken and iv_ stays as it was.
  if (count < 8) return 0;
  std::copy(data, data + 8, iv_.begin());
  return 8;
}

int32_t TDESEde3CbcCryptoOutput::ProcessTrailer(uint8_t* data, int32_t count) {
  const int32_t consumed = TDESCryptoOutput::ProcessTrailer(data, count);
  // Released only after the inherited trailer, which still enciphers the final block with it.
  cipher_.reset();
  return consumed;
}

bool TDESEde3CbcCryptoOutput::CipherIsCurrent() const {
  // Each key's counter only grows, so an equal sum means that none of the three was set since the
  // keying.
  return cipher_ && keyedChanges_ == keys_.Changes() && cipher_->Encrypting() == Encrypting();
}

// Checks the three keys as every keying does ("Invalid DES key"), then keys the cipher from the
// current chaining vector.
void TDESEde3CbcCryptoOutput::KeyCipher() {
  // Dropped first, so that a refused key leaves no old cipher behind for a later pass to use.
  cipher_.reset();
  for (const TDESKey* key : {&keys_.Key1(), &keys_.Key2(), &keys_.Key3()}) key->Check();
  cipher_ = std::make_unique<TDESCipher>(keys_.Bundle().span(), iv_, Encrypting());
  keyedChanges_ = keys_.Changes();
}

void TDESEde3CbcCryptoOutput::CipherBlocks(uint8_t* data, int32_t length) {
  if (!CipherIsCurrent()) KeyCipher();
  ChainBlocks(*cipher_, data, length);
}

}  // namespace sekuvo

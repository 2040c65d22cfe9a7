// Triple-DES in CBC mode as an output stage, with the DES keys it is made of.
//
// TDESEde3CbcCryptoOutput enciphers with three independent keys in the EDE form (encipher with
// K1, decipher with K2, encipher with K3) and cipher block chaining. With a random IV the
// ciphertext starts with that IV in clear. The last block carries the system's own padding:
// the 0 to 7 remaining bytes, random filler, and as last byte the number of remaining bytes;
// an input whose length is a multiple of 8 thus gets a whole extra block ending in 0. The
// deciphering direction reads exactly that form back. TDESCryptoOutput is the single-DES base.
//
// Keys are checked (odd parity in every byte, none of the weak and semi-weak keys of FIPS 74)
// on SetKey and whenever a stage keys its cipher. The cipher itself is libgcrypt's. A stage keys
// one cipher at its first pass and keeps it until it is finished, keying it again when a key or
// the direction changes meanwhile. Key bytes and keyed ciphers are wiped when they are released.
// Random bytes come from the program's random generator, a fresh one for every 8-byte draw.
//
// The stages borrow their target and own their keys. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"
#include "securedoc/FltrStrm.h"

struct gcry_cipher_handle;

namespace sekuvo {

class EDESCryptoOutput : public Exception {
  using Exception::Exception;
};

using TDESBlock = std::array<uint8_t, 8>;

// 8 random bytes from a generator of their own; a non-zero `seed` is mixed in first (its four
// bytes, low byte first).
void RandomBlock(uint32_t seed, std::span<uint8_t, 8> dest);

// RandomBlock, then every byte given odd parity. Not yet tested for weakness.
void GenerateDESKey(uint32_t seed, std::span<uint8_t, 8> dest);

// DES (an 8-byte key) or Triple-DES (24 bytes: K1, K2, K3) in CBC mode, keyed and ready; the
// keyed state is wiped when the cipher is destroyed. The keys are not checked here.
class TDESCipher {
 public:
  // EDESCryptoOutput "Triple-DES: cipher not available" when the crypto library refuses.
  TDESCipher(std::span<const uint8_t> key, const TDESBlock& iv, bool encrypting);
  ~TDESCipher();
  TDESCipher(const TDESCipher&) = delete;
  TDESCipher& operator=(const TDESCipher&) = delete;

  bool Encrypting() const { return encrypting_; }
  // Ciphers `length` bytes (a multiple of 8) in place, continuing the chain of earlier calls.
  void Apply(uint8_t* data, size_t length);

 private:
  gcry_cipher_handle* handle_ = nullptr;
  bool encrypting_;
};

class TDESKey : public TObject {
 public:
  static constexpr size_t kSize = 8;

  // A generated key (random, odd parity) or, with `generate` false, eight zero bytes.
  explicit TDESKey(bool generate);

  void GetKey(std::span<uint8_t, 8> dest) const;
  // Stores the key and validates it at once: EDESCryptoOutput "Invalid DES key" for wrong
  // parity or a weak or semi-weak key.
  void SetKey(std::span<const uint8_t, 8> key);
  // EDESCryptoOutput "Invalid DES key" unless the key has odd parity and is not weak.
  void Check() const;
  // The key bytes in a buffer that wipes itself.
  TSecureBytes Bytes() const { return keyBytes_; }
  // How often the key has been set, refused keys included: a stage that keeps a keyed cipher
  // keys it again when this changes.
  uint64_t Changes() const { return changes_; }

 private:
  TSecureBytes keyBytes_;
  uint64_t changes_ = 0;
};

// Three DES keys, K1, K2, K3.
class TDESTrippleKey : public TObject {
 public:
  explicit TDESTrippleKey(bool generate) : key1_(generate), key2_(generate), key3_(generate) {}

  TDESKey& Key1() { return key1_; }
  TDESKey& Key2() { return key2_; }
  TDESKey& Key3() { return key3_; }
  const TDESKey& Key1() const { return key1_; }
  const TDESKey& Key2() const { return key2_; }
  const TDESKey& Key3() const { return key3_; }

  // Writes K1, K2, K3 (24 bytes) to the stream; EWriteError when it takes fewer.
  void WriteTo(TStream& stream) const;
  // K1, K2, K3 (24 bytes) in a buffer that wipes itself.
  TSecureBytes Bundle() const;
  // Changes of the three keys together (TDESKey::Changes).
  uint64_t Changes() const { return key1_.Changes() + key2_.Changes() + key3_.Changes(); }

 private:
  TDESKey key1_, key2_, key3_;
};

// Single-DES CBC with a generated key and a zero IV; deciphers until SetEncrypt(true).
class TDESCryptoOutput : public TOutputBuffer {
 public:
  static constexpr int32_t kCapacity = 8192;

  explicit TDESCryptoOutput(TStream& target);
  ~TDESCryptoOutput() override;

  // The direction; set before the first byte.
  void SetEncrypt(bool value) { encrypting_ = value; }
  bool Encrypting() const { return encrypting_; }
  // When deciphering, finishing removes the padding from the target (default true).
  void SetStripPadding(bool value) { stripPadding_ = value; }

  TDESKey& Key() { return key_; }
  // The chaining vector: the IV, then the last ciphertext block after every pass.
  const TDESBlock& IV() const { return iv_; }

  // Ciphers `length` bytes (a multiple of 8) in place, continuing the chain, and leaves them
  // there instead of writing them to the target: for a caller that moves large amounts itself
  // and so saves two copies. Only between whole-block passes, once the header is written and
  // before the trailer; EDESCryptoOutput "Cipher called out of turn" otherwise.
  void CipherInPlace(uint8_t* data, int32_t length);

 protected:
  // Ciphers the whole blocks in place, writes them and returns their length. EDESCryptoOutput
  // "Some output not written" when the target takes fewer.
  int32_t ProcessData(uint8_t* data, int32_t count) override;
  // Enciphering: the padded final block. Deciphering: checks the length and strips the
  // padding ("Invalid input or wrong key", "Invalid input or wrong key[s]").
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override;

  // Ciphers `length` bytes (a multiple of 8) in place, continuing the chain in iv_.
  virtual void CipherBlocks(uint8_t* data, int32_t length);
  // The same with a keyed cipher, keeping iv_ at the last ciphertext block.
  void ChainBlocks(TDESCipher& cipher, uint8_t* data, int32_t length);

  void WriteOrRaise(const void* data, int32_t count);

  TDESBlock iv_{};

 private:
  void StripPaddingFromTarget();

  bool encrypting_ = false;
  TDESKey key_;
  bool stripPadding_ = true;
};

// Three-key Triple-DES (EDE) CBC; with `randomIV` the ciphertext starts with a random IV.
class TDESEde3CbcCryptoOutput : public TDESCryptoOutput {
 public:
  TDESEde3CbcCryptoOutput(bool randomIV, TStream& target);
  ~TDESEde3CbcCryptoOutput() override;

  TDESTrippleKey& Keys() { return keys_; }
  bool RandomIV() const { return randomIV_; }

 protected:
  // Enciphering with a random IV: draws the IV and writes it before any ciphertext.
  // Deciphering: takes the first 8 bytes as the IV.
  int32_t ProcessHeader(uint8_t* data, int32_t count) override;
  // The inherited trailer, then the cipher context is released.
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override;
  void CipherBlocks(uint8_t* data, int32_t length) override;

 private:
  bool CipherIsCurrent() const;
  void KeyCipher();

  TDESTrippleKey keys_;
  bool randomIV_;
  // Keyed with K1, K2, K3 in the direction of the stage by the first pass; released (and
  // thereby wiped) when the stage is finished or destroyed.
  std::unique_ptr<TDESCipher> cipher_;
  uint64_t keyedChanges_ = 0;
};

}  // namespace sekuvo

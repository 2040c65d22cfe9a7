// The RSA public key, its XML form and its identifier.
//
// Key XML: document element RSAPublicKey with the big numbers modulus and publicExponent (each
// with bitcount, sign and hexvalue), an optional utcGenerated time and a PubKeyId that is
// written but ignored on reading. TXMLBigNum carries one big number to and from XML.
// TPersistentRSAKey holds the key numbers (owned, or borrowed from the caller) and the time the
// key was generated; TRSAPublicKey reads and writes the XML, computes the key identifier
// (SHA-1 of the exponent and the modulus, 40 uppercase hexadecimal digits) and encrypts.
// Key objects are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/System.h"
#include "pubkey/RSAEncr.h"
#include "pubkey/XMLSimpl.h"
#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

class EPersistentRSAKey : public Exception {
  using Exception::Exception;
};
class ERSAPublicKey : public EPersistentRSAKey {
  using EPersistentRSAKey::EPersistentRSAKey;
};

class TPersistentRSAKey : public TObject {
 public:
  TPersistentRSAKey() = default;
  ~TPersistentRSAKey() override { Clear(); }
  TPersistentRSAKey(const TPersistentRSAKey&) = delete;
  TPersistentRSAKey& operator=(const TPersistentRSAKey&) = delete;

  virtual void SaveToStream(TStream&) {}
  virtual void LoadFromStream(TStream&) {}
  virtual void Encrypt(const void* /*buffer*/, int32_t /*count*/, TStream& /*output*/) {}
  virtual void Decrypt(const void* /*buffer*/, int32_t /*count*/, TStream& /*output*/) {}

  // Frees an owned key (a borrowed one stays referenced) and forgets the generation time.
  void Clear();

  // Takes the key over, or refers to a key that the caller keeps alive. Either replaces what
  // was held.
  void SetKey(std::unique_ptr<TRSAKey> key);
  void BorrowKey(TRSAKey& key);
  const TRSAKey* Key() const { return FKey; }
  bool OwnsKey() const { return FOwnsKey; }

  bool GeneratedSet() const { return FGeneratedSet; }
  const os::SystemTime& Generated() const { return FGenerated; }
  void SetGenerated(const os::SystemTime& time);

 protected:
  TRSAKey* FKey = nullptr;
  bool FOwnsKey = false;
  os::SystemTime FGenerated;
  bool FGeneratedSet = false;

 private:
  std::unique_ptr<TRSAKey> ownedKey_;
};

class TRSAPublicKey : public TPersistentRSAKey {
 public:
  // Writes utcGenerated (the current UTC time when the key has none), PubKeyId and both numbers
  // with CR LF line breaks.
  void SaveToStream(TStream& stream) override;
  // Reads the key XML from the stream's current position. Raises ERSAPublicKey, EPersistentRSAKey,
  // ESimpleXMLParser or EConvertError; a failed load leaves an incomplete key.
  void LoadFromStream(TStream& stream) override;
  // Writes exactly k bytes of PKCS#1 v1.5 (type 2) ciphertext of the `count` bytes to `output`.
  void Encrypt(const void* buffer, int32_t count, TStream& output) override;
  // Writes the data of the type-1 block that the public operation finds in the `count` bytes.
  void Decrypt(const void* buffer, int32_t count, TStream& output) override;

  std::string Sha1Id();

 private:
  using TOperation = int32_t (*)(const uint8_t*, int32_t, uint8_t*, const TRSAKey&);
  void RunOperation(std::string_view name, TOperation operation, int32_t workSize,
                    const void* buffer, int32_t count, TStream& output);

  std::string FSha1Id;
};

class TXMLBigNum : public TObject {
 public:
  TXMLBigNum() = default;
  ~TXMLBigNum() override { Clear(); }
  TXMLBigNum(const TXMLBigNum&) = delete;
  TXMLBigNum& operator=(const TXMLBigNum&) = delete;

  void Clear();
  // Refers to `number` without owning it; the caller sets the name next.
  void Attach(const TBigNum* number);
  // Hands the number to the caller (a copy when it was borrowed); Clear follows.
  TBigNumPtr Detach();
  // Significant bits; EPersistentRSAKey "BigNum not allocated" without a number.
  int32_t NumBits() const;
  // Replaces the number from hexadecimal digits (white space skipped); false for any other
  // character or no digit at all.
  bool SetHex(std::string_view text);
  // Reads a big-number element; raises EPersistentRSAKey or EConvertError.
  void LoadFromXML(const TSimpleXMLNode* node);
  void SaveToStream(TStream& stream);

  const TBigNum* BigNum() const { return FBigNum; }
  int32_t BitCount() const { return FBitCount; }
  bool Negative() const { return FNegative; }
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  void SetLineBreaks(bool value) { FLineBreaks = value; }
  void SetDigitsPerLine(uint32_t value) { FDigitsPerLine = value; }

 private:
  [[noreturn]] void Fail(std::string_view message) const;

  const TBigNum* FBigNum = nullptr;
  TBigNumPtr ownedBigNum_;
  int32_t FBitCount = 0;
  bool FNegative = false;
  std::string FName;
  bool FLineBreaks = true;
  uint32_t FDigitsPerLine = 64;
};

// Uppercase hexadecimal magnitude, an even number of digits ("00" for zero), CR LF after every
// `digitsPerLine`-th digit except the last (0: one line).
std::string BigNumToHex(const TBigNum& number, uint32_t digitsPerLine);
// "yyyymmdd hhnnss" at two-second resolution; empty outside 1980 to 2107.
std::string FormatGeneratedTime(const os::SystemTime& time);
// The digits of "yyyymmdd hhnnss" back into a time; fields that do not convert stay 0.
os::SystemTime ParseGeneratedTime(std::string_view text);

}  // namespace sekuvo

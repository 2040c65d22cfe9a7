/*
 * Reads and writes an RSA public key as XML, runs the two public operations with it and derives
 * its SHA-1 id. LoadFromStream fills a fresh key through TXMLBigNum, which parses one number
 * element, and then puts both numbers to RSAPublicKeyUnusableReason; SaveToStream goes the other
 * way through the same class. Encrypt and Decrypt share RunOperation, which turns the lower
 * layer's errors into ERSAPublicKey. The key and number classes each pair a raw pointer, used for
 * access, with an owning pointer that is empty while the object is borrowed. The id is computed on
 * first use and cached.
 */
#include "pubkey/RSAPerst.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "formats/Ascii.h"
#include "platform/MultLang.h"
#include "pubkey/RSAKeyCheck.h"
#include "pubkey/SecureBytes.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "securedoc/SHA1Strm.h"

namespace sekuvo {
namespace {

constexpr std::string_view kCrLf = "\r\n";

void WriteText(TStream& stream, const std::string& text) {
  stream.Write(text.data(), static_cast<int32_t>(text.size()));
}

// The class library's StrToInt for the decimal bit count.
int32_t StrToInt(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading blank or plus sign and stops at the first foreign character, so
  // "2048 " is refused by the stop test and an overflowing number by the error code.
  if (text.empty() || error != std::errc() || stop != end) {
    throw EConvertError(Format("'%s' is not a valid integer value", {text}));
  }
  return value;
}

}  // namespace

// ---- TPersistentRSAKey ------------------------------------------------------------------

void TPersistentRSAKey::Clear() {
  // A borrowed key stays in place; LoadFromStream recognises it by FKey still being set after this
  // call.
  if (FOwnsKey) {
    ownedKey_.reset();
    FKey = nullptr;
    FOwnsKey = false;
  }
  FGeneratedSet = false;
}

void TPersistentRSAKey::SetKey(std::unique_ptr<TRSAKey> key) {
  ownedKey_ = std::move(key);
  FKey = ownedKey_.get();
  FOwnsKey = FKey != nullptr;
}

void TPersistentRSAKey::BorrowKey(TRSAKey& key) {
  ownedKey_.reset();
  FKey = &key;
  FOwnsKey = false;
}

void TPersistentRSAKey::SetGenerated(const os::SystemTime& time) {
  FGenerated = time;
  FGeneratedSet = true;
}

// ---- TRSAPublicKey ----------------------------------------------------------------------

void TRSAPublicKey::LoadFromStream(TStream& stream) {
  Clear();
  if (FKey != nullptr) throw ERSAPublicKey("LoadFromStream: RSAKey not owned");
  SetKey(std::make_unique<TRSAKey>());
  // The cached id belongs to the previous key; if kept, it would be returned for the new one.
  FSha1Id.clear();

  const TSimpleXMLNode document(stream);
  int moduli = 0, exponents = 0;
  if (document.Name() == "RSAPublicKey") {
    TXMLBigNum number;
    for (int i = 0; i < document.ChildCount(); ++i) {
      const TSimpleXMLNode& child = document.Child(i);
      if (child.Name() == "utcGenerated") {
        SetGenerated(ParseGeneratedTime(child.Value()));
      } else if (child.Name() == "modulus") {
        number.LoadFromXML(&child);
        FKey->Modulus = number.Detach();
        // Detach leaves number pointing at the value the key now owns; Clear drops that pointer.
        number.Clear();
        ++moduli;
      } else if (child.Name() == "publicExponent") {
        number.LoadFromXML(&child);
        FKey->PublicExponent = number.Detach();
        number.Clear();
        ++exponents;
      }
    }
  }
  // Counting catches a missing or repeated number and a wrong root element. One of each also means
  // that both pointers are set, which the dereferences below need.
  if (moduli != 1 || exponents != 1) {
    throw ERSAPublicKey(LoadResString(kSRSAKeyXmlNotFound));
  }
  const std::string unusable = RSAPublicKeyUnusableReason(
      {FKey->Modulus->Magnitude.span(), FKey->Modulus->Negative},
      {FKey->PublicExponent->Magnitude.span(), FKey->PublicExponent->Negative});
  if (!unusable.empty()) throw ERSAPublicKey("RSA key not usable: " + unusable);
}

void TRSAPublicKey::SaveToStream(TStream& stream) {
  if (!FGeneratedSet) SetGenerated(os::GetSystemTime());
  // Computed before the first write, so that a missing key or modulus raises while the stream is
  // still untouched.
  const std::string keyId = Sha1Id();
  WriteText(stream, "<RSAPublicKey>" + std::string(kCrLf));
  WriteText(stream, XMLElement("utcGenerated", FormatGeneratedTime(FGenerated)) + kCrLf.data());
  WriteText(stream, XMLElement("PubKeyId", keyId) + kCrLf.data());
  TXMLBigNum number;
  number.Attach(FKey->Modulus.get());
  // Attach clears the name, so SetName has to come after it.
  number.SetName("modulus");
  number.SaveToStream(stream);
  number.Attach(FKey->PublicExponent.get());
  number.SetName("publicExponent");
  number.SaveToStream(stream);
  WriteText(stream, "</RSAPublicKey>");
}

void TRSAPublicKey::Encrypt(const void* buffer, int32_t count, TStream& output) {
  // A missing key gives k = 0 here and is reported by RunOperation. With a 2048-bit key k is 256,
  // so 32 bytes of input get a buffer of 299, of which the operation fills 256.
  const int32_t k = FKey != nullptr ? FKey->Size() : 0;
  RunOperation("Encrypt", &RSAPublicEncrypt, std::max(count, 0) + k + 11, buffer, count, output);
}

void TRSAPublicKey::Decrypt(const void* buffer, int32_t count, TStream& output) {
  const int32_t k = FKey != nullptr ? FKey->Size() : 0;
  RunOperation("Decrypt", &RSAPublicDecrypt, std::max(count, 0) + k, buffer, count, output);
}

// The steps both operations share: key checks, a wiped working buffer, the unit's messages.
void TRSAPublicKey::RunOperation(std::string_view name, TOperation operation, int32_t workSize,
                                 const void* buffer, int32_t count, TStream& output) {
  const std::string prefix = std::string(name) + ": ";
  if (FKey == nullptr || !FKey->Modulus || !FKey->PublicExponent) {
    throw ERSAPublicKey(prefix + "no key");
  }
  if (FKey->PrivateExponent) throw ERSAPublicKey(prefix + "incorrect keytype");

  TSecureBytes work(static_cast<size_t>(workSize));
  int32_t length = 0;
  try {
    length = operation(static_cast<const uint8_t*>(buffer), count, work.data(), *FKey);
  } catch (const Exception& error) {
    throw ERSAPublicKey(prefix + error.Message());
  }
  // Zero can come from a block that decrypts to no data, which counts as a failure too.
  if (length <= 0) throw ERSAPublicKey(prefix + "failed");
  if (output.Write(work.data(), length) != length) {
    throw ERSAPublicKey(prefix + "cannot write output");
  }
}

std::string TRSAPublicKey::Sha1Id() {
  if (FKey == nullptr) {
    FSha1Id.clear();
    throw ERSAPublicKey("Sha1Id: No key");
  }
  if (!FSha1Id.empty()) return FSha1Id;

  const TBigNum* exponent = FKey->PublicExponent.get();
  // Word() is read only when the exponent fits in four bytes; a longer or missing one is replaced
  // by all ones. The word is hashed low byte first, so 65537 gives 01 00 01 00, followed by the
  // modulus high byte first.
  const uint32_t word = exponent == nullptr || exponent->NumBytes() > 4
                            ? 0xFFFFFFFFu
                            : static_cast<uint32_t>(*exponent->Word());
  std::vector<uint8_t> input = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  const TBigNum* modulus = FKey->Modulus.get();
  if (modulus == nullptr || modulus->IsZero()) throw ERSAPublicKey("Sha1Id: conversion problem");
  input.insert(input.end(), modulus->Magnitude.begin(), modulus->Magnitude.end());

  TSHA1DigestOutput digest;
  digest.Write(input.data(), static_cast<int32_t>(input.size()));
  digest.Flush(true);
  FSha1Id = digest.DigestText();
  return FSha1Id;
}

// ---- TXMLBigNum -------------------------------------------------------------------------

void TXMLBigNum::Clear() {
  ownedBigNum_.reset();
  FBigNum = nullptr;
  FBitCount = 0;
  FName.clear();
}

void TXMLBigNum::Attach(const TBigNum* number) {
  Clear();
  FBigNum = number;
  FBitCount = number != nullptr ? number->NumBits() : 0;
}

TBigNumPtr TXMLBigNum::Detach() {
  if (ownedBigNum_) return std::move(ownedBigNum_);
  return FBigNum != nullptr ? std::make_unique<TBigNum>(*FBigNum) : nullptr;
}

int32_t TXMLBigNum::NumBits() const {
  if (FBigNum == nullptr) Fail(LoadResString(kSBigNumNotAllocated));
  return FBigNum->NumBits();
}

bool TXMLBigNum::SetHex(std::string_view text) {
  ownedBigNum_.reset();
  FBigNum = nullptr;
  std::string digits;
  for (const char c : UpperCase(text)) {
    if (os::IsHexDigit(c)) {
      digits += c;
    } else if (c != 9 && c != 10 && c != 13 && c != 32) {
      return false;
    }
  }
  if (digits.empty()) return false;
  // An odd count gets a leading zero to fill the first byte: ABC becomes 0ABC and the bytes 0A BC.
  if (digits.size() % 2 != 0) digits.insert(0, 1, '0');
  TSecureBytes bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(os::HexDigitValue(digits[2 * i]) << 4 |
                                    os::HexDigitValue(digits[2 * i + 1]));
  }
  ownedBigNum_ = std::make_unique<TBigNum>(TBigNum::FromBytes(bytes.data(), bytes.size()));
  FBigNum = ownedBigNum_.get();
  return true;
}

void TXMLBigNum::LoadFromXML(const TSimpleXMLNode* node) {
  Clear();
  if (node == nullptr) return;
  FName = node->Name();
  // Children may come in any order, so the bit count and the sign are applied only after the loop,
  // when the number is known.
  bool bitCountGiven = false, signGiven = false;
  for (int i = 0; i < node->ChildCount(); ++i) {
    const TSimpleXMLNode& child = node->Child(i);
    if (child.Name() == "bitcount") {
      FBitCount = StrToInt(child.Value());
      bitCountGiven = true;
    } else if (child.Name() == "sign") {
      if (child.Value() == "+") {
        FNegative = false;
      } else if (child.Value() == "-") {
        FNegative = true;
      } else {
        Fail("Element " + FName + " has invalid value");
      }
      signGiven = true;
    } else if (child.Name() == "hexvalue") {
      if (!SetHex(child.Value())) Fail("Element " + FName + " has invalid value");
    } else {
      Fail("Parsing XML " + FName + " failed");
    }
  }
  if (FBigNum == nullptr) Fail("Element " + FName + " is not complete");
  if (bitCountGiven) {
    const int32_t bits = NumBits();
    // The count may exceed the true length by up to 7, which admits one rounded up to whole bytes:
    // 65537 has 17 bits, so 17 to 24 pass.
    if (FBitCount < bits || FBitCount > bits + 7) {
      Fail("Parsing XML " + FName + ": bitcount does not match hexvalue");
    }
  }
  // Clear emptied the object and only SetHex has set FBigNum since, so a number that got this far
  // is owned. SetNegative leaves zero positive.
  if (signGiven) ownedBigNum_->SetNegative(FNegative);
}

void TXMLBigNum::SaveToStream(TStream& stream) {
  FBitCount = NumBits();
  const std::string_view lineBreak = FLineBreaks ? kCrLf : std::string_view();
  const std::string brk(lineBreak);
  std::string opening;
  if (!FName.empty()) opening += XMLStartTag(FName) + brk;
  opening += XMLElement("bitcount", IntToStr(FBitCount)) +
             XMLElement("sign", FBigNum->Negative ? "-" : "+") + brk + XMLStartTag("hexvalue") +
             brk;
  std::string closing = brk + XMLEndTag("hexvalue") + brk;
  if (!FName.empty()) closing += XMLEndTag(FName) + brk;

  WriteText(stream, opening);
  WriteText(stream, BigNumToHex(*FBigNum, FLineBreaks ? FDigitsPerLine : 0));
  WriteText(stream, closing);
}

void TXMLBigNum::Fail(std::string_view message) const {
  throw EPersistentRSAKey(std::string(message));
}

// ---- Free functions ---------------------------------------------------------------------

std::string BigNumToHex(const TBigNum& number, uint32_t digitsPerLine) {
  if (number.IsZero()) return "00";
  std::string digits;
  for (const uint8_t byte : number.Magnitude) {
    digits += os::UpperHexDigit(byte >> 4);
    digits += os::UpperHexDigit(byte);
  }
  if (digits.front() == '0') digits.erase(0, 1);

  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    text += digits[i];
    if (digitsPerLine != 0 && (i + 1) % digitsPerLine == 0 && i + 1 < digits.size()) {
      text += kCrLf;
    }
  }
  // The zero goes back in after the lines are cut, so the first line can be one digit longer:
  // 65537 with 4 digits per line gives 01000, a break and 1.
  if (digits.size() % 2 != 0) text.insert(0, 1, '0');
  return text;
}

std::string FormatGeneratedTime(const os::SystemTime& time) {
  os::FileTime fileTime = 0;
  uint16_t dosDate = 0, dosTime = 0;
  // The time passes through the DOS format, which begins in 1980 and counts seconds in twos, so
  // the seconds written are even. A dosDate of 0x5A21 splits into 45, 1 and 1, giving 20250101. A
  // time that cannot be converted gives an empty text.
  if (!os::SystemTimeToFileTime(time, fileTime) ||
      !os::FileTimeToDosDateTime(fileTime, dosDate, dosTime)) {
    return {};
  }
  return Format("%.4d%.2d%.2d %.2d%.2d%.2d",
                {1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F, dosTime >> 11,
                 (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2});
}

// The k-th decimal digit of the text belongs to the k-th letter of "yyyymmddhhnnss"; a field's
// number is stored when the letter changes, so the appended "0" closes the last field read.
os::SystemTime ParseGeneratedTime(std::string_view text) {
  static constexpr std::string_view kLetters = "yyyymmddhhnnss";
  os::SystemTime time;
  const auto store = [&time](char letter, uint16_t value) {
    switch (letter) {
      case 'y':
        time.year = value;
        break;
      case 'm':
        time.month = value;
        break;
      case 'd':
        time.day = value;
        break;
      case 'h':
        time.hour = value;
        break;
      case 'n':
        time.minute = value;
        break;
      case 's':
        time.second = value;
        break;
      default:
        break;
    }
  };
  char letter = 0;
  uint16_t value = 0;
  size_t index = 0;
  // For 20250101 123045 the blank is skipped and the appended zero is the fifteenth digit, which
  // has no letter and so makes second 45 be stored. With 2025 alone it falls to the month and the
  // year is stored; with 20 it still belongs to the year, and nothing is stored.
  for (const char c : std::string(text) + "0") {
    if (c < '0' || c > '9') continue;
    const char owner = index < kLetters.size() ? kLetters[index] : char{0};
    ++index;
    if (owner != letter) {
      store(letter, value);
      letter = owner;
      value = 0;
    }
    // Digits after the fourteenth gather under letter 0, so a value that wraps there is never
    // stored.
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  return time;
}

}  // namespace sekuvo

// The few DER (ITU-T X.690) forms that RSA key files are made of: SEQUENCE, INTEGER (unsigned
// only), OCTET STRING, OBJECT IDENTIFIER, NULL and the context tags of PKCS#8's optional parts.
//
// Limits: definite lengths only, at most four length bytes; a reader refuses what does not fit
// its buffer, an INTEGER with a sign bit set, and a value left over where a structure should
// end. Everything is built in and read from buffers that wipe themselves, since the values are
// private key numbers. Pure functions and a reader owned by one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

class EDer : public Exception {
  using Exception::Exception;
};

enum TDerTag : uint8_t {
  kDerInteger = 0x02,
  kDerOctetString = 0x04,
  kDerNull = 0x05,
  kDerOid = 0x06,
  kDerSequence = 0x30,
};

// Tag, length, value.
TSecureBytes DerValue(uint8_t tag, std::span<const uint8_t> content);
// An unsigned number from big-endian bytes, with the zero byte in front that a set high bit
// needs.
TSecureBytes DerUnsigned(std::span<const uint8_t> bigEndian);
TSecureBytes DerSmallInteger(uint32_t value);
// `content` is the identifier's encoded bytes.
TSecureBytes DerOid(std::string_view content);
TSecureBytes DerNullValue();
// The values one after the other, in a SEQUENCE.
TSecureBytes DerSequenceOf(std::initializer_list<const TSecureBytes*> values);

// Reads values one after the other from a borrowed buffer.
class TDerReader {
 public:
  explicit TDerReader(std::span<const uint8_t> data) : data_(data) {}

  bool AtEnd() const { return data_.empty(); }
  // The tag of the next value; EDer at the end.
  uint8_t PeekTag() const;
  // The content of the next value, which must have `tag`; EDer naming `what` otherwise.
  std::span<const uint8_t> Next(uint8_t tag, std::string_view what);
  // An unsigned INTEGER's magnitude without leading zero bytes.
  std::span<const uint8_t> NextUnsigned(std::string_view what);
  uint32_t NextSmallInteger(std::string_view what);
  // An OBJECT IDENTIFIER's encoded bytes.
  std::string_view NextOid(std::string_view what);
  // EDer "<what>: unexpected data at its end" unless everything was read.
  void ExpectEnd(std::string_view what) const;

 private:
  std::span<const uint8_t> data_;
};

}  // namespace sekuvo::office

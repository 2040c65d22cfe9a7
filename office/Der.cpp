/*
 * Builds DER values from the inside out and reads them from the outside in. On the writing side
 * the functions end in DerValue, which puts tag and length before finished content, so a SEQUENCE
 * needs its members encoded first. On the reading side Next checks a header, hands out the content
 * and moves on; a nested structure is read by giving that content to another reader. Failures are
 * thrown as EDer through Refuse.
 */
#include "office/Der.h"

#include <string>

namespace sekuvo::office {
namespace {

[[noreturn]] void Refuse(std::string_view what, std::string_view problem) {
  throw EDer(std::string(what) + ": " + std::string(problem));
}

}  // namespace

TSecureBytes DerValue(uint8_t tag, std::span<const uint8_t> content) {
  TSecureBytes value;
  value.append(&tag, 1);
  const size_t length = content.size();
  if (length < 0x80) {
    const auto byte = static_cast<uint8_t>(length);
    value.append(&byte, 1);
  } else {
    uint8_t bytes[5];
    size_t count = 0;
    for (size_t rest = length; rest != 0; rest >>= 8) ++count;
    // Long form: the first byte is 0x80 plus the number of length bytes. A content of 300 bytes
    // (0x012C) gives count 2 and the header bytes 82 01 2C.
    bytes[0] = static_cast<uint8_t>(0x80 | count);
    for (size_t i = 0; i < count; ++i) {
      bytes[count - i] = static_cast<uint8_t>(length >> (8 * i));
    }
    value.append(bytes, count + 1);
  }
  value.append(content.data(), content.size());
  return value;
}

TSecureBytes DerUnsigned(std::span<const uint8_t> bigEndian) {
  while (bigEndian.size() > 1 && bigEndian[0] == 0) bigEndian = bigEndian.subspan(1);
  TSecureBytes content;
  // Without the extra byte, 0x80 would read back as negative; it is written as 02 02 00 80. Empty
  // input becomes the number 0, as 02 01 00.
  if (bigEndian.empty() || (bigEndian[0] & 0x80) != 0) content.resize(1);
  content.append(bigEndian.data(), bigEndian.size());
  return DerValue(kDerInteger, content.span());
}

TSecureBytes DerSmallInteger(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  // The fixed four bytes are trimmed there, so 2048 takes two content bytes, 08 00.
  return DerUnsigned(bytes);
}

TSecureBytes DerOid(std::string_view content) {
  return DerValue(kDerOid, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
}

TSecureBytes DerNullValue() { return DerValue(kDerNull, {}); }

TSecureBytes DerSequenceOf(std::initializer_list<const TSecureBytes*> values) {
  TSecureBytes content;
  for (const TSecureBytes* value : values) content.append(value->data(), value->size());
  return DerValue(kDerSequence, content.span());
}

uint8_t TDerReader::PeekTag() const {
  if (data_.empty()) Refuse("key file", "a value is missing");
  return data_[0];
}

std::span<const uint8_t> TDerReader::Next(uint8_t tag, std::string_view what) {
  if (data_.size() < 2) Refuse(what, "missing");
  if (data_[0] != tag) Refuse(what, "not of the expected type");
  size_t length = data_[1];
  size_t header = 2;
  if (length >= 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 4) Refuse(what, "length not in definite form of up to four bytes");
    if (data_.size() < 2 + count) Refuse(what, "cut short");
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | data_[2 + i];
    header += count;
  }
  // The checks above guarantee that the header fits, so the subtraction cannot wrap. Comparing
  // this way also avoids adding an untrusted length to the header size.
  if (length > data_.size() - header) Refuse(what, "cut short");
  const std::span<const uint8_t> content = data_.subspan(header, length);
  // The reader moves on only after the checks have passed. The returned span still points into the
  // caller's buffer, which has to outlive it.
  data_ = data_.subspan(header + length);
  return content;
}

std::span<const uint8_t> TDerReader::NextUnsigned(std::string_view what) {
  std::span<const uint8_t> content = Next(kDerInteger, what);
  if (content.empty() || (content[0] & 0x80) != 0) Refuse(what, "not a positive number");
  while (content.size() > 1 && content[0] == 0) content = content.subspan(1);
  return content;
}

uint32_t TDerReader::NextSmallInteger(std::string_view what) {
  const std::span<const uint8_t> content = NextUnsigned(what);
  // Leading zero bytes are gone by now, so five encoded bytes with a zero in front still fit.
  if (content.size() > 4) Refuse(what, "too large");
  uint32_t value = 0;
  for (const uint8_t byte : content) value = value << 8 | byte;
  return value;
}

std::string_view TDerReader::NextOid(std::string_view what) {
  const std::span<const uint8_t> content = Next(kDerOid, what);
  return {reinterpret_cast<const char*>(content.data()), content.size()};
}

void TDerReader::ExpectEnd(std::string_view what) const {
  if (!data_.empty()) Refuse(what, "unexpected data at its end");
}

}  // namespace sekuvo::office

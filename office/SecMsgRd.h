// The secured-message reader: takes a secured questionnaire file apart as it streams in, the
// exact inverse of the program's converter and document coder, and checks every layer's
// layout on the way:
//
//   1. the two boundary lines around the body and the outer Base64 layer (the shared frame
//      reader, securedoc/FrameRd.h);
//   2. the secure document: the XML declaration, KlovexMessage, one element per line in the
//      order the program writes them, the fixed algorithm names, PubKeyId as 40 hexadecimal
//      digits, SymKey as lines of hexadecimal digits, SrcDataSize a number, SrcDataHashVal 40
//      hexadecimal digits;
//   3. the inner Base64 layer of SrcData (lines of 72), handed on as ciphertext while it is
//      decoded, and a ciphertext of an IV and whole blocks.
//
// Nothing is kept but the descriptive fields, each at most kMostFieldBytes: memory stays flat
// whatever the size of the file. Nothing here needs a key; the wrapped key and the
// ciphertext go to the handler, which deciphers. Any deviation raises ESecuredMessage saying
// what is wrong. A reader belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo::office {

class ESecuredMessage : public Exception {
  using Exception::Exception;
};

// The longest line of the secure document and the longest value of an element (its
// character references undecoded): room for the longest path a respondent's system has.
inline constexpr size_t kMostFieldBytes = size_t{512} * 1024;

struct TSecuredMessage {
  // The document's elements in order: name and the text between the tags as written
  // (character references undecoded; SymKey and SrcData are not kept here).
  std::vector<std::pair<std::string, std::string>> fields;
  std::string keyId;                // PubKeyId, 40 uppercase hexadecimal digits
  std::vector<uint8_t> wrappedKey;  // the RSA result, most significant byte first
  std::string hash;                 // SrcDataHashVal, 40 uppercase hexadecimal digits (at End)
  int32_t size = 0;                 // SrcDataSize
  uint64_t cipherTextBytes = 0;     // IV, whole blocks, final block (at End)

  // The raw value, or empty text when the element is absent.
  const std::string& Raw(std::string_view name) const;
  bool Has(std::string_view name) const;
  // The value with its character references decoded, as UTF-8.
  std::string Text(std::string_view name) const;
};

// What a reader finds, in the order of the file. A handler may raise to stop the reading.
class TSecuredMessageHandler {
 public:
  virtual ~TSecuredMessageHandler() = default;
  // Every element before SrcData has been read and checked.
  virtual void Envelope(const TSecuredMessage& message) = 0;
  // The next bytes of the ciphertext, the IV first.
  virtual void CipherText(const uint8_t* data, size_t size) = 0;
  // The whole file has been read and checked.
  virtual void End(const TSecuredMessage& message) = 0;
};

class TSecuredMessageReader {
 public:
  explicit TSecuredMessageReader(TSecuredMessageHandler& handler);
  ~TSecuredMessageReader();
  TSecuredMessageReader(const TSecuredMessageReader&) = delete;
  TSecuredMessageReader& operator=(const TSecuredMessageReader&) = delete;

  void Feed(std::string_view data);
  // The end of the file: the last checks, then the handler's End.
  void Finish();
  // True once the opening boundary line has been seen: the text is meant as a secured message.
  bool Framed() const;

 private:
  class TDocument;
  std::unique_ptr<TDocument> document_;
};

// The whole text at once, ciphertext kept (for small texts: the tests and the fuzzer).
struct TReadMessage {
  TSecuredMessage message;
  std::vector<uint8_t> cipherText;
};
TReadMessage ReadSecuredMessage(std::string_view file);

// Character references (&#xHEX;) of an escaped element value turned into UTF-8; linear time.
std::string DecodeReferences(std::string_view value);

}  // namespace sekuvo::office

// The secured-message reader: takes a secured questionnaire file apart, the exact inverse of
// the program's converter and document coder, and checks every layer's layout on the way:
//
//   1. the two boundary lines around the body (the explanation before them and what follows,
//      normally two zero bytes, are not covered by any check and are ignored);
//   2. the outer Base64 layer: lines of 64, an empty line after every 100th, a closing line;
//   3. the secure document: the XML declaration, KlovexMessage, one element per line in the
//      order the program writes them, the fixed algorithm names, PubKeyId as 40 hexadecimal
//      digits, SymKey as lines of hexadecimal digits, SrcDataSize a number, SrcDataHashVal 40
//      hexadecimal digits;
//   4. the inner Base64 layer of SrcData (lines of 72) and a ciphertext of an IV and whole
//      blocks.
//
// Mail programs may turn the line breaks of a text attachment into line feeds: the lines
// outside the outer Base64 layer may end in LF or CR LF. Inside it the document is protected
// and must be exact. Nothing here needs a key; the wrapped key and the ciphertext are handed
// on for the opener. Any deviation raises ESecuredMessage saying what is wrong. Pure
// function; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo::office {

class ESecuredMessage : public Exception {
  using Exception::Exception;
};

struct TSecuredMessage {
  // The document's elements in order: name and the text between the tags as written
  // (character references undecoded; SymKey and SrcData are not kept here).
  std::vector<std::pair<std::string, std::string>> fields;
  std::string keyId;                // PubKeyId, 40 uppercase hexadecimal digits
  std::vector<uint8_t> wrappedKey;  // the RSA result, most significant byte first
  std::vector<uint8_t> cipherText;  // IV, whole blocks, final block
  std::string hash;                 // SrcDataHashVal, 40 uppercase hexadecimal digits
  int32_t size = 0;                 // SrcDataSize

  // The raw value, or empty text when the element is absent.
  const std::string& Raw(std::string_view name) const;
  bool Has(std::string_view name) const;
  // The value with its character references decoded, as UTF-8.
  std::string Text(std::string_view name) const;
};

TSecuredMessage ReadSecuredMessage(std::string_view file);

// Character references (&#xHEX;) of an escaped element value turned into UTF-8.
std::string DecodeReferences(std::string_view value);

}  // namespace sekuvo::office

// Opens one secured questionnaire with the office's private key: reads the secured message
// (SecMsgRd), checks the key identifier against the key, unwraps the document key (24 bytes,
// odd parity, no weak DES key), deciphers Triple-DES CBC, applies the final-block rule, checks
// size and SHA-1, and only then writes the questionnaire, whole, under its original file name
// made safe, never replacing a file.
//
// The envelope's descriptive fields (respondent, survey, times, the file name) carry no check
// of their own: a changed field is not detected. The key identifier, the wrapped key, the
// ciphertext and the hash are all checked. Any thread; one key may serve several at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "office/OfficeKey.h"
#include "office/SecMsgRd.h"

namespace sekuvo::office {

struct TOpenResult {
  bool opened = false;
  std::string messageNumber;  // TransActID without braces; empty when not readable
  std::string respondent, survey;
  int64_t plainSize = -1;  // the questionnaire's size; -1 when unknown
  uint64_t securedSize = 0;
  std::string written;  // the path of the questionnaire written
  std::string problem;  // why the file was refused
};

class TOpener {
 public:
  // `outDir` must exist.
  TOpener(const TOfficeKey& key, std::string outDir);

  // Never raises: every failure is a refusal with its reason.
  TOpenResult Open(const std::string& path) const;
  // The same for a secured text already read (the attachment of a mail).
  TOpenResult OpenText(std::string_view text) const;

 private:
  const TOfficeKey& key_;
  std::string keyId_;
  std::string outDir_;
};

// The last component of a sender's path (either separator), without control characters,
// leading dots or blanks and trailing dots or blanks, at most 200 bytes of UTF-8; `fallback`
// when nothing usable is left.
std::string SafeFileName(std::string_view description, const std::string& fallback);

}  // namespace sekuvo::office

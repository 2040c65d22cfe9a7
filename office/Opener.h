// Opens one secured questionnaire with the office's private key, as it streams in: reads the
// secured message (SecMsgRd), checks the key identifier against the key, unwraps the document
// key (24 bytes, odd parity, no weak DES key), deciphers Triple-DES CBC into a file without a
// name in the output folder while SHA-1 runs over it, applies the final-block rule, checks
// size and SHA-1, and only then links the questionnaire, whole, under its original file name
// made safe (or the next free variant, name-2.ext, name-3.ext ...), never replacing a file.
// Memory stays flat whatever the size.
//
// The envelope's descriptive fields (respondent, survey, times, the file name) carry no check
// of their own: a changed field is not detected. The key identifier, the wrapped key, the
// ciphertext and the hash are all checked. Any thread; one key may serve several at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "office/Ledger.h"
#include "office/OfficeKey.h"
#include "office/SecMsgRd.h"

namespace sekuvo::office {

struct TOpenResult {
  bool framed = false;  // a boundary line was found: the text is meant as a secured message
  bool opened = false;
  bool duplicate = false;     // its message number was opened before: nothing was written
  std::string messageNumber;  // TransActID without braces; empty when not readable
  std::string respondent, survey;
  int64_t plainSize = -1;  // the questionnaire's size; -1 when unknown
  uint64_t securedSize = 0;
  std::string written;  // the path of the questionnaire written
  std::string problem;  // why the file was refused
};

// Takes the next piece of a text.
using TTake = std::function<void(std::string_view)>;

// Hands the bytes of the file `path` to `take` piece by piece. Returns an empty text, or why
// the file could not be read (missing, a directory, no permission ...).
std::string ReadInPieces(const std::string& path, const TTake& take);

class TOpener {
 public:
  // `outDir` must exist. With a ledger, a message number it knows as opened is a duplicate,
  // and an opened questionnaire's number stays claimed until the caller records it.
  TOpener(const TOfficeKey& key, std::string outDir, TLedger* ledger = nullptr);

  // Never raises: every failure is a refusal with its reason.
  TOpenResult Open(const std::string& path) const;
  // The same for a secured text already read.
  TOpenResult OpenText(std::string_view text) const;
  // The same for a text that `feed` hands over piece by piece: it calls its argument with
  // every piece in order and returns an empty text, or a reason why it could not read on.
  // `framed` in the result tells whether the text had a boundary line at all.
  using TFeed = std::function<std::string(const TTake&)>;
  TOpenResult OpenStream(const TFeed& feed) const;

 private:
  // The next free name in the output folder for `name`, starting after the ones this opener
  // took already; links `file` under it.
  std::string LinkUnderFreeName(class TUnnamedFile& file, const std::string& name) const;

  const TOfficeKey& key_;
  std::string keyId_;
  std::string outDir_;
  TLedger* ledger_;
  mutable std::mutex namesMutex_;
  mutable std::map<std::string, int> nextNumber_;  // name -> the variant to try first
};

// The last component of a sender's path (either separator), without control characters and
// Unicode format characters (the bidirectional overrides and marks among them), leading dots or
// blanks and trailing dots or blanks, at most 200 bytes of UTF-8; `fallback` when nothing usable is
// left.
std::string SafeFileName(std::string_view description, const std::string& fallback);

}  // namespace sekuvo::office

// Finds the secured questionnaires in a mail store: the messages of a Maildir (its cur/ and
// new/ folders) or an mbox file, and in every message each part that holds content (an
// attachment or a body, whatever its name or type), also inside forwarded messages
// (message/rfc822). Whether a part is a secured questionnaire is for its reader to tell, by
// the frame; a part's content is handed over decoded from its transfer encoding, piece by
// piece, never held whole. MIME is GMime's. A scan of one message file belongs to one thread;
// several files may be scanned at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo::office {

class EMailScan : public Exception {
  using Exception::Exception;
};

struct TMessageFile {
  std::string path;
  bool mbox = false;  // many messages (an mbox) or one (a Maildir entry)
  std::string name;   // what reports call it; the path when empty
};

// The message files of a store: a directory is read as a Maildir (its entries sorted by name),
// a file as an mbox. EMailScan when it is neither or cannot be read.
std::vector<TMessageFile> MessageFilesOf(const std::string& store);

// What a scan finds, message by message.
struct TMailVisitor {
  // Takes the next piece of a part's decoded content.
  using TTake = std::function<void(std::string_view)>;
  // Hands every piece of the part to `take`; returns an empty text or why it could not.
  using TFeed = std::function<std::string(const TTake& take)>;

  // A part of the message `source` (the file, or the mbox and the message's number).
  std::function<void(const std::string& source, const TFeed& feed)> part;
  // After the last part of a message.
  std::function<void(const std::string& source)> messageEnd;
};

// Every message of `file`, every part of each. EMailScan when the file cannot be read.
void ScanMessageFile(const TMessageFile& file, const TMailVisitor& visitor);

}  // namespace sekuvo::office

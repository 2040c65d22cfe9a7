// Finds the secured questionnaires in a mail store: the messages of a Maildir (its cur/ and
// new/ folders) or an mbox file, and in every message each part that holds content (an
// attachment or a body, whatever its name or type), also inside forwarded messages
// (message/rfc822). Whether a part is a secured questionnaire is for its reader to tell, by
// the frame; a part's content is handed over decoded from its transfer encoding, piece by
// piece, never held whole. MIME is GMime's. A scan of one message file, or of one message of an
// mbox, belongs to one thread; several may run at once.
#pragma once

#include <cstdint>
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

// Where one message of an mbox lies: from its "From " line up to the line break before the next
// one, or to the end.
struct TMboxMessage {
  uint64_t begin = 0, end = 0;
};

// Splits an mbox into its messages as it is fed, piece by piece: a message begins with every
// line that begins with "From ", the line mboxo and mboxrd writers put before each message
// (quoting such a line inside one as ">From "), as GMime's mbox parser splits it. What comes
// before the first such line belongs to no message. One pass, linear; one thread.
class TMboxSplitter {
 public:
  void Feed(std::string_view piece);
  // The messages found, the last ending where the input ended.
  std::vector<TMboxMessage> Finish() const;

 private:
  static constexpr size_t kNoLineStart = static_cast<size_t>(-1);

  uint64_t fed_ = 0;                    // bytes fed before the current piece
  uint64_t lineStart_ = 0;              // where the line being matched began
  uint64_t lineBreak_ = 0;              // the bytes of the line break before it (CR LF or LF)
  size_t matched_ = 0;                  // bytes of "From " matched at lineStart_, or kNoLineStart
  char lastByte_ = 0;                   // of the pieces before
  std::vector<TMboxMessage> messages_;  // the last one's end still open
};

// The messages of the mbox `file`, read once. EMailScan when it cannot be read.
std::vector<TMboxMessage> MboxMessagesOf(const TMessageFile& file);

// Every part of the message numbered `number` (from 1) of the mbox `file`, which lies at
// `where`: reports and parts name it as ScanMessageFile does, so that the messages of one mbox
// may be scanned on several threads at once. EMailScan when the file cannot be read.
void ScanMboxMessage(const TMessageFile& file, size_t number, TMboxMessage where,
                     const TMailVisitor& visitor);

}  // namespace sekuvo::office

// Finds the secured questionnaires in a mail store: every attachment named NAARZEB.TXT
// (compared without case) of every message of a Maildir (its cur/ and new/ folders) or an
// mbox file. MIME is GMime's; each attachment is decoded from its transfer encoding.
// Called from one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo::office {

class EMailScan : public Exception {
  using Exception::Exception;
};

struct TMailAttachment {
  std::string source;  // where it was found: the message file, or the mbox and the message
  std::string bytes;   // the attachment, decoded
};

// A directory is read as a Maildir, a file as an mbox. EMailScan when it cannot be read.
std::vector<TMailAttachment> FindSecuredAttachments(const std::string& store);

}  // namespace sekuvo::office

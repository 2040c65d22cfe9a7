// The message of one MAPISendMail call as plain texts: what every way of reaching the mail
// program needs. Recipients lose their "SMTP:" prefix (a recipient without address goes by its
// name); every other text stays exactly as the caller gave it.
#pragma once

#include <string>
#include <vector>

#include "mail/MapiTypes.h"

namespace sekuvo::desktop {

struct Attachment {
  std::string path;  // the file as the mail program should read it
  std::string name;  // the name the recipient sees: the file name part of `path`
};

struct ComposeRequest {
  std::vector<std::string> to, cc, bcc;
  std::string subject;
  std::string body;
  std::vector<Attachment> attachments;
};

// Fills `request` from `message`; SUCCESS_SUCCESS, or the Simple MAPI code of the fault (a
// recipient of another class, an attachment that is missing or unreadable). An attachment
// whose lpszFileName differs from its file's name gets a copy under that name in a folder of
// its own beside the file.
ULONG ReadMessage(const MapiMessage& message, ComposeRequest& request);

}  // namespace sekuvo::desktop

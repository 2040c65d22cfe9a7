// The message of one MAPISendMail call as plain texts: what every way of reaching the mail
// program needs. Recipients lose their "SMTP:" prefix and keep their name beside the address;
// every other text stays exactly as the caller gave it. Plain values; any thread may call these.
#pragma once

#include <string>
#include <vector>

#include "mail/MapiTypes.h"

namespace sekuvo::desktop {

struct Attachment {
  std::string path;  // the file as the mail program should read it
  std::string name;  // the name the recipient sees: the file name part of `path`
};

// One recipient: an address (empty when the caller gave only a name, or an "address" without
// '@', which is a name) and the name shown beside it (empty when it is the address itself).
struct Recipient {
  std::string name;
  std::string address;
};

// The recipient as a mailbox of a mail header (RFC 5322): the address alone, `name <address>`,
// or the name alone, the name between double quotes when it holds anything but letters,
// digits, blanks and the characters an atom may hold (so a comma never splits it).
std::string Mailbox(const Recipient& recipient);

// The bare addresses of the recipients that have one, for a receiver that takes nothing else.
std::vector<std::string> Addresses(const std::vector<Recipient>& recipients);

struct ComposeRequest {
  std::vector<Recipient> to, cc, bcc;
  std::string subject;
  std::string body;
  std::vector<Attachment> attachments;
};

// Copies the file `from` to the new file `to` (mode 0600); false when either fails.
bool CopyToNewFile(const std::string& from, const std::string& to);

// Fills `request` from `message`; SUCCESS_SUCCESS, or the Simple MAPI code of the fault (a
// recipient of another class, an attachment that is missing or unreadable). An attachment
// whose lpszFileName differs from its file's name gets a copy under that name in a folder of
// its own beside the file.
ULONG ReadMessage(const MapiMessage& message, ComposeRequest& request);

}  // namespace sekuvo::desktop

// A mailbox on the office's mail server, over IMAP with TLS (libcurl): the messages not yet
// handled, each fetched into a file, and the marks set once its questionnaires are safely
// written. A message counts as handled when it carries the keyword SekuvoOpened (set with
// \Seen), so that reading a message, which makes it seen, never makes it handled; a message
// whose questionnaires could not all be written is made unseen again.
//
// TLS is required (imaps://, or imap:// with STARTTLS) and the server's certificate is checked
// against the system's authorities or a given file. The password is never logged. One
// connection, used by one thread at a time. Failures raise EImapBox with libcurl's reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo::office {

class EImapBox : public Exception {
  using Exception::Exception;
};

struct TImapSettings {
  std::string url;       // imaps://host[:port]/MAILBOX
  std::string user;      // empty: the one in the URL
  std::string password;  // from the password file
  std::string caFile;    // empty: the system's authorities
};

// `url` without the user and password it may carry, for messages.
std::string ShownUrl(const std::string& url);

class TImapBox {
 public:
  explicit TImapBox(TImapSettings settings);
  ~TImapBox();
  TImapBox(const TImapBox&) = delete;
  TImapBox& operator=(const TImapBox&) = delete;

  // The UIDs of the messages without the keyword, oldest first.
  std::vector<uint64_t> Unhandled();
  // The whole message into the file `path`.
  void Fetch(uint64_t uid, const std::string& path);
  // Handled: the keyword and \Seen; then moved to `folder` when one is given.
  void MarkHandled(uint64_t uid, const std::string& folder);
  // Not handled after all: \Seen taken away again.
  void MarkUnseen(uint64_t uid);

 private:
  // Runs `command` on the mailbox; returns what the server answered (the untagged lines).
  std::string Command(const std::string& command);
  void Perform(const std::string& what);

  TImapSettings settings_;
  void* curl_;
  std::string received_;
};

}  // namespace sekuvo::office

/*
 * Turns one MapiMessage into a ComposeRequest of owned strings and checked attachment paths, and
 * formats its recipients for a receiver. ReadMessage empties the request, copies the texts, then
 * sends recipients through RecipientOf and files through AddAttachment. The first fault ends the
 * run with its MAPI code, so the request is complete only after SUCCESS_SUCCESS. An attachment
 * shown under another name gets a link or copy on disk, which stays there after ReadMessage
 * returns.
 */
#include "providers/desktop/ComposeRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace sekuvo::desktop {
namespace {

// A null text counts as empty, since a string_view must not be built from null. The view borrows
// the caller's memory, so callers copy it into a string.
std::string_view Text(const char* text) { return text == nullptr ? std::string_view() : text; }

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole text comes back.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The text without its "SMTP:" prefix (in any case).
std::string_view WithoutSmtpPrefix(std::string_view address) {
  constexpr std::string_view kPrefix = "SMTP:";
  if (address.size() < kPrefix.size()) return address;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    const char c = address[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kPrefix[i]) {
      return address;
    }
  }
  return address.substr(kPrefix.size());
}

// A name as a mail header writes it, without its double quotes and their backslashes.
std::string Unquoted(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return std::string(name);
  std::string text;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    // The bound keeps the closing quote from being taken as an escaped character; a backslash just
    // before it stays as text.
    if (name[i] == '\\' && i + 2 < name.size()) ++i;
    text += name[i];
  }
  return text;
}

Recipient RecipientOf(const MapiRecipDesc& recipient) {
  Recipient result{std::string(Text(recipient.lpszName)),
                   std::string(WithoutSmtpPrefix(Text(recipient.lpszAddress)))};
  // An address written as a mailbox, `Name <address>`: its parts.
  const size_t open = result.address.rfind('<');
  if (!result.address.empty() && result.address.back() == '>' && open != std::string::npos) {
    // The copy is needed because result.address is overwritten while the name is still to be cut
    // from the same text.
    const std::string mailbox = result.address;
    result.address = mailbox.substr(open + 1, mailbox.size() - open - 2);
    if (result.name.empty()) result.name = Unquoted(std::string_view(mailbox).substr(0, open));
  }
  // Text without '@' is no address: a name the user completes in the mail program.
  if (result.address.find('@') == std::string::npos) {
    // A name the caller gave separately wins; the text without '@' is then dropped.
    if (result.name.empty()) result.name = result.address;
    result.address.clear();
  }
  if (result.name == result.address) result.name.clear();
  return result;
}

// Bytes from 0x80 up pass, so UTF-8 names need no quotes. A dot does not pass, so "J. Smith" gets
// quoted.
bool IsAtomText(const std::string& text) {
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       static_cast<unsigned char>(c) >= 0x80 ||
                       std::string_view(" !#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  return true;
}

// The file under the name the recipient should see: the file itself when its name is that
// name, else a copy in a new folder beside it. Empty when no copy can be made.
std::string UnderName(const std::string& path, const std::string& name) {
  if (name.empty() || name == BaseName(path)) return path;
  std::string folder = path.substr(0, path.rfind('/') + 1) + "attach-XXXXXX";
  // mkdtemp writes the unique name over the six X in place, so `folder` is the real path from here
  // on. A fresh folder means `name` cannot clash with an existing file.
  if (mkdtemp(folder.data()) == nullptr) return {};
  std::string copy = folder + "/" + name;
  // A hard link costs no copying; where the file system refuses one, the contents are copied.
  if (link(path.c_str(), copy.c_str()) == 0 || CopyToNewFile(path, copy)) return copy;
  rmdir(folder.c_str());
  return {};
}

ULONG AddAttachment(const MapiFileDesc& file, ComposeRequest& request) {
  const std::string path(Text(file.lpszPathName));
  struct stat status {};
  // The path must be absolute, which UnderName also relies on when it cuts the folder off. A
  // directory or a pipe counts as not found.
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return MAPI_E_ATTACHMENT_NOT_FOUND;
  }
  if (access(path.c_str(), R_OK) != 0) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  // Only a plain file name can name the attachment; anything with a folder in it is ignored.
  std::string name(Text(file.lpszFileName));
  if (name.find('/') != std::string::npos || name == "." || name == "..") name.clear();
  const std::string shown = UnderName(path, name);
  if (shown.empty()) return MAPI_E_ATTACHMENT_WRITE_FAILURE;
  request.attachments.push_back({shown, BaseName(shown)});
  return SUCCESS_SUCCESS;
}

}  // namespace

bool CopyToNewFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes an existing `to` a failure, so no file is ever overwritten.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // A short write, as on a full disk, counts as failure.
    ok = write(out, buffer, static_cast<size_t>(got)) == got;
  }
  close(in);
  // close can be the first call to report a failed write, so its result counts too.
  if (out >= 0 && close(out) != 0) ok = false;
  return ok;
}

std::string Mailbox(const Recipient& recipient) {
  if (recipient.name.empty()) return recipient.address;
  std::string name = recipient.name;
  if (!IsAtomText(name) || name.front() == ' ' || name.back() == ' ') {
    std::string quoted = "\"";
    for (const char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    name = quoted + '"';
  }
  return recipient.address.empty() ? name : name + " <" + recipient.address + ">";
}

std::vector<std::string> Addresses(const std::vector<Recipient>& recipients) {
  std::vector<std::string> addresses;
  for (const Recipient& recipient : recipients) {
    if (!recipient.address.empty()) addresses.push_back(recipient.address);
  }
  return addresses;
}

ULONG ReadMessage(const MapiMessage& message, ComposeRequest& request) {
  request = ComposeRequest{};
  request.subject = Text(message.lpszSubject);
  request.body = Text(message.lpszNoteText);
  // A null array is a fault only when the count says it has entries.
  if (message.nRecipCount > 0 && message.lpRecips == nullptr) return MAPI_E_INVALID_RECIPS;
  for (ULONG i = 0; i < message.nRecipCount; ++i) {
    const MapiRecipDesc& recipient = message.lpRecips[i];
    std::vector<Recipient>* list = nullptr;
    switch (recipient.ulRecipClass) {
      case MAPI_TO:
        list = &request.to;
        break;
      case MAPI_CC:
        list = &request.cc;
        break;
      case MAPI_BCC:
        list = &request.bcc;
        break;
      default:
        return MAPI_E_BAD_RECIPTYPE;
    }
    Recipient each = RecipientOf(recipient);
    // Neither name nor address leaves the field for the user to fill in.
    if (!each.name.empty() || !each.address.empty()) list->push_back(std::move(each));
  }
  if (message.nFileCount > 0 && message.lpFiles == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
  for (ULONG i = 0; i < message.nFileCount; ++i) {
    const ULONG result = AddAttachment(message.lpFiles[i], request);
    if (result != SUCCESS_SUCCESS) return result;
  }
  return SUCCESS_SUCCESS;
}

}  // namespace sekuvo::desktop

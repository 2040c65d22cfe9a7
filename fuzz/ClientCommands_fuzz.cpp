// Builds each mail program's compose command line for a message made from arbitrary bytes, then
// reads it back under that program's own rules (Thunderbird's -compose pairs, the mailto: URI
// of Evolution, Claws Mail and Sylpheed with their --attach list, KMail's options) and compares
// recipients, subject, body and attachment with the message. A difference is a fault: the
// program would put something else into its compose window.
//
// The input holds the message's texts separated by zero bytes: To name, To address, Cc name,
// Cc address, subject, body, attachment path. Addresses keep only the characters of a plain
// address and get a domain; names, subject, body and path may hold anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "providers/desktop/ClientCommands.h"
#include "providers/desktop/ComposeRequest.h"

namespace {

using sekuvo::desktop::ClientFamily;
using sekuvo::desktop::ComposeRequest;
using sekuvo::desktop::Recipient;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decoding as the clients do it: a '%' without two hexadecimal digits stays.
std::string Decoded(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      result += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string PathOfFileUrl(const std::string& url) {
  Check(url.rfind("file://", 0) == 0);
  return Decoded(url.substr(7));
}

// The mailboxes of a header's address list: split at commas outside double quotes.
std::vector<std::string> AddressList(const std::string& text) {
  std::vector<std::string> list;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '\\' && i + 1 < text.size()) {
      current += c;
      current += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      list.push_back(current);
      current.clear();
      // A list joined with ", " has one blank after each comma.
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    current += c;
  }
  list.push_back(current);
  return list;
}

// One mailbox read back: `"quoted name" <address>`, `name <address>`, a quoted name alone, a
// plain name alone or an address alone (it holds '@').
Recipient ParseMailbox(const std::string& text) {
  Recipient recipient;
  std::string rest = text;
  if (!rest.empty() && rest.back() == '>') {
    const size_t open = rest.rfind(" <");
    Check(open != std::string::npos);
    recipient.address = rest.substr(open + 2, rest.size() - open - 3);
    rest = rest.substr(0, open);
  } else if (rest.find('@') != std::string::npos && rest.front() != '"') {
    recipient.address = rest;
    return recipient;
  }
  if (!rest.empty() && rest.front() == '"') {
    Check(rest.size() >= 2 && rest.back() == '"');
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
      if (rest[i] == '\\') ++i;
      recipient.name += rest[i];
    }
  } else {
    recipient.name = rest;
  }
  return recipient;
}

struct ReadBack {
  std::vector<Recipient> to, cc;
  std::string subject, body;
  std::vector<std::string> attachments;
};

std::vector<Recipient> Mailboxes(const std::vector<std::string>& texts) {
  std::vector<Recipient> recipients;
  recipients.reserve(texts.size());
  for (const std::string& text : texts) recipients.push_back(ParseMailbox(text));
  return recipients;
}

// Thunderbird: -compose "key=value,..." with every value percent-decoded; the attachment value
// a comma-separated list of file URLs.
ReadBack ReadThunderbird(const std::vector<std::string>& args) {
  ReadBack back;
  Check(args.size() == 2 && args[0] == "-compose");
  for (const std::string& pair : Split(args[1], ',')) {
    const size_t equals = pair.find('=');
    Check(equals != std::string::npos);
    const std::string key = pair.substr(0, equals);
    const std::string value = Decoded(pair.substr(equals + 1));
    if (key == "to") back.to = Mailboxes(AddressList(value));
    if (key == "cc") back.cc = Mailboxes(AddressList(value));
    if (key == "subject") back.subject = value;
    if (key == "body") back.body = value;
    if (key == "attachment") {
      for (const std::string& url : Split(value, ','))
        back.attachments.push_back(PathOfFileUrl(url));
    }
  }
  return back;
}

// A mailto: URI: the To mailboxes in its path, separated by commas, the other fields as query
// parameters; every part percent-decoded after the split.
void ReadMailto(const std::string& uri, ReadBack& back) {
  Check(uri.rfind("mailto:", 0) == 0);
  const size_t query = uri.find('?');
  const std::string path =
      uri.substr(7, query == std::string::npos ? std::string::npos : query - 7);
  if (!path.empty()) {
    for (const std::string& each : Split(path, ',')) back.to.push_back(ParseMailbox(Decoded(each)));
  }
  if (query == std::string::npos) return;
  for (const std::string& field : Split(uri.substr(query + 1), '&')) {
    const size_t equals = field.find('=');
    Check(equals != std::string::npos);
    const std::string key = field.substr(0, equals);
    const std::string value = Decoded(field.substr(equals + 1));
    if (key == "cc") back.cc.push_back(ParseMailbox(value));
    if (key == "subject") back.subject = value;
    if (key == "body") back.body = value;
    if (key == "attach") back.attachments.push_back(PathOfFileUrl(value));
  }
}

ReadBack ReadEvolution(const std::vector<std::string>& args) {
  ReadBack back;
  Check(args.size() == 1);
  ReadMailto(args[0], back);
  return back;
}

ReadBack ReadClaws(const std::vector<std::string>& args) {
  ReadBack back;
  Check(args.size() >= 2 && args[0] == "--compose");
  ReadMailto(args[1], back);
  if (args.size() > 2) {
    Check(args[2] == "--attach");
    back.attachments.assign(args.begin() + 3, args.end());
  }
  return back;
}

ReadBack ReadKMail(const std::vector<std::string>& args) {
  ReadBack back;
  Check(!args.empty() && args[0] == "--composer");
  size_t i = 1;
  for (; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    const size_t equals = arg.find('=');
    Check(arg.rfind("--", 0) == 0 && equals != std::string::npos);
    const std::string option = arg.substr(0, equals);
    const std::string value = arg.substr(equals + 1);
    if (option == "--subject") back.subject = value;
    if (option == "--body") back.body = value;
    if (option == "--cc") back.cc = Mailboxes(AddressList(value));
    if (option == "--attach") back.attachments.push_back(PathOfFileUrl(value));
  }
  if (i < args.size())
    back.to = Mailboxes(
        std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()));
  return back;
}

bool Same(const std::vector<Recipient>& a, const std::vector<Recipient>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].address != b[i].address) return false;
  }
  return true;
}

std::string PlainAddress(const std::string& text) {
  std::string address;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_' || c == '+';
    if (plain) address += c;
  }
  return address.empty() ? address : address + "@zebdal.example";
}

// A recipient as the library keeps one: a name equal to the address is no name.
void AddRecipient(const std::string& name, const std::string& address,
                  std::vector<Recipient>& list) {
  Recipient recipient{name, PlainAddress(address)};
  if (recipient.name == recipient.address) recipient.name.clear();
  if (!recipient.name.empty() || !recipient.address.empty()) list.push_back(recipient);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields =
      Split(std::string(reinterpret_cast<const char*>(data), size), '\0');
  fields.resize(7);
  ComposeRequest request;
  AddRecipient(fields[0], fields[1], request.to);
  AddRecipient(fields[2], fields[3], request.cc);
  request.subject = fields[4];
  request.body = fields[5];
  request.attachments.push_back({"/" + fields[6], ""});

  for (const ClientFamily family :
       {ClientFamily::kThunderbird, ClientFamily::kEvolution, ClientFamily::kClawsMail,
        ClientFamily::kKMail, ClientFamily::kSylpheed}) {
    std::vector<std::string> args = sekuvo::desktop::ComposeCommand(family, {"client"}, request);
    Check(!args.empty() && args[0] == "client");
    args.erase(args.begin());
    ReadBack back;
    switch (family) {
      case ClientFamily::kThunderbird:
        back = ReadThunderbird(args);
        break;
      case ClientFamily::kEvolution:
        back = ReadEvolution(args);
        break;
      case ClientFamily::kClawsMail:
      case ClientFamily::kSylpheed:
        back = ReadClaws(args);
        break;
      case ClientFamily::kKMail:
        back = ReadKMail(args);
        break;
    }
    Check(Same(back.to, request.to));
    Check(Same(back.cc, request.cc));
    Check(back.subject == request.subject);
    Check(back.body == request.body);
    Check(back.attachments == std::vector<std::string>{request.attachments[0].path});
  }
  return 0;
}

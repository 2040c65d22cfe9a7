#include "providers/desktop/ClientCommands.h"

namespace sekuvo::desktop {
namespace {

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

std::vector<std::string> Mailboxes(const std::vector<Recipient>& recipients) {
  std::vector<std::string> mailboxes;
  mailboxes.reserve(recipients.size());
  for (const Recipient& recipient : recipients) mailboxes.push_back(Mailbox(recipient));
  return mailboxes;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A mailto: URI (RFC 6068): the To mailboxes in the path, the other fields as query
// parameters, each value percent-encoded (so a comma inside a quoted name stays inside it).
std::string MailtoUri(const ComposeRequest& request, bool withAttachments) {
  std::string uri = "mailto:";
  for (size_t i = 0; i < request.to.size(); ++i) {
    if (i > 0) uri += ',';
    uri += PercentEncoded(Mailbox(request.to[i]), "@");
  }
  char separator = '?';
  const auto add = [&](const char* key, const std::string& value) {
    uri += separator;
    uri += key;
    uri += '=';
    uri += PercentEncoded(value);
    separator = '&';
  };
  for (const Recipient& recipient : request.cc) add("cc", Mailbox(recipient));
  for (const Recipient& recipient : request.bcc) add("bcc", Mailbox(recipient));
  if (!request.subject.empty()) add("subject", request.subject);
  if (!request.body.empty()) add("body", request.body);
  if (withAttachments) {
    for (const Attachment& attachment : request.attachments)
      add("attach", FileUrl(attachment.path));
  }
  return uri;
}

// Thunderbird and its forks read `-compose` followed by one argument of
// comma-separated key=value pairs (to, cc, bcc, subject, body, attachment). A value in single
// quotes is taken as it stands but ends at the first quote followed by a comma; any other
// value is percent-decoded. So every value goes percent-encoded and unquoted: a comma, a quote
// or a backslash in it can neither end it nor be read as anything else. The recipients are a
// header's address list of mailboxes, a name with a comma quoted. `attachment` holds a
// comma-separated list of file URLs after that decoding, so each URL is encoded once more.
std::vector<std::string> ThunderbirdArguments(const ComposeRequest& request) {
  std::vector<std::string> pairs;
  const auto add = [&](const char* key, const std::string& value) {
    if (!value.empty()) pairs.push_back(std::string(key) + "=" + PercentEncoded(value));
  };
  add("to", Joined(Mailboxes(request.to), ","));
  add("cc", Joined(Mailboxes(request.cc), ","));
  add("bcc", Joined(Mailboxes(request.bcc), ","));
  add("subject", request.subject);
  add("body", request.body);
  std::vector<std::string> urls;
  for (const Attachment& attachment : request.attachments) {
    urls.push_back(FileUrl(attachment.path));
  }
  add("attachment", Joined(urls, ","));
  return {"-compose", Joined(pairs, ",")};
}

// Claws Mail (`--compose [address]`) and Sylpheed (`--compose [mailto URL]`) open a compose
// window for a mailto: URI with subject, cc, bcc and body; `--attach file1 [file2]...` adds
// the files (both programs' own --help). The To addresses go into the URI's path, the plain
// address form both programs read.
std::vector<std::string> ClawsArguments(const ComposeRequest& request) {
  std::vector<std::string> args = {"--compose", MailtoUri(request, false)};
  if (!request.attachments.empty()) {
    args.push_back("--attach");
    for (const Attachment& attachment : request.attachments) args.push_back(attachment.path);
  }
  return args;
}

// KMail (its command-line options): `--composer` with `--subject`, `--cc`, `--bcc`, `--body`
// and one `--attach <url>` per file; the To mailboxes are its positional arguments. Options
// take their values in the `--option=value` form, and "--" ends the options, so that no text
// is read as an option.
std::vector<std::string> KMailArguments(const ComposeRequest& request) {
  std::vector<std::string> args = {"--composer"};
  if (!request.subject.empty()) args.push_back("--subject=" + request.subject);
  if (!request.cc.empty()) args.push_back("--cc=" + Joined(Mailboxes(request.cc), ", "));
  if (!request.bcc.empty()) args.push_back("--bcc=" + Joined(Mailboxes(request.bcc), ", "));
  if (!request.body.empty()) args.push_back("--body=" + request.body);
  for (const Attachment& attachment : request.attachments) {
    args.push_back("--attach=" + FileUrl(attachment.path));
  }
  if (!request.to.empty()) {
    args.push_back("--");
    for (const Recipient& recipient : request.to) args.push_back(Mailbox(recipient));
  }
  return args;
}

}  // namespace

std::string PercentEncoded(const std::string& text, const std::string& keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || keep.find(c) != std::string::npos;
    if (unreserved) {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 0x0F];
    }
  }
  return result;
}

std::string FileUrl(const std::string& path) { return "file://" + PercentEncoded(path, "/"); }

std::optional<ClientFamily> FamilyOf(const std::string& program) {
  const std::string name = Lower(program.substr(program.rfind('/') + 1));
  if (name == "thunderbird" || name == "icedove" || name == "betterbird") {
    return ClientFamily::kThunderbird;
  }
  if (name == "evolution") return ClientFamily::kEvolution;
  if (name == "claws-mail") return ClientFamily::kClawsMail;
  if (name == "kmail" || name == "kmail2") return ClientFamily::kKMail;
  if (name == "sylpheed") return ClientFamily::kSylpheed;
  return std::nullopt;
}

std::vector<std::string> ComposeCommand(ClientFamily family, std::vector<std::string> exec,
                                        const ComposeRequest& request) {
  std::vector<std::string> args;
  switch (family) {
    case ClientFamily::kThunderbird:
      args = ThunderbirdArguments(request);
      break;
    case ClientFamily::kEvolution:
      // Evolution opens a compose window for a mailto: URI given as its argument; it decodes
      // each "attach" parameter and attaches the file its file: URI names.
      args = {MailtoUri(request, true)};
      break;
    case ClientFamily::kClawsMail:
    case ClientFamily::kSylpheed:
      args = ClawsArguments(request);
      break;
    case ClientFamily::kKMail:
      args = KMailArguments(request);
      break;
  }
  // Flatpak's marks of forwarded file arguments ("@@u %u @@") enclose nothing here.
  std::erase_if(exec, [](const std::string& arg) { return arg == "@@" || arg == "@@u"; });
  exec.insert(exec.end(), args.begin(), args.end());
  return exec;
}

}  // namespace sekuvo::desktop

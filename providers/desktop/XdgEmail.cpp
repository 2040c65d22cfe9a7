/*
 * Decides whether xdg-email can carry a message with its files, and builds its argument vector.
 * XdgEmailAttaches has to agree first, since XdgEmailCommand itself checks nothing. The answer
 * depends on the handler, on the environment at the time of the call, and on the characters in the
 * addresses and attachment paths.
 */
#include "providers/desktop/XdgEmail.h"

#include <unistd.h>

#include <cstdlib>

namespace sekuvo::desktop {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The desktops on which xdg-email does not take its Thunderbird path.
bool DesktopWithoutThunderbirdPath() {
  // The colon keeps a match from spanning the two variables. The search is by substring, so a list
  // such as ubuntu:KDE counts too.
  const std::string desktop = Upper(Env("XDG_CURRENT_DESKTOP") + ":" + Env("DESKTOP_SESSION"));
  return desktop.find("KDE") != std::string::npos || desktop.find("XFCE") != std::string::npos ||
         !Env("KDE_FULL_SESSION").empty() || !Env("MAILER").empty() ||
         access("/.flatpak-info", F_OK) == 0;
}

bool SurvivesThunderbirdPath(const std::string& text) {
  for (const char c : text) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be refused as control characters.
    if (c == ',' || c == '\'' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string XdgEmailProgram() {
  const std::string program = Env("SEKUVO_XDG_EMAIL");
  return program.empty() ? "xdg-email" : program;
}

bool XdgEmailAttaches(const std::optional<MailHandler>& handler, const ComposeRequest& request) {
  if (!handler || handler->sandbox.kind != SandboxKind::kNone || DesktopWithoutThunderbirdPath()) {
    return false;
  }
  const std::string& program = handler->program;
  // A case-sensitive substring match, so /usr/bin/thunderbird-esr counts as well.
  if (program.find("thunderbird") == std::string::npos &&
      program.find("icedove") == std::string::npos) {
    return false;
  }
  for (const auto* list : {&request.to, &request.cc, &request.bcc}) {
    for (const std::string& address : Addresses(*list)) {
      if (!SurvivesThunderbirdPath(address)) return false;
    }
  }
  for (const Attachment& attachment : request.attachments) {
    if (!SurvivesThunderbirdPath(attachment.path)) return false;
  }
  return true;
}

// Options and values are separate entries: subject Hi and one file give six, namely the program,
// --utf8, --subject, Hi, --attach and the path. An empty subject or body leaves its option out.
std::vector<std::string> XdgEmailCommand(const ComposeRequest& request) {
  std::vector<std::string> args = {XdgEmailProgram(), "--utf8"};
  const auto add = [&](const char* option, const std::string& value) {
    args.push_back(option);
    args.push_back(value);
  };
  if (!request.subject.empty()) add("--subject", request.subject);
  if (!request.body.empty()) add("--body", request.body);
  // Every address as the value of its option (xdg-email reads --to as well), so that none can
  // be taken for an option or a mailto: URI.
  // xdg-email's own list of addresses takes no names.
  for (const std::string& address : Addresses(request.to)) add("--to", address);
  for (const std::string& address : Addresses(request.cc)) add("--cc", address);
  for (const std::string& address : Addresses(request.bcc)) add("--bcc", address);
  for (const Attachment& attachment : request.attachments) add("--attach", attachment.path);
  return args;
}

}  // namespace sekuvo::desktop

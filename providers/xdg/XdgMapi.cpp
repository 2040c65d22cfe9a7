// The desktop's Simple MAPI library: MAPISendMail opens the user's own mail program with
// xdg-email, with the subject, the recipients, the note text as body and the attachments
// filled in, and waits until xdg-email has handed the message over.
//
// xdg-email runs directly (posix_spawn with an argument vector, no shell), and every value
// travels as the argument of its option, so no text of the message can become an option or a
// command. $SEKUVO_XDG_EMAIL names another program in its place (tests use a fake script). The
// compose window always opens: the user sends the message from the mail program. Any thread
// may call MAPISendMail; nothing is kept between calls.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mail/MapiTypes.h"

extern char** environ;

namespace {

// The exit codes of xdg-email.
enum XdgEmailExit {
  kXdgSuccess = 0,
  kXdgSyntaxError = 1,
  kXdgFileMissing = 2,
  kXdgNoTool = 3,
  kXdgActionFailed = 4,
  kXdgNoReadPermission = 5,
};

std::string_view Text(const char* text) { return text == nullptr ? std::string_view() : text; }

std::string XdgEmailProgram() {
  const char* program = std::getenv("SEKUVO_XDG_EMAIL");
  return program != nullptr && *program != '\0' ? program : "xdg-email";
}

// The bare e-mail address: the address field without its "SMTP:" prefix, else the name.
std::string BareAddress(const MapiRecipDesc& recipient) {
  std::string_view address = Text(recipient.lpszAddress);
  if (address.empty()) address = Text(recipient.lpszName);
  constexpr std::string_view kSmtpPrefix = "SMTP:";
  if (address.size() >= kSmtpPrefix.size()) {
    bool prefixed = true;
    for (size_t i = 0; i < kSmtpPrefix.size(); ++i) {
      char c = address[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != kSmtpPrefix[i]) prefixed = false;
    }
    if (prefixed) address.remove_prefix(kSmtpPrefix.size());
  }
  return std::string(address);
}

ULONG AddRecipients(const MapiMessage& message, std::vector<std::string>& args) {
  if (message.nRecipCount > 0 && message.lpRecips == nullptr) return MAPI_E_INVALID_RECIPS;
  for (ULONG i = 0; i < message.nRecipCount; ++i) {
    const MapiRecipDesc& recipient = message.lpRecips[i];
    const char* option = nullptr;
    switch (recipient.ulRecipClass) {
      case MAPI_TO:
        option = "--to";
        break;
      case MAPI_CC:
        option = "--cc";
        break;
      case MAPI_BCC:
        option = "--bcc";
        break;
      default:
        return MAPI_E_BAD_RECIPTYPE;
    }
    std::string address = BareAddress(recipient);
    // An empty address leaves the field for the user to fill in.
    if (address.empty()) continue;
    args.push_back(option);
    args.push_back(std::move(address));
  }
  return SUCCESS_SUCCESS;
}

ULONG AddAttachments(const MapiMessage& message, std::vector<std::string>& args) {
  if (message.nFileCount > 0 && message.lpFiles == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
  for (ULONG i = 0; i < message.nFileCount; ++i) {
    std::string path(Text(message.lpFiles[i].lpszPathName));
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    }
    if (access(path.c_str(), R_OK) != 0) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    args.push_back("--attach");
    args.push_back(std::move(path));
  }
  return SUCCESS_SUCCESS;
}

ULONG BuildArguments(const MapiMessage& message, std::vector<std::string>& args) {
  args = {XdgEmailProgram(), "--utf8"};
  if (!Text(message.lpszSubject).empty()) {
    args.push_back("--subject");
    args.push_back(message.lpszSubject);
  }
  if (!Text(message.lpszNoteText).empty()) {
    args.push_back("--body");
    args.push_back(message.lpszNoteText);
  }
  ULONG result = AddRecipients(message, args);
  if (result == SUCCESS_SUCCESS) result = AddAttachments(message, args);
  return result;
}

ULONG FromExitStatus(int status) {
  if (!WIFEXITED(status)) return MAPI_E_FAILURE;
  switch (WEXITSTATUS(status)) {
    case kXdgSuccess:
      return SUCCESS_SUCCESS;
    case kXdgFileMissing:
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    case kXdgNoReadPermission:
      return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    case kXdgSyntaxError:
    case kXdgNoTool:
    case kXdgActionFailed:
    default:
      return MAPI_E_FAILURE;
  }
}

// Runs the program of args[0] and waits for it. Its standard output goes to standard error,
// so that the caller's own output stays its own.
ULONG Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return MAPI_E_INSUFFICIENT_MEMORY;
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t child = 0;
  const bool bareName = args[0].find('/') == std::string::npos;
  int error = bareName ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ)
                       : posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == ENOMEM) return MAPI_E_INSUFFICIENT_MEMORY;
  // No xdg-email: no mail program can be opened.
  if (error != 0) return MAPI_E_FAILURE;

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return MAPI_E_FAILURE;
  }
  return FromExitStatus(status);
}

}  // namespace

extern "C" ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* lpMessage, FLAGS, ULONG) {
  if (lpMessage == nullptr) return MAPI_E_INVALID_MESSAGE;
  try {
    std::vector<std::string> args;
    ULONG result = BuildArguments(*lpMessage, args);
    return result == SUCCESS_SUCCESS ? Run(args) : result;
  } catch (const std::bad_alloc&) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  } catch (...) {
    return MAPI_E_FAILURE;
  }
}

// The desktop's Simple MAPI library (lib/sekuvo/MAPI32.DLL): MAPISendMail puts the message,
// with its attachments, into a compose window of the user's own mail program, or fails so that
// the user can save the file and mail it by hand. It never reports success for a message that
// would lose its attachment. In this order it uses:
//   1. the default mailto handler, when it is a mail program this library knows and runs
//      outside a sandbox, started with that program's own command line for attachments;
//   2. the desktop's Email portal, for a sandboxed or unknown default mail program;
//   3. xdg-email, where it passes the attachment on.
// Programs start directly (an argument vector, no shell) and detached: the call returns once
// the compose request is handed over, and never waits for the mail program to be closed. A
// mail program that ends with an error within the first seconds is a failure.
//
// Success means "handed to the mail program": it cannot tell whether the user sends the mail.
// Any thread may call MAPISendMail; nothing is kept between calls.
#include <new>
#include <optional>

#include "mail/MapiTypes.h"
#include "providers/desktop/ClientCommands.h"
#include "providers/desktop/ComposeRequest.h"
#include "providers/desktop/DesktopEntry.h"
#include "providers/desktop/EmailPortal.h"
#include "providers/desktop/Launch.h"
#include "providers/desktop/XdgEmail.h"

namespace sekuvo::desktop {
namespace {

// How long a started mail program is watched for an early error.
constexpr int kWatchMs = 2000;

ULONG FromStart(StartOutcome outcome) {
  return outcome == StartOutcome::kHandedOver || outcome == StartOutcome::kStillRunning
             ? SUCCESS_SUCCESS
             : MAPI_E_FAILURE;
}

ULONG Compose(const ComposeRequest& request) {
  const std::optional<MailHandler> handler = DefaultMailHandler();
  if (handler && !handler->sandboxed) {
    if (const auto family = FamilyOf(handler->exec[0])) {
      return FromStart(StartDetached(ComposeCommand(*family, handler->exec, request), kWatchMs));
    }
  }
  const ULONG portal = ComposeThroughPortal(request);
  if (portal != MAPI_E_FAILURE) return portal;
  if (XdgEmailAttaches(handler, request)) {
    return FromStart(StartDetached(XdgEmailCommand(request), kWatchMs));
  }
  return MAPI_E_FAILURE;
}

}  // namespace
}  // namespace sekuvo::desktop

extern "C" ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* lpMessage, FLAGS, ULONG) {
  using namespace sekuvo::desktop;
  if (lpMessage == nullptr) return MAPI_E_INVALID_MESSAGE;
  try {
    ComposeRequest request;
    const ULONG result = ReadMessage(*lpMessage, request);
    return result == SUCCESS_SUCCESS ? Compose(request) : result;
  } catch (const std::bad_alloc&) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  } catch (...) {
    return MAPI_E_FAILURE;
  }
}

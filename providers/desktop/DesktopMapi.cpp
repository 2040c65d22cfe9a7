// The desktop's Simple MAPI library (lib/sekuvo/MAPI32.DLL): MAPISendMail puts the message,
// with its attachments, into a compose window of the user's own mail program, or fails so that
// the user can save the file and mail it by hand. It never reports success for a message that
// would lose its attachment. In this order it uses:
//   1. the default mailto handler, when it is a mail program this library knows, started with
//      that program's own command line for attachments; inside a Flatpak or Snap sandbox
//      through the sandbox's launcher, the attachment made readable there first;
//   2. the desktop's Email portal, for a default handler this library does not know that is a
//      mail program (its desktop entry's categories include Email). The portal says only that
//      it started something, so such a hand-over is a success whose attachment is not
//      confirmed (SekuvoAttachmentConfirmed gives 0);
//   3. xdg-email, where it passes the attachment on.
// A browser or any other handler that is no mail program is a failure.
// Programs start directly (an argument vector, no shell) and detached: the call returns once
// the compose request is handed over, and never waits for the mail program to be closed. A
// mail program that ends with an error within the first seconds is a failure.
//
// Success means "handed to the mail program": it cannot tell whether the user sends the mail.
// Any thread may call MAPISendMail; the one thing kept between calls is, per thread, whether
// the last success confirmed its attachment.
#include <new>
#include <optional>

#include "mail/MapiTypes.h"
#include "providers/desktop/ClientCommands.h"
#include "providers/desktop/ComposeRequest.h"
#include "providers/desktop/DesktopEntry.h"
#include "providers/desktop/EmailPortal.h"
#include "providers/desktop/Launch.h"
#include "providers/desktop/SandboxFiles.h"
#include "providers/desktop/XdgEmail.h"

namespace sekuvo::desktop {
namespace {

// How long a started mail program is watched for an early error.
constexpr int kWatchMs = 2000;

thread_local bool tAttachmentConfirmed = true;

ULONG FromStart(StartOutcome outcome) {
  return outcome == StartOutcome::kHandedOver || outcome == StartOutcome::kStillRunning
             ? SUCCESS_SUCCESS
             : MAPI_E_FAILURE;
}

// Starts the known client of `handler`, its attachments first made readable in its sandbox.
ULONG ComposeInClient(ClientFamily family, const MailHandler& handler, ComposeRequest request) {
  for (Attachment& attachment : request.attachments) {
    const std::optional<std::string> path = PathInSandbox(handler.sandbox, attachment.path);
    if (!path) return MAPI_E_FAILURE;
    attachment.path = *path;
  }
  return FromStart(StartDetached(ComposeCommand(family, handler.exec, request), kWatchMs));
}

ULONG Compose(const ComposeRequest& request) {
  const std::optional<MailHandler> handler = DefaultMailHandler();
  if (!handler) return MAPI_E_FAILURE;
  if (const auto family = FamilyOf(handler->program)) {
    return ComposeInClient(*family, *handler, request);
  }
  if (handler->IsMailProgram()) {
    const ULONG portal = ComposeThroughPortal(request);
    if (portal == SUCCESS_SUCCESS) tAttachmentConfirmed = false;
    if (portal != MAPI_E_FAILURE) return portal;
  }
  if (XdgEmailAttaches(handler, request)) {
    return FromStart(StartDetached(XdgEmailCommand(request), kWatchMs));
  }
  return MAPI_E_FAILURE;
}

}  // namespace
}  // namespace sekuvo::desktop

extern "C" ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* lpMessage, FLAGS, ULONG) {
  using namespace sekuvo::desktop;
  tAttachmentConfirmed = true;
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

extern "C" ULONG WINAPI SekuvoAttachmentConfirmed() {
  return sekuvo::desktop::tAttachmentConfirmed ? 1 : 0;
}

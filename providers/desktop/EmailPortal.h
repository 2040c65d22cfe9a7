// The desktop's Email portal (org.freedesktop.portal.Email on the session bus): the way into
// a sandboxed mail program, and the desktop's own knowledge of a client this library does not
// know. The attachments travel as open file descriptors.
#pragma once

#include "mail/MapiTypes.h"
#include "providers/desktop/ComposeRequest.h"

namespace sekuvo::desktop {

// Asks the portal to compose `request` and waits a bounded time for its answer: SUCCESS_SUCCESS
// when it took the request (or gave no answer in time, holding the request and the files),
// MAPI_USER_ABORT when the user cancelled it, MAPI_E_FAILURE when there is no portal, it
// cannot carry the request or it failed.
ULONG ComposeThroughPortal(const ComposeRequest& request);

}  // namespace sekuvo::desktop

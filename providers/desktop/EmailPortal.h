// The desktop's Email portal (org.freedesktop.portal.Email on the session bus): the desktop's
// own knowledge of a mail program this library does not know. The attachments travel as open
// file descriptors, the recipients as bare addresses (the portal refuses anything else). The
// portal's answer says only that it started a program, never that the program took the
// files. Any thread may call it; it opens a bus connection of its own for each call.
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

// Qualcomm Eudora with its MAPI server: detected from its command line in the user's registry
// and its settings file, and started, when it does not run yet, before a message is handed to
// it.
//
// Creating the instance starts Eudora (without a shell) when no top-level window of class
// "EudoraMainWindow" exists, and waits up to 20 seconds for that window while the application
// goes on processing its messages, then lets it settle for 4 more seconds. The command line and
// the library path are kept for the process once found. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "mail/SmplMapi.h"

namespace sekuvo {

// The Eudora class of the mail program table.
const TSimpleMapiClass& EudoraSimpleMapiClass();

namespace detail {
// Forgets Eudora's command line and library, and restores the real start-up behaviour.
void ResetEudoraCaches();
// Replaces the look-up of Eudora's main window and the two waits of the start-up.
void OverrideEudoraStartup(std::function<bool()> mainWindowExists, uint32_t appearMilliseconds,
                           uint32_t settleMilliseconds);
}  // namespace detail

}  // namespace sekuvo

// The mail programs the system recognises by itself, each a class of TSimpleMapiClass that
// knows where its program keeps its Simple MAPI library and how to tell that it is installed.
//
// The classes stand in a fixed table; detection asks each of them without creating an instance.
// All detection only reads the registry (both hives), tests files and reads version resources;
// a missing key, value or file gives an empty answer or false, silently. A few answers are kept
// for the rest of the process once found (the libraries of Windows Messaging, Outlook Express,
// Lotus Notes and Eudora, the Exchange answer, Eudora's command line), so a later change is not
// seen by a running process. Everything here runs on the main thread. Only Eudora acts on the
// system: creating its instance starts the Eudora program when it is not running yet.
#pragma once

#include "mail/SmplMapi.h"

namespace sekuvo {

// Positions in the table of mail program classes.
enum TMapiVariant : int {
  kCustomSimpleMapi = 0,
  kExchangeSimpleMapi,
  kOutLookExpressSimpleMapi,
  kLotusNotesSimpleMapi,
  kNetscapeCommunicatorSimpleMapi,
  kOutlook97SimpleMapi,
  kOutLook98CorporateSimpleMapi,
  kOutlook98InternetMailOnlySimpleMapi,
  kWindowsMessagingSimpleMapi,
  kEudoraSimpleMapi,
  kBanyanVinesSimpleMapi,
  kOutLook2KCorporateSimpleMapi,
  kMSInternetMailAndNewsSimpleMapi,
};
inline constexpr int kMapiVariantCount = 13;

// The class at `position` (0 to kMapiVariantCount - 1). Position 0 is the base class, which
// stands for the system's own MAPI32.DLL and has no display name.
const TSimpleMapiClass& VariantClass(int position);

// The position of a class in the table; 0 for a class that is not in it.
int VariantIndex(const TSimpleMapiClass& variantClass);

// The class name of Eudora's main window, whose presence tells that Eudora runs.
inline constexpr const char* kEudoraMainWindowClass = "EudoraMainWindow";

namespace detail {
// Forgets every answer kept for the process, as in a fresh process.
void ResetVariantCaches();
}  // namespace detail

}  // namespace sekuvo

// Windows has a desktop wherever a person is logged on: the program's windows are shown unless
// SEKUVO_HEADLESS=1 asks for a run without them, or the process's window station is not the one
// a person sees (a service, or a scheduled task without a desktop), where nobody could ever
// answer a window.
#include "os/Display.h"

#include "os/Files.h"
#include "os/windows/Win32.h"

namespace sekuvo::os {

bool DisplayAvailable() {
  if (GetEnvironmentVariable("SEKUVO_HEADLESS") == "1") return false;
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

// There is no X display for an X client such as the clipboard keeper.
bool XDisplayNamed() { return false; }

}  // namespace sekuvo::os

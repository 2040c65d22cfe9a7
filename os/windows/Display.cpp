// Windows has a desktop, but the program's window back end (the Qt module) is built for POSIX
// only: no window back end can be loaded here, so the headless application runs, which does a
// calling program's job and refuses the windows with its own text.
#include "os/Display.h"

namespace sekuvo::os {

bool DisplayAvailable() { return false; }

// There is no X display for an X client such as the clipboard keeper.
bool XDisplayNamed() { return false; }

}  // namespace sekuvo::os

// On Windows the windows are the program's own Win32 view, linked in: they are shown whenever
// the run has a desktop a person sees and SEKUVO_HEADLESS=1 does not ask for a run without them.
#include "app/ApplicationChoice.h"

#include "os/Display.h"
#include "rtl/HeadlessApplication.h"
#include "ui/win32/Win32Application.h"

namespace sekuvo {

std::unique_ptr<TApplication> ChooseApplication(int& /*argc*/, char** /*argv*/) {
  if (os::DisplayAvailable()) return std::make_unique<TWin32Application>();
  return std::make_unique<THeadlessApplication>();
}

}  // namespace sekuvo

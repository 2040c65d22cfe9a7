// Program entry: picks the application object for this machine, joins the arguments into the
// command line the task reads, and runs the one task of this run.
#include <memory>
#include <string>
#include <vector>

#include "os/Files.h"
#include "os/Process.h"
#include "rtl/Application.h"
#include "rtl/HeadlessApplication.h"
#include "task/FTask.h"
#include "task/ProcCmdLine.h"
#if SEKUVO_WITH_UI
#include "ui/QtApplication.h"
#endif

namespace {

#if SEKUVO_WITH_UI
// Windows can be shown when a display is named, unless the headless run is asked for.
bool DisplayAvailable() {
  using sekuvo::os::GetEnvironmentVariable;
  if (GetEnvironmentVariable("SEKUVO_HEADLESS") == "1") return false;
  return !GetEnvironmentVariable("DISPLAY").empty() ||
         !GetEnvironmentVariable("WAYLAND_DISPLAY").empty() ||
         !GetEnvironmentVariable("QT_QPA_PLATFORM").empty();
}
#endif

// The one place where the user-interface back end is chosen: the Qt application when the
// program is built with its user interface and a display is available, else the headless one.
std::unique_ptr<sekuvo::TApplication> ChooseApplication([[maybe_unused]] int& argc,
                                                        [[maybe_unused]] char** argv) {
#if SEKUVO_WITH_UI
  if (DisplayAvailable()) return sekuvo::CreateQtApplication(argc, argv);
#endif
  return std::make_unique<sekuvo::THeadlessApplication>();
}

}  // namespace

int main(int argc, char** argv) {
  sekuvo::os::HardenProcess();
  const std::vector<std::string> arguments(argv, argv + argc);
  sekuvo::SetApplication(ChooseApplication(argc, argv));
  return sekuvo::RunProgram(sekuvo::CommandLineFromArguments(arguments));
}

// Program entry: answers --help and --version at once, else picks the application object for
// this machine, takes the command line the task reads (the system's own where it has one, else
// the arguments joined), and runs the one task of this run.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/Display.h"
#include "os/Files.h"
#include "os/Process.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "rtl/HeadlessApplication.h"
#include "rtl/SysUtils.h"
#include "task/FTask.h"
#include "task/ProcCmdLine.h"
#include "task/TermOpts.h"
#include "ui/qt/QtModule.h"

namespace {

// The Qt application from the back-end module beside the program, or nullptr with the reason in
// `failure`. The module stays loaded for the life of the process.
std::unique_ptr<sekuvo::TApplication> LoadQtApplication(int& argc, char** argv,
                                                        std::string& failure) {
  using namespace sekuvo;
  const std::string path =
      os::ProgramDirectory() + "../lib/sekuvo/" + std::string(kQtModuleFileName);
  const os::LibraryHandle module = os::LoadLibrary(path);
  const auto entry = reinterpret_cast<TQtModuleEntry>(
      module != nullptr ? os::GetProcAddress(module, kQtModuleEntry) : nullptr);
  if (entry == nullptr) {
    failure = os::LastLibraryErrorDetail();
    return nullptr;
  }
  std::unique_ptr<TApplication> application(entry(argc, argv));
  if (!application) failure = "Qt";
  return application;
}

// The one place where the user-interface back end is chosen: the Qt application when windows
// can be shown here and its module loads, else the headless one, which still does a calling
// program's job and writes its result file.
std::unique_ptr<sekuvo::TApplication> ChooseApplication(int& argc, char** argv) {
  if (sekuvo::os::DisplayAvailable()) {
    std::string failure;
    if (auto application = LoadQtApplication(argc, argv, failure)) return application;
    const std::string text =
        sekuvo::Format(sekuvo::LoadResString(sekuvo::kSWindowsNotLoaded), {failure});
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  return std::make_unique<sekuvo::THeadlessApplication>();
}

}  // namespace

int main(int argc, char** argv) {
  sekuvo::os::HardenProcess();
  sekuvo::os::ConnectStandardStreams();
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const auto exitCode = sekuvo::AnswerTerminalOption(arguments, std::cout, std::cerr)) {
    return *exitCode;
  }
  sekuvo::SetApplication(ChooseApplication(argc, argv));
  // A stop from outside (a caller's time-out, Ctrl+C, a logout) ends the run in order: the
  // securing stops, what it made is removed and the result file says Canceled=1.
  sekuvo::os::CatchStopRequests([] { sekuvo::Application().WakeUp(); });
  // Windows hands the program one command line, which the parser reads as it is; elsewhere the
  // arguments are joined into one.
  const std::optional<std::string> systemCommandLine = sekuvo::os::ProcessCommandLine();
  return sekuvo::RunProgram(systemCommandLine ? *systemCommandLine
                                              : sekuvo::CommandLineFromArguments(arguments));
}

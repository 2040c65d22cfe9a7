// Program entry: answers --help and --version at once, else picks the application object for
// this machine (app/ApplicationChoice.h), takes the command line the task reads (the system's own
// where it has one, else the arguments joined), and runs the one task of this run.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/ApplicationChoice.h"
#include "os/Process.h"
#include "os/System.h"
#include "rtl/Application.h"
#include "task/FTask.h"
#include "task/ProcCmdLine.h"
#include "task/TermOpts.h"

int main(int argc, char** argv) {
  sekuvo::os::HardenProcess();
  sekuvo::os::ConnectStandardStreams();
  if (const auto exitCode = sekuvo::AnswerTerminalOption(
          std::vector<std::string>(argv, argv + argc), std::cout, std::cerr)) {
    return *exitCode;
  }
  sekuvo::SetApplication(sekuvo::ChooseApplication(argc, argv));
  // Qt has taken its own options (-style, -stylesheet, ...) out of argv; the rest are the
  // program's parameters.
  const std::vector<std::string> arguments(argv, argv + argc);
  // A stop from outside (a caller's time-out, Ctrl+C, a logout) ends the run in order: the
  // securing stops, what it made is removed and the result file says Canceled=1.
  sekuvo::os::CatchStopRequests([] { sekuvo::Application().WakeUp(); });
  // Windows hands the program one command line, which the parser reads as it is; elsewhere the
  // arguments are joined into one.
  const std::optional<std::string> systemCommandLine = sekuvo::os::ProcessCommandLine();
  return sekuvo::RunProgram(systemCommandLine ? *systemCommandLine
                                              : sekuvo::CommandLineFromArguments(arguments));
}

/*
 * Splits the arguments into terminal options and the rest, then reads the rest as run parameters
 * before it builds the answer. That order matters, because the reading can change the language in
 * which the resource strings load. Without an option it returns before reading or writing
 * anything.
 */
#include "task/TermOpts.h"

#include "os/Files.h"
#include "platform/MultLang.h"
#include "platform/ProgramBanner.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/ProcCmdLine.h"
#include "task/SKVParms.h"

namespace sekuvo {
namespace {

enum class TTerminalOption { kHelp, kVersion };

// The match is exact and case-sensitive, so "--Help" counts as an ordinary argument.
std::optional<TTerminalOption> OptionOf(const std::string& argument) {
  if (argument == "--help" || argument == "-h") return TTerminalOption::kHelp;
  if (argument == "--version") return TTerminalOption::kVersion;
  return std::nullopt;
}

// A terminal line ends in a line feed alone.
std::string TerminalLines(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // "a\r\nb" becomes "a\nb"; a carriage return without a line feed after it is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

std::string UsageWithTerminalOptions() {
  return TerminalLines(TTaskParameters::UsageText()) + "--help, -h - " +
         LoadResString(kSHelpTerminalHelp) + "\n--version - " +
         LoadResString(kSHelpTerminalVersion) + "\n";
}

std::string VersionText() {
  return GetProgramBanner() + "\n" +
         Format(LoadResString(kSVersionSource), {os::ProgramFileName()}) + "\n";
}

}  // namespace

std::optional<int> AnswerTerminalOption(const std::vector<std::string>& arguments,
                                        std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest;
  std::optional<TTerminalOption> option;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Index 0 is the program path, which goes to the rest untested.
    const std::optional<TTerminalOption> found = i > 0 ? OptionOf(arguments[i]) : std::nullopt;
    // The first option wins: "--version --help" prints the version, and neither reaches the
    // parameters.
    if (found && !option) {
      option = found;
    } else if (!found) {
      rest.push_back(arguments[i]);
    }
  }
  if (!option) return std::nullopt;

  // The rest is read for its language, as the run would read it.
  try {
    TTaskParameters parameters(CommandLineFromArguments(rest));
    parameters.ReadParameters();
  } catch (const Exception& error) {
    // The exit code stays 0 after such an error.
    err << TerminalLines(error.Message()) << "\n";
  }
  out << (*option == TTerminalOption::kHelp ? UsageWithTerminalOptions() : VersionText());
  out.flush();
  return 0;
}

}  // namespace sekuvo

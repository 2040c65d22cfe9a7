/*
 * Picks the first recognised option out of the argument list, reads the remaining arguments as run
 * parameters and writes one answer to the caller's streams. AnswerTerminalOption drives this:
 * OptionOf classifies an argument, and the parameters object filled from the rest settles the
 * language of the texts and is also what Configure changes and saves. The parameters must be read
 * before a text is built, because the resource strings are loaded at that moment.
 */
#include "task/TermOpts.h"

#include <algorithm>
#include <string_view>

#include "mail/ProvEnum.h"
#include "os/Files.h"
#include "platform/MultLang.h"
#include "platform/ProgramBanner.h"
#include "pubkey/PubKey.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/ProcCmdLine.h"
#include "task/SKVParms.h"

namespace sekuvo {
namespace {

// Set by the build: the built-in key is the project's demonstration key.
#ifdef SEKUVO_DEMONSTRATION_KEY
constexpr bool kBuiltInKeyIsDemonstrationKey = SEKUVO_DEMONSTRATION_KEY != 0;
#else
constexpr bool kBuiltInKeyIsDemonstrationKey = false;
#endif

enum class TTerminalOption { kHelp, kVersion, kConfigure };

// Configure also uses the length of this text, 11 characters, to find where the choice starts.
constexpr std::string_view kConfigureOption = "--configure";

std::optional<TTerminalOption> OptionOf(const std::string& argument) {
  if (argument == "--help" || argument == "-h") return TTerminalOption::kHelp;
  if (argument == "--version") return TTerminalOption::kVersion;
  // The "=" is part of the test, so "--configured" is not taken as the option and stays with the
  // run's parameters.
  if (argument == kConfigureOption || argument.starts_with(std::string(kConfigureOption) + "=")) {
    return TTerminalOption::kConfigure;
  }
  return std::nullopt;
}

// A terminal line ends in a line feed alone.
std::string TerminalLines(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays, so
    // "a\r\nb\r" becomes "a\nb\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

std::string UsageWithTerminalOptions() {
  return TerminalLines(TTaskParameters::UsageText()) + "--help, -h - " +
         LoadResString(kSHelpTerminalHelp) + "\n--version - " +
         LoadResString(kSHelpTerminalVersion) + "\n--configure - " +
         LoadResString(kSHelpTerminalConfigure) + "\n";
}

std::string MailProgramNames(const TSimpleMapiProviders& providers) {
  std::string names;
  for (int index = 0; index < providers.Count(); ++index) {
    names += (index > 0 ? ", " : "") + providers.Names(index);
  }
  return names;
}

// "--configure=file" or "--configure=mail[=<program>]": what the configuration dialog chooses,
// remembered as the dialog remembers it; "--configure" alone lists the mail programs.
int Configure(const std::string& option, TTaskParameters& parameters, std::ostream& out,
              std::ostream& err) {
  // Skips the option and its "=": "--configure=mail" gives "mail". For the bare option the minimum
  // is 11 rather than 12, which yields an empty choice where substr would otherwise throw.
  // "--configure=" is empty as well and lists the programs too.
  const std::string choice = option.substr(std::min(option.size(), kConfigureOption.size() + 1));
  TSimpleMapiProviders providers;
  if (choice.empty()) {
    out << Format(LoadResString(kSConfigureMailPrograms), {MailProgramNames(providers)}) << "\n";
    return 0;
  }
  const bool file = choice == "file";
  if (!file && choice != "mail" && !choice.starts_with("mail=")) {
    err << Format(LoadResString(kSConfigureUnknown), {choice}) << "\n";
    return 1;
  }
  if (!file) {
    const std::string wanted = choice.size() > 5 ? choice.substr(5) : std::string();
    // Both "mail" and "mail=" leave the wanted name empty and take the default program.
    const int index = wanted.empty() ? providers.DefaultIndex() : providers.IndexOf(wanted);
    // Catches an unknown name and a default that is not in the list, before any setting is changed
    // or saved.
    if (index < 0 || index >= providers.Count()) {
      err << Format(LoadResString(kSConfigureNoMailProgram), {wanted, MailProgramNames(providers)})
          << "\n";
      return 1;
    }
    parameters.EMailProvider = providers.Names(index);
  }
  parameters.RememberSettings = true;
  parameters.UseMapi = !file;
  try {
    parameters.SaveSettings();
  } catch (const Exception& error) {
    err << TerminalLines(error.Message()) << "\n";
    return 1;
  }
  out << (file ? LoadResString(kSConfiguredFile)
               : Format(LoadResString(kSConfiguredMail), {parameters.EMailProvider}))
      << "\n";
  return 0;
}

// The identifier of the key the program secures for when no key file is named, and a warning
// when that is the project's demonstration key.
std::string BuiltInKeyText() {
  // A key that cannot be loaded puts its error text in the answer, so the banner still appears and
  // the exit code stays 0.
  try {
    TRSAPublicResourceKey key;
    std::string text = Format(LoadResString(kSBuiltInKey), {key.Sha1Id()}) + "\n";
    if (kBuiltInKeyIsDemonstrationKey) text += LoadResString(kSDemonstrationKey) + "\n";
    return text;
  } catch (const Exception& error) {
    return TerminalLines(error.Message()) + "\n";
  }
}

std::string VersionText() {
  return GetProgramBanner() + "\n" +
         Format(LoadResString(kSVersionSource), {os::ProgramFileName()}) + "\n" + BuiltInKeyText();
}

}  // namespace

std::optional<int> AnswerTerminalOption(const std::vector<std::string>& arguments,
                                        std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest;
  std::optional<TTerminalOption> option;
  std::string optionText;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // The program path at index 0 is never tested as an option and goes into the rest.
    const std::optional<TTerminalOption> found = i > 0 ? OptionOf(arguments[i]) : std::nullopt;
    // A second recognised option matches neither branch and is dropped: with "--version
    // /NaturalLanguage:EN --help" the version is shown and only the language parameter joins the
    // path in the rest.
    if (found && !option) {
      option = found;
      optionText = arguments[i];
    } else if (!found) {
      rest.push_back(arguments[i]);
    }
  }
  if (!option) return std::nullopt;

  // The rest is read for its language (and the remembered settings), as the run would read it.
  TTaskParameters parameters(CommandLineFromArguments(rest));
  try {
    // A failure here does not change the exit code; the option is still answered.
    parameters.ReadParameters();
  } catch (const Exception& error) {
    err << TerminalLines(error.Message()) << "\n";
  }
  int exitCode = 0;
  switch (*option) {
    case TTerminalOption::kHelp:
      out << UsageWithTerminalOptions();
      break;
    case TTerminalOption::kVersion:
      out << VersionText();
      break;
    case TTerminalOption::kConfigure:
      exitCode = Configure(optionText, parameters, out, err);
      break;
  }
  out.flush();
  return exitCode;
}

}  // namespace sekuvo

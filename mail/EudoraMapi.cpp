// Eudora's detection and start-up.
#include "mail/EudoraMapi.h"

#include <string>
#include <vector>

#include "mail/MapiLookup.h"
#include "mail/MapiVariants.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/Process.h"
#include "os/Windows.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

constexpr uint32_t kAppearMilliseconds = 20000;
constexpr uint32_t kSettleMilliseconds = 4000;
// The pause between two rounds of message processing while waiting, so that the wait does not
// keep a processor busy.
constexpr uint32_t kWaitRoundMilliseconds = 20;

bool RealMainWindowExists() {
  return os::FindTopLevelWindow(kEudoraMainWindowClass, "") != os::kNoWindow;
}

// The answers kept for the process, and how the start-up looks and waits.
struct TEudoraState {
  std::string libraryPath;
  // The two halves of Eudora's command line, set when the library path is looked for.
  std::string program;
  std::string arguments;
  std::function<bool()> mainWindowExists = RealMainWindowExists;
  uint32_t appearMilliseconds = kAppearMilliseconds;
  uint32_t settleMilliseconds = kSettleMilliseconds;
};

TEudoraState& State() {
  static TEudoraState state;
  return state;
}

// Where a command line splits into program and arguments: its first blank, else its first tab.
size_t CommandSeparator(const std::string& command) {
  const size_t blank = command.find(' ');
  return blank != std::string::npos ? blank : command.find('\t');
}

// The arguments of a command line, split at blanks and tabs; double quotes keep blanks inside
// one argument.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

// Processes the application's messages for up to `milliseconds`; true as soon as `done` holds.
bool ProcessMessagesFor(uint32_t milliseconds, const std::function<bool()>& done) {
  const uint32_t start = os::GetTickCount();
  for (;;) {
    Application().ProcessMessages();
    if (done && done()) return true;
    if (os::GetTickCount() - start >= milliseconds) return false;
    os::Sleep(kWaitRoundMilliseconds);
  }
}

// Starts Eudora unless its main window exists, and waits for that window.
void StartEudora() {
  TEudoraState& state = State();
  if (state.mainWindowExists()) return;
  if (os::ChildProcess::Start(state.program, SplitArguments(state.arguments)) == nullptr) {
    throw ESimpleMapiError(static_cast<int32_t>(os::GetLastError()));
  }
  ProcessMessagesFor(state.appearMilliseconds, state.mainWindowExists);
  Application().ProcessMessages();
  if (!state.mainWindowExists()) {
    const uint32_t error = os::GetLastError();
    throw ESimpleMapiError(static_cast<int32_t>(error != 0 ? error : os::kErrorTimeout));
  }
  ProcessMessagesFor(state.settleMilliseconds, nullptr);
}

// The short form of a path; empty when it cannot be formed.
std::string ShortPath(const std::string& path) {
  std::string shortPath;
  return os::GetShortPathName(path, shortPath) ? shortPath : std::string();
}

class TEudoraSimpleMapiClass final : public TSimpleMapiClass {
 public:
  std::string DefaultProfileName() const override {
    const std::string& arguments = State().arguments;
    const size_t separator = CommandSeparator(arguments);
    return separator == std::string::npos ? "Eudora.ini" : arguments.substr(separator);
  }

  // eumapi32.dll beside the program of Eudora's command line.
  std::string MapiDllPath() const override {
    TEudoraState& state = State();
    if (!state.libraryPath.empty()) return state.libraryPath;
    const std::string command = ProgramCommand();
    if (command.empty()) return {};
    const size_t separator = CommandSeparator(command);
    state.program = command.substr(0, separator);
    state.arguments = separator == std::string::npos ? std::string() : command.substr(separator);
    if (!os::FileExists(state.program)) return {};
    std::string path = os::ExtractFilePath(state.program) + "eumapi32.dll";
    if (!os::FileExists(path)) return {};
    state.libraryPath = path;
    return path;
  }

  std::string ProgramCommand() const override {
    const std::string command = ReadRegistryString(
        os::RegistryHive::kCurrentUser, "Software\\Qualcomm\\Eudora\\Commandline", "current");
    return command.empty() ? command : ExpandEnvironment(command);
  }

  std::string DisplayName() const override { return LoadResString(kSEudoraName); }

  // Available when the command line names a settings file (its third item) in which neither
  // the warning about the default mail program nor "never use MAPI" is switched on.
  bool IsAvailable() const override {
    if (MapiDllPath().empty()) return false;
    const TEudoraState& state = State();
    const std::string arguments = Trim(state.arguments);
    const size_t blank = arguments.find(' ');
    if (blank == std::string::npos) return false;
    std::string settings = Trim(arguments.substr(blank + 1));
    if (!os::FileExists(settings)) {
      settings = os::ExtractFilePath(state.program) + "eudora.ini";
      if (!os::FileExists(settings)) {
        settings = os::IncludeTrailingPathDelimiter(os::WindowsDirectory()) + "eudora.ini";
      }
    }
    const TIniFile ini(settings);
    return ini.ReadInteger("Settings", "WarnDefaultMailto", 1) == 0 &&
           ini.ReadInteger("Settings", "MAPIUseNever", 1) == 0;
  }

  std::string AttachmentPathName(const std::string& path) const override { return ShortPath(path); }
  std::string AttachmentFileName(const std::string& path) const override {
    const std::string shortPath = ShortPath(path);
    return shortPath.empty() ? shortPath : os::ExtractFileName(shortPath);
  }

  std::unique_ptr<TCustomSimpleMapi> Create(TMapiProcSet procs) const override {
    std::unique_ptr<TCustomSimpleMapi> mapi = TSimpleMapiClass::Create(procs);
    StartEudora();
    return mapi;
  }
};

const TEudoraSimpleMapiClass kEudoraSimpleMapiClass{};

}  // namespace

const TSimpleMapiClass& EudoraSimpleMapiClass() { return kEudoraSimpleMapiClass; }

namespace detail {
void ResetEudoraCaches() { State() = TEudoraState(); }

void OverrideEudoraStartup(std::function<bool()> mainWindowExists, uint32_t appearMilliseconds,
                           uint32_t settleMilliseconds) {
  TEudoraState& state = State();
  state.mainWindowExists = std::move(mainWindowExists);
  state.appearMilliseconds = appearMilliseconds;
  state.settleMilliseconds = settleMilliseconds;
}
}  // namespace detail

}  // namespace sekuvo

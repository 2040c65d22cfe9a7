// The parameter set of one run: the program's 21 parameters with their help texts and defaults,
// read from the remembered settings, the command line and a parameter INI file; the checked and
// completed file names; the usage text; the configuration dialog and the settings it stores.
//
// Precedence, highest first: the command line (for FileToSecure a last parameter without a name
// before the named one), the parameter INI file (section SekuvoCmd), the remembered registry
// value (IdRespondent only), the built-in default. Relative file names refer to the program's
// own folder (os::ProgramOwnFolder: on POSIX the directory the program was started in), which
// is the current directory while the parameters are read, until ValidateParameters makes them
// absolute. The program's own files (its parameter INI file and key file) lie beside the
// program file.
//
// The task owns the one parameter set of a run. Errors are ETaskParametersError with the
// system's own text. User-interface thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "os/Windows.h"
#include "rtl/Exception.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

// One row of the parameter table.
struct TCmdParamCfg {
  std::string Name;
  std::string Default;
  std::string HelpText;
};

// The rows of the parameter table, by index.
enum TParamIndex : int {
  piCommandIniFile = 0,
  piHelp = 1,
  piQuestionMark = 2,
  piWindowTitleOfParent = 3,
  piNaturalLanguage = 4,
  piDebugForTests = 5,
  piUnattendedExec = 6,
  piExecConfigOnly = 7,
  piQuietStartup = 8,
  piIdRespondent = 9,
  piTargetProcess = 10,
  piOrgDataFormat = 11,
  piVersionData = 12,
  piResultIniFile = 13,
  piLogFile = 14,
  piKeyFile = 15,
  piProfileName = 16,
  piAddressRecipient = 17,
  piSubject = 18,
  piXportFileToSend = 19,
  piFileToSecure = 20,
  kParamCount = 21,
};

// The parameter table; its help texts and defaults are the resource texts of the language in
// use, taken again when a language module has been loaded meanwhile. User-interface thread.
const std::vector<TCmdParamCfg>& ParamTable();

class ETaskParametersError : public Exception {
 public:
  explicit ETaskParametersError(std::string message) : Exception(std::move(message)) {}
  ETaskParametersError(std::string_view format, std::initializer_list<FormatArg> args)
      : Exception(Format(format, args)) {}
  // `logText` for the log, the formatted text for the user.
  ETaskParametersError(std::string logText, std::string_view format,
                       std::initializer_list<FormatArg> args)
      : Exception(std::move(logText), Format(format, args)) {}
};

// The section SekuvoCmd of a parameter INI file.
class TSekuvoIniCmd : public TIniFile {
 public:
  // The file name given, or the program path with its extension replaced by ".ini".
  explicit TSekuvoIniCmd(std::string fileName = {});

  const std::string& Section() const { return section_; }
  std::string ReadValue(const std::string& key, const std::string& defaultValue) const;
  // True when the file can be read as a whole; a file that cannot is no parameter file.
  bool Readable() const;

 private:
  std::string section_ = "SekuvoCmd";
};

// True when the application can show windows; otherwise tells the user in the information box
// that the window cannot be shown here (`noDisplayText`), which counts as cancelled.
bool CanShowWindowOrSay(uint32_t noDisplayText);

class TTaskParameters {
 public:
  // `commandLine`: the whole command line, the program path first. `programFileName`: the
  // program file, beside which a parameter INI file and a key file of the program's name are
  // looked for. Construct it before anything changes the current directory.
  explicit TTaskParameters(std::string commandLine,
                           std::string programFileName = DefaultProgramFileName());

  // Reads the remembered settings, the command line and the parameter INI file, in that order.
  void ReadParameters();
  // Completes the file names to absolute long forms and checks them; `forTransport` also asks
  // for a recipient address.
  void ValidateParameters(bool forTransport);
  // The questionnaire chosen by the user: an existing file, or empty.
  void SetFileToSecure(const std::string& fileName);
  // The directory of XportFileToSend with a trailing separator, or the current directory.
  std::string GetSaveDirectory() const;
  // ParentWindow while it is still a window; otherwise it is forgotten and kNoWindow returned.
  os::WindowHandle GetParentWindow();
  // Runs the configuration dialog with the usable mail programs and takes over the choices;
  // true when the user confirmed. False without showing anything when there is no mail program.
  bool ExecuteConfigDialog();
  // Writes the remembered settings.
  void SaveSettings();
  // Switches the current directory, logging both sides.
  void ChangeDirectory(const std::string& dir);

  // A fresh seed word from the time of the last message and the cursor position.
  static uint32_t NewSeed();
  static const std::string& GetParameterName(int index);
  static std::string UsageText();
  static std::string DefaultProgramFileName();

  // Grouped by size, in the order of their meaning within a group, so that no room is lost
  // to padding.
  std::string StartDir;
  std::string CommandLine;
  std::string ProgramFileName;
  std::string CommandIniFile;
  std::string ResultDescription;
  std::string ResultIniFile;
  std::string LogFile;
  std::string KeyFile;
  std::string NaturalLanguage;
  std::string WindowTitleOfParent;
  std::string IdRespondent;
  std::string TargetProcess;
  std::string VersionData;
  std::string OrgDataFormat;
  std::string FileToSecure;
  std::string MessageNumber;
  std::string XportFileToSend;
  std::string Subject;
  std::string AddressRecipient;
  std::string EMailProvider;
  std::string ProfileName;
  os::WindowHandle ParentWindow = os::kNoWindow;
  uint32_t Seed1 = 0;
  uint32_t Seed2 = 0;
  uint32_t Seed3 = 0;
  int16_t ParamCount = 0;
  uint8_t AddressHandling = 2;
  bool Success = false;
  bool DebugForTests = false;
  bool UnattendedExec = false;
  bool ExecConfigOnly = false;
  bool QuietStartup = false;
  bool HelpRequested = false;
  bool RespondentIdEditable = true;
  bool UseMapi = true;
  bool RememberSettings = false;
  bool ConnectNetwork = true;
  bool ShowUI = true;
  bool KeepBodyInAttachment = true;

 private:
  class Reader;
  void ReadRememberedSettings();
  // The steps of ReadParameters after the remembered settings, in their order.
  void ParseCommandLine(Reader& reader);
  void ReadParameterIniFile(Reader& reader);
  void TakeValues(Reader& reader);
  // Starts the session log in `logFile` (none when empty) with the line of the command line.
  void StartLog(const std::string& logFile);
  // The parameter INI file to read: the one named, else the program's own when it exists.
  std::string ParameterIniFileName(const std::string& named) const;
};

}  // namespace sekuvo

#include "task/SKVParms.h"

#include <algorithm>
#include <optional>

#include "mail/ProvEnum.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/Windows.h"
#include "platform/MultLang.h"
#include "platform/ProgramBanner.h"
#include "platform/SKVReg.h"
#include "platform/SKVUtil.h"
#include "platform/SysPaths.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "task/ComdLine.h"
#include "task/FindHWND.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void LogInfo(const std::string& message) { WriteLogLine(TLogLevel::Info, message); }
void LogError(const std::string& message) { WriteLogLine(TLogLevel::Error, message); }

void ShowDebugBox(const std::string& text) {
  Application().MessageBox(text, "DebugForTests", MB_SETFOREGROUND | MB_ICONINFORMATION);
}

// The rows of the parameter table: names and the numbers of their texts.
struct TParamRow {
  const char* name;
  uint32_t help;
  uint32_t defaultText;  // 0: no default
};

constexpr TParamRow kParamRows[kParamCount] = {
    {"CommandIniFile", kSHelpCommandIniFile, 0},
    {"Help", kSHelpHelp, 0},
    {"?", kSHelpHelp, 0},
    {"WindowTitleOfParent", kSHelpWindowTitleOfParent, 0},
    {"NaturalLanguage", kSHelpNaturalLanguage, 0},
    {"DebugForTests", kSHelpDebugForTests, 0},
    {"UnattendedExec", kSHelpUnattendedExec, 0},
    {"ExecConfigOnly", kSHelpExecConfigOnly, 0},
    {"QuietStartup", kSHelpQuietStartup, 0},
    {"IdRespondent", kSHelpIdRespondent, 0},
    {"TargetProcess", kSHelpTargetProcess, 0},
    {"OrgDataFormat", kSHelpOrgDataFormat, 0},
    {"VersionData", kSHelpVersionData, 0},
    {"ResultIniFile", kSHelpResultIniFile, 0},
    {"LogFile", kSHelpLogFile, 0},
    {"KeyFile", kSHelpKeyFile, 0},
    {"ProfileName", kSHelpProfileName, 0},
    {"AddressRecipient", kSHelpAddressRecipient, kSDefaultAddressRecipient},
    {"Subject", kSHelpSubject, 0},
    {"XportFileToSend", kSHelpXportFileToSend, kSDefaultFileName},
    {"FileToSecure", kSHelpFileToSecure, 0},
};

// Fills in the texts of the rows from the resource texts of the current language.
void LoadParamTexts(std::vector<TCmdParamCfg>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    const TParamRow& row = kParamRows[i];
    table[i].Default = row.defaultText == 0 ? "" : LoadResString(row.defaultText);
    table[i].HelpText = LoadResString(row.help);
  }
}

// The reason of the command-line reasons' text for an unknown name that holds a double quote.
constexpr size_t kQuotedNameReason = 4;

// Key files are small; a larger file is not one.
constexpr uint64_t kMaxKeyFileSize = uint64_t{16} << 20;

// Refuses a file that the run is going to read when it is not a regular file of at most
// `maxSize` bytes (a directory, a named pipe, a device, another user's link in a shared
// directory...), with the text that names the file and says what it is.
void RequireRegularFile(const std::string& parameter, const std::string& fileName,
                        uint64_t maxSize) {
  if (os::CheckRegularFile(fileName, maxSize)) return;
  const uint32_t code = os::GetLastError();
  throw ETaskParametersError(
      parameter + " " + Quoted(fileName) + " is refused: " + os::SystemErrorText(code),
      LoadResString(kSFileNotUsable), {fileName, FileErrorReason(code)});
}

// A file that need not exist yet, refused when it exists as something other than a regular
// file, or as a link that may not be followed.
void RequireRegularOrMissingFile(const std::string& parameter, const std::string& fileName) {
  if (os::CheckRegularFile(fileName) || os::GetLastError() == os::kErrorFileNotFound) return;
  RequireRegularFile(parameter, fileName, os::kNoSizeLimit);
}

// The long form of a file that need not exist yet, in a directory that must.
std::string LongNameInExistingDirectory(const std::string& fileName) {
  std::string longName = SysMakeLongPathName(fileName);
  if (!os::DirectoryExists(os::ExtractFilePath(longName))) {
    throw EInOutError("SysMakeLongPathName: Path not found: " + fileName, os::kErrorPathNotFound);
  }
  return longName;
}

void RequireKeyFile(const std::string& parameter, const std::string& fileName) {
  RequireRegularFile(parameter, fileName, kMaxKeyFileSize);
}

void RequireQuestionnaire(const std::string& parameter, const std::string& fileName) {
  RequireRegularFile(parameter, fileName, os::kNoSizeLimit);
}

// The program's own key file (beside it, or in /etc/sekuvo/ when installed), used without a
// KeyFile parameter; "" when there is none.
std::string OwnKeyFile(const TTaskParameters& parameters) {
  const std::string ownKey = os::ProgramSiteFile(parameters.ProgramFileName, ".key");
  return os::FileExists(ownKey) ? SysGetLongPathName(ownKey) : "";
}

// A file parameter that ValidateParameters makes absolute and checks, in this order.
struct TFileParameter {
  std::string TTaskParameters::*value;
  const char* name;
  // The check of the file once its name resolves, or none.
  void (*require)(const std::string& parameter, const std::string& longName);
  // The file when the parameter is not given, or none.
  std::string (*fallback)(const TTaskParameters&);
  // The error when the name does not resolve.
  uint32_t unusableText;
  // A file the run writes: only its directory must exist. Otherwise the file itself must.
  bool mayNotExistYet;
  // The long name replaces the given one only once the file is accepted, not already when
  // the name resolves.
  bool takenWhenAccepted;
};

// Columns: the member, its name in log lines, its check, its fallback, the error text, whether
// it may not exist yet, whether it is taken only once accepted.
constexpr TFileParameter kFileParameters[] = {
    {&TTaskParameters::ResultIniFile, "ResultIniFile", RequireRegularOrMissingFile, nullptr,
     kSUnusableResultFile, true, false},
    {&TTaskParameters::KeyFile, "KeyFile", RequireKeyFile, OwnKeyFile, kSUnusableKeyFile, false,
     false},
    {&TTaskParameters::FileToSecure, "FileToSecure", RequireQuestionnaire, nullptr,
     kSQuestionnaireNotFound, false, true},
    {&TTaskParameters::XportFileToSend, "XportFileToSend", nullptr, nullptr, kSUnusableExportFile,
     true, false},
};

// Why the name of a file does not resolve, in words, where the error's own text does not say
// it already: its folder is missing, or the file itself (of a file that must exist, unless the
// text is that it was not found). Empty when neither can be told.
std::string UnresolvedReason(const TFileParameter& parameter, const std::string& fileName) {
  const std::string dir = os::ExtractFilePath(fileName);
  if (!dir.empty() && !os::DirectoryExists(dir)) return FileErrorReason(os::kErrorPathNotFound);
  if (parameter.mayNotExistYet || parameter.unusableText == kSQuestionnaireNotFound) return {};
  return FileErrorReason(os::kErrorFileNotFound);
}

// The long form of the file that `parameter` names, or the error of one that does not resolve:
// the line for the log, and the parameter's text with the reason for the user.
std::string ResolvedFileName(const TFileParameter& parameter, const std::string& fileName) {
  try {
    return parameter.mayNotExistYet ? LongNameInExistingDirectory(fileName)
                                    : SysGetLongPathName(fileName);
  } catch (const Exception&) {
    std::string shown = Format(LoadResString(parameter.unusableText), {fileName});
    if (const std::string reason = UnresolvedReason(parameter, fileName); !reason.empty()) {
      shown += " " + Format(LoadResString(kSReason), {reason});
    }
    throw ETaskParametersError(
        parameter.mayNotExistYet
            ? "path for " + std::string(parameter.name) + " " + Quoted(fileName) + " does not exist"
            : std::string(parameter.name) + " " + Quoted(fileName) + " is not found",
        "%s", {shown});
  }
}

}  // namespace

const std::vector<TCmdParamCfg>& ParamTable() {
  static std::vector<TCmdParamCfg> table = [] {
    std::vector<TCmdParamCfg> rows;
    for (const TParamRow& row : kParamRows) rows.push_back({row.name, {}, {}});
    return rows;
  }();
  // The texts follow a language module loaded meanwhile; the names never change, so references
  // to them stay valid.
  static std::optional<std::string> textsLanguage;
  if (const std::string language = LoadedLanguageCode(); textsLanguage != language) {
    LoadParamTexts(table);
    textsLanguage = language;
  }
  return table;
}

// ---- TSekuvoIniCmd -------------------------------------------------------------------------

TSekuvoIniCmd::TSekuvoIniCmd(std::string fileName)
    : TIniFile(fileName.empty()
                   ? os::ProgramSiteFile(TTaskParameters::DefaultProgramFileName(), ".ini")
                   : std::move(fileName)) {}

std::string TSekuvoIniCmd::ReadValue(const std::string& key,
                                     const std::string& defaultValue) const {
  return ReadString(section_, key, defaultValue);
}

bool TSekuvoIniCmd::Readable() const {
  std::string ignored;
  return os::ReadWholeFile(FileName(), ignored, kMaxFileSize);
}

// ---- Reading the parameters ----------------------------------------------------------------

// The command-line parser with the parameter table's names and defaults, and the rules by which
// a parameter's value and a switch are read from it.
class TTaskParameters::Reader {
 public:
  Reader() {
    for (const TCmdParamCfg& row : ParamTable()) parser_.KnownNames().Add(row.Name);
    for (const TCmdParamCfg& row : ParamTable()) {
      if (!row.Default.empty()) parser_.SetDefault(row.Name, row.Default);
    }
  }

  TCommandLineParameters& Parser() { return parser_; }

  std::string Value(int index) const { return parser_.GetValue(GetParameterName(index)); }
  bool OnCommandLine(int index) const { return parser_.IsSpecified(GetParameterName(index)); }
  // Set when given on the command line with or without a value, or when the INI file says "1".
  bool Switch(int index) const { return OnCommandLine(index) || Value(index) == "1"; }

  // Loads the language named on the command line as soon as it is read, so that the errors of
  // the command line and of the parameter INI file are told in it too. The language is taken
  // again once the INI file may have named one.
  void LoadCommandLineLanguage() const {
    if (!OnCommandLine(piNaturalLanguage)) return;
    const std::string language = Value(piNaturalLanguage);
    if (!language.empty()) LoadLanguageModule(language);
  }

  bool ItemIsNamed(int position) const {
    if (position < TCommandLineParameters::kNamedFlagCount) return parser_.IsNamed(position);
    return parser_.KnownNames().IndexOf(parser_.Names(position)) >= 0;
  }
  // The last item carries no name of the table: it is the questionnaire.
  bool LastIsUnnamed() const {
    return parser_.Count() > 1 &&
           parser_.KnownNames().IndexOf(parser_.Names(parser_.Count() - 1)) < 0;
  }

 private:
  TCommandLineParameters parser_;
};

TTaskParameters::TTaskParameters(std::string commandLine, std::string programFileName)
    : StartDir(os::GetCurrentDirectory()),
      CommandLine(std::move(commandLine)),
      ProgramFileName(std::move(programFileName)),
      ResultDescription("internal error: ResultDescription was not set"),
      Seed1(NewSeed()),
      // Fixed until a fresh seed word is taken; never 0, which would not be mixed in.
      Seed2(0x5EC0F00D),
      Seed3(0x2B7E1516) {
  ParamTable();
}

std::string TTaskParameters::DefaultProgramFileName() { return os::ProgramFileName(); }

void TTaskParameters::ReadRememberedSettings() {
  TRegisteredSettings settings;
  if (settings.SettingsKeyExists()) {
    RememberSettings = settings.Remember();
    if (RememberSettings) {
      UseMapi = !settings.DoManual();
      EMailProvider = settings.EMailProvider();
      ConnectNetwork = settings.ConnectNetwork();
      ShowUI = settings.ShowUI();
      AddressHandling = static_cast<uint8_t>(std::clamp(settings.AddressHandling(), 0, 255));
      IdRespondent = settings.RespondentID();
    }
  } else {
    UseMapi = true;
    AddressHandling = 2;
  }
  RespondentIdEditable = true;
}

std::string TTaskParameters::ParameterIniFileName(const std::string& named) const {
  if (!named.empty()) return named;
  // The program's own parameter file, "<program>.ini" beside it (or in /etc/sekuvo/ when it is
  // installed), for a program file that ends in ".exe" or, as on POSIX, has no extension.
  const std::string ext = os::ExtractFileExt(ProgramFileName);
  if (!ext.empty() && UpperCase(ext) != ".EXE") return {};
  const std::string own = os::ProgramSiteFile(ProgramFileName, ".ini");
  return os::FileExists(own) ? own : std::string();
}

void TTaskParameters::ReadParameters() {
  ChangeDirectory(os::ProgramOwnFolder(ProgramFileName));
  ReadRememberedSettings();
  Reader reader;
  try {
    ParseCommandLine(reader);
    ReadParameterIniFile(reader);
    TakeValues(reader);
  } catch (const Exception&) {
    // A calling program that named its result file learns of the failure too, and its log gets
    // the error with the parser's own text: take the names from what could be read before it.
    if (ResultIniFile.empty()) ResultIniFile = reader.Value(piResultIniFile);
    if (LogFile.empty()) StartLog(reader.Value(piLogFile));
    throw;
  }
}

void TTaskParameters::StartLog(const std::string& logFile) {
  LogFile = logFile;
  if (LogFile.empty()) return;
  SetLogLineFileName(LogFile, StartDir);
  LogInfo("Commandline: " + CommandLine);
}

void TTaskParameters::ParseCommandLine(Reader& reader) {
  TCommandLineParameters& parser = reader.Parser();
  try {
    parser.Parse(CommandLine);
    reader.LoadCommandLineLanguage();
  } catch (const ECommandLineParameters& error) {
    // The parameters read before the error may name the language.
    reader.LoadCommandLineLanguage();
    // The parser's own message, with its short excerpt, is for the log; the user reads the
    // reason in words, with the whole parameter where the error ends one (an unknown name, a
    // quoted text next to an unquoted one), else the text in front of the error (a quote left
    // open takes the rest of the line, a colon without a name is its own parameter).
    const TCommandLineError kind = error.ErrorKind();
    const bool wholeParameter =
        kind == TCommandLineError::InvalidName || kind == TCommandLineError::Error;
    const std::string parameter =
        wholeParameter ? parser.ErrorParameter() : Trim(parser.ErrorContext());
    // The reasons follow the errors' order; an unknown name with a double quote in it is, in
    // all likelihood, a file name that holds one, which has a reason of its own.
    const bool quotedName =
        kind == TCommandLineError::InvalidName && parameter.find('"') != std::string::npos;
    const size_t reason = quotedName ? kQuotedNameReason : static_cast<size_t>(kind) - 1;
    throw ETaskParametersError(error.Message(), LoadResString(kSCommandLineUnreadable),
                               {parameter, LoadResStringPart(kSCommandLineReasons, reason)});
  }
  ParamCount = static_cast<int16_t>(std::min(parser.Count(), 0x7FFF));
  if (ParamCount == 0) throw ETaskParametersError(LoadResString(kSEmptyCommandLine));
  for (int position = 1; position < parser.Count() - 1; ++position) {
    if (!reader.ItemIsNamed(position)) {
      throw ETaskParametersError(LoadResString(kSUnnamedParameter),
                                 {parser.ValueFromIndex(position)});
    }
  }
  HelpRequested = reader.OnCommandLine(piQuestionMark) || reader.OnCommandLine(piHelp);
}

void TTaskParameters::ReadParameterIniFile(Reader& reader) {
  const std::string iniFile = ParameterIniFileName(reader.Value(piCommandIniFile));
  if (iniFile.empty()) return;
  try {
    CommandIniFile = SysGetLongPathName(iniFile);
  } catch (const Exception&) {
    throw ETaskParametersError(LoadResString(kSMissingSettingsFile),
                               {GetParameterName(piCommandIniFile), iniFile});
  }
  RequireRegularFile(GetParameterName(piCommandIniFile), CommandIniFile, TIniFile::kMaxFileSize);
  try {
    TSekuvoIniCmd ini(CommandIniFile);
    if (!ini.Readable()) throw Exception("unreadable");
    for (int index = piWindowTitleOfParent; index <= piFileToSecure; ++index) {
      if (reader.OnCommandLine(index)) continue;
      const std::string value = ini.ReadValue(GetParameterName(index), "");
      if (!value.empty()) reader.Parser().SetDefaultAt(index, value);
    }
  } catch (const Exception&) {
    throw ETaskParametersError(LoadResString(kSUnusableSettingsFile), {CommandIniFile});
  }
}

void TTaskParameters::TakeValues(Reader& reader) {
  const TCommandLineParameters& parser = reader.Parser();
  NaturalLanguage = reader.Value(piNaturalLanguage);
  const bool languageMissing = !NaturalLanguage.empty() && !LoadLanguageModule(NaturalLanguage);

  StartLog(reader.Value(piLogFile));
  if (languageMissing) {
    WriteLogLine(TLogLevel::Warning,
                 Format(LoadResString(kSLanguageModuleNotAvailable), {NaturalLanguage}) + " " +
                     LanguageModuleRefusal());
  }

  WindowTitleOfParent = reader.Value(piWindowTitleOfParent);
  if (!WindowTitleOfParent.empty()) ParentWindow = FindWindowByTitle(WindowTitleOfParent);

  DebugForTests = reader.Switch(piDebugForTests);
  if (DebugForTests) LogInfo("Parameter DebugForTests was specified");

  if (reader.LastIsUnnamed()) {
    FileToSecure = parser.ValueFromIndex(parser.Count() - 1);
    LogInfo("FileToSecure " + Quoted(FileToSecure) + " taken from last unnamed cmd parm");
  } else {
    FileToSecure = reader.Value(piFileToSecure);
    if (!FileToSecure.empty()) {
      LogInfo("FileToSecure " + Quoted(FileToSecure) + " taken from named cmd parm FileToSecure");
    }
  }
  KeepBodyInAttachment = true;

  UnattendedExec = reader.Switch(piUnattendedExec);
  if (UnattendedExec) LogInfo("Parameter UnattendedExec was specified");

  VersionData = reader.Value(piVersionData);
  OrgDataFormat = reader.Value(piOrgDataFormat);
  ResultIniFile = reader.Value(piResultIniFile);

  const std::string idRespondent = reader.Value(piIdRespondent);
  if (!idRespondent.empty()) {
    IdRespondent = idRespondent;
    RespondentIdEditable = false;
  }

  TargetProcess = reader.Value(piTargetProcess);
  AddressRecipient = reader.Value(piAddressRecipient);
  Subject = reader.Value(piSubject);
  ProfileName = reader.Value(piProfileName);
  KeyFile = reader.Value(piKeyFile);
  if (!KeyFile.empty()) {
    WriteLogLine(TLogLevel::Warning, "RSA Public Key file Parameter KeyFile = " + Quoted(KeyFile));
  }

  XportFileToSend = reader.Value(piXportFileToSend);
  if (!XportFileToSend.empty()) {
    LogInfo("DstDataFileName Parameter XportFileToSend = " + Quoted(XportFileToSend));
  }

  ExecConfigOnly = reader.Switch(piExecConfigOnly);
  QuietStartup = reader.Switch(piQuietStartup);
}

// ---- Checking ------------------------------------------------------------------------------

void TTaskParameters::ValidateParameters(bool forTransport) {
  for (const TFileParameter& parameter : kFileParameters) {
    std::string& fileName = this->*parameter.value;
    if (fileName.empty()) {
      if (parameter.fallback != nullptr) fileName = parameter.fallback(*this);
      continue;
    }
    const std::string longName = ResolvedFileName(parameter, fileName);
    if (!parameter.takenWhenAccepted) fileName = longName;
    if (parameter.require != nullptr) parameter.require(parameter.name, longName);
    fileName = longName;
  }
  if (!FileToSecure.empty()) ChangeDirectory(os::ExtractFilePath(FileToSecure));
  if (forTransport && AddressRecipient.empty()) {
    throw ETaskParametersError(
        LoadResString(kSParameterNotSpecified) + "." + "\r\n" + LoadResString(kSFillInFirst) + ".",
        {GetParameterName(piAddressRecipient), ParamTable()[piAddressRecipient].HelpText});
  }
}

void TTaskParameters::SetFileToSecure(const std::string& fileName) {
  FileToSecure = fileName;
  if (!fileName.empty()) {
    bool exists = false;
    try {
      exists = os::FileExists(SysGetLongPathName(fileName));
    } catch (const Exception&) {
    }
    if (!exists) {
      LogError("Invalid FileToSecure value : " + Quoted(fileName));
      throw ETaskParametersError(LoadResString(kSUnusableQuestionnaire), {fileName});
    }
  }
  LogInfo("FileToSecure set to: " + Quoted(fileName));
}

std::string TTaskParameters::GetSaveDirectory() const {
  if (XportFileToSend.empty()) return os::IncludeTrailingPathDelimiter(os::GetCurrentDirectory());
  return os::ExtractFilePath(XportFileToSend);
}

os::WindowHandle TTaskParameters::GetParentWindow() {
  if (!IsWindow(ParentWindow)) ParentWindow = os::kNoWindow;
  return ParentWindow;
}

void TTaskParameters::ChangeDirectory(const std::string& dir) {
  const std::string switching = "Switching from dir " + Quoted(os::GetCurrentDirectory());
  LogInfo(switching);
  std::string outcome;
  if (os::SetCurrentDirectory(dir)) {
    outcome = "Success switching to dir " + Quoted(os::GetCurrentDirectory());
    LogInfo(outcome);
  } else {
    outcome = "Failed switching to dir " + Quoted(dir);
    LogError(outcome);
  }
  if (DebugForTests) ShowDebugBox(switching + "\r\n" + outcome);
}

// ---- Seeds, names and the usage text -------------------------------------------------------

uint32_t TTaskParameters::NewSeed() {
  uint32_t seed = Application().MessageTime() << 13;
  if (const std::optional<TPoint> cursor = Application().CursorPos()) {
    seed |=
        (static_cast<uint32_t>(cursor->x) & 0xFFFF) ^ (static_cast<uint32_t>(cursor->y) & 0xFFFF);
  }
  return seed;
}

const std::string& TTaskParameters::GetParameterName(int index) {
  return ParamTable().at(static_cast<size_t>(index)).Name;
}

std::string TTaskParameters::UsageText() {
  std::string text = GetProgramBanner() + " parameters:\r\n\r\n";
  text += "Usage: Sekuvo [/<name>[:[\"]<value>[\"]]] [...] [<filetosecure>]\r\n\r\n";
  for (int index = 0; index < kParamCount; ++index) {
    if (index == piHelp || index == piWindowTitleOfParent || index == piProfileName) continue;
    const TCmdParamCfg& row = ParamTable()[static_cast<size_t>(index)];
    text += "/" + row.Name + " - " + row.HelpText;
    if (!row.Default.empty()) text += ", " + row.Default;
    text += "\r\n";
  }
  return text;
}

// ---- The configuration dialog and the remembered settings ----------------------------------

bool CanShowWindowOrSay(uint32_t noDisplayText) {
  if (Application().CanShowWindows()) return true;
  Application().MessageBox(LoadResString(noDisplayText), Application().Title(),
                           MB_SETFOREGROUND | MB_ICONINFORMATION);
  return false;
}

bool TTaskParameters::ExecuteConfigDialog() {
  try {
    TSimpleMapiProviders providers;
    TConfigDialogData data;
    for (int index = 0; index < providers.Count(); ++index) {
      data.mailPrograms.push_back(providers.Names(index));
    }
    data.selectedIndex = EMailProvider.empty() ? providers.DefaultIndex()
                                               : std::max(providers.IndexOf(EMailProvider), 0);
    data.respondentId = IdRespondent;
    data.respondentIdEditable = RespondentIdEditable;
    data.rememberSettings = true;
    data.showUI = ShowUI;
    // Without any mail program the file can still be saved and mailed by hand.
    data.useMapi = UseMapi && providers.Count() > 0;
    data.addressHandling = AddressHandling;
    if (!CanShowWindowOrSay(kSNoDisplayConfigDialog)) return false;
    if (!Application().ExecuteConfigDialog(data)) return false;
    if (data.selectedIndex >= 0 && data.selectedIndex < providers.Count()) {
      EMailProvider = providers.Names(data.selectedIndex);
    }
    ShowUI = data.showUI;
    RememberSettings = data.rememberSettings;
    UseMapi = data.useMapi;
    AddressHandling = data.addressHandling;
    if (RespondentIdEditable) IdRespondent = data.respondentId;
    SaveSettings();
    return true;
  } catch (const Exception& error) {
    LogError("Configuration not taken over: " + error.Message());
    return false;
  }
}

void TTaskParameters::SaveSettings() {
  try {
    TRegisteredSettings settings;
    settings.SetRemember(RememberSettings);
    if (RememberSettings) {
      if (RespondentIdEditable) settings.SetRespondentID(IdRespondent);
      settings.SetEMailProvider(EMailProvider);
      settings.SetConnectNetwork(ConnectNetwork);
      settings.SetShowUI(ShowUI);
      settings.SetDoManual(!UseMapi);
      if (UseMapi) settings.SetAddressHandling(AddressHandling);
      settings.SetResolvedName("");
      settings.SetResolvedAddress("");
    } else {
      settings.SetEMailProvider("");
      settings.SetResolvedName("");
      settings.SetResolvedAddress("");
      settings.SetDoManual(false);
      settings.SetAddressHandling(0);
    }
  } catch (const Exception& error) {
    throw ETaskParametersError(error.Message());
  }
}

}  // namespace sekuvo

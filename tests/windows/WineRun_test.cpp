// The Windows program run as a calling program runs it, under Wine in a prefix of the tests' own:
// quiet and unattended, in file mode and through a recording Simple MAPI library registered as a
// mail program, and asked for the windows it does not have. Its files are read back with Wine's
// own profile functions (tools/Profile.cpp), its settings come from Wine's registry tool, and
// the secured questionnaire is opened with the OpenSSL receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/PeResources.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/support/MapiRecords.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kQuestionnaire = "<opgave><omzet>987</omzet></opgave>\r\n";
const std::string kPreferences = "HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences";
// Where mail programs are registered for 64-bit programs, and where 32-bit installers' entries
// land (the registry's 32-bit view, which a 32-bit program reads as Software\Clients\mail).
const std::string kMailClients = "HKEY_LOCAL_MACHINE\\Software\\Clients\\mail";
const std::string kWow64MailClients = "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Clients\\mail";

// The Windows build's program and test tools, and the prefix all cases share: making a prefix
// takes Wine seconds, so it is made once per run of this test program, in a scratch folder of
// the run's own (in $TMPDIR, so that runs side by side have prefixes of their own), which goes
// when the run ends, after the prefix's Wine server.
const std::string kWindowsBuild = SEKUVO_WINDOWS_BUILD_DIR;
const ScratchDir& PrefixFolder() {
  static const ScratchDir folder;
  return folder;
}
const std::string kPrefix = PrefixFolder().At("wineprefix");
const std::string kOut = kPrefix + "/drive_c/uit";
// Wine keeps its server's socket below TMPDIR: one directory for every run of the suite gives all
// of them one server, which the suite can stop, instead of one server per case, each saving the
// prefix's registry whenever it ends.
const std::string kWineServerDir = std::string(SEKUVO_BUILD_DIR) + "/tests/windows/wine-tmp";

class WineRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (made) return;
    made = true;
    ProgramHome home;
    fs::create_directories(kPrefix);
    const ProgramResult booted = Wine(home, {"wineboot", "-i"});
    ASSERT_EQ(booted.exitCode, 0) << booted.standardError;
  }

  // The Wine server lingers for a few seconds after the last program and its services save the
  // prefix's registry as they end: they are stopped, and waited for, so that they are no longer
  // writing into the prefix when it is removed.
  static void TearDownTestSuite() {
    ProgramHome home;
    StopWineServer(home);
  }

  static void StopWineServer(ProgramHome& home) {
    WineServer(home, {"-k"});
    WineServer(home, {"-w"});
  }

  WineRun() {
    fs::remove_all(kOut);
    fs::create_directories(kOut);
    // Each case sees only its own hand-over directories.
    for (const fs::path& dir : HandOverDirectories()) fs::remove_all(dir);
    // The 32-bit program with its tools, and the 64-bit program and library beside them.
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"bin/sekuvo.exe", "sekuvo.exe"},
             {"tests/windows/profile.exe", "profile.exe"},
             {"tests/windows/RECMAPI.DLL", "RECMAPI.DLL"},
             {"x64/bin/sekuvo.exe", "sekuvo64.exe"},
             {"x64/tests/windows/RECMAPI.DLL", "RECMAP64.DLL"}}) {
      fs::copy_file(kWindowsBuild + "/" + file, kOut + "/" + name);
    }
    WriteFileContents(kOut + "/opgave.xml", kQuestionnaire);
  }

  // Runs a Windows program of the prefix (or C:\uit\...) with `arguments`.
  static ProgramResult Wine(ProgramHome& home, const std::vector<std::string>& arguments) {
    return RunInPrefix(home, "wine", arguments);
  }

  static ProgramResult WineServer(ProgramHome& home, const std::vector<std::string>& arguments) {
    return RunInPrefix(home, "wineserver", arguments);
  }

  static ProgramResult RunInPrefix(ProgramHome& home, const std::string& program,
                                   const std::vector<std::string>& arguments) {
    home.SetEnvironment("WINEPREFIX", kPrefix);
    fs::create_directories(kWineServerDir);
    home.SetEnvironment("TMPDIR", kWineServerDir);
    home.SetEnvironment("WINEDEBUG", "-all");
    // Wine turns the arguments into the Windows command line from the locale's encoding: UTF-8,
    // whatever the environment the tests were started in.
    home.SetEnvironment("LC_ALL", "C.UTF-8");
    // No installer of Wine's .NET and HTML engines is offered in a prefix nobody sees, and no
    // menu entries or file types are made for the desktop: Wine's menu builder would write them
    // into the home's XDG folders in the background, after the case that started it has ended.
    home.SetEnvironment("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    RunOptions options;
    options.program = program;
    return home.Run(arguments, options);
  }

  ProgramResult Wine(const std::vector<std::string>& arguments) { return Wine(home_, arguments); }

  // Imports REGEDIT4 blocks with Wine's registry tool, after removing what earlier cases set.
  void ImportSettings(const std::string& blocks) {
    WriteFileContents(kOut + "/settings.reg",
                      "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Zebhuis]\r\n\r\n"
                      "[-HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\r\n"
                      "[-" +
                          kWow64MailClients + "\\Recorder]\r\n\r\n" + blocks);
    // Into the 64-bit view, named: the keys below Wow6432Node are the 32-bit view's.
    const ProgramResult imported = Wine({"reg", "import", "C:\\uit\\settings.reg", "/reg:64"});
    ASSERT_EQ(imported.exitCode, 0) << imported.standardError;
  }

  void ChooseFileMode() {
    ImportSettings("[" + kPreferences +
                   "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n");
  }

  // Runs the 32-bit program, or the 64-bit one (`program` "sekuvo64.exe").
  ProgramResult Sekuvo(const std::vector<std::string>& arguments,
                       const std::string& program = "sekuvo.exe") {
    std::vector<std::string> command = {"C:\\uit\\" + program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Wine(command);
  }

  // The values of (section, key) pairs of a file, as GetPrivateProfileStringW reads them.
  std::vector<std::string> Profile(const std::string& file,
                                   const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<std::string> command = {"C:\\uit\\profile.exe", "read", file};
    for (const auto& [section, key] : keys) {
      command.push_back(section);
      command.push_back(key);
    }
    const ProgramResult read = Wine(command);
    EXPECT_EQ(read.exitCode, 0) << read.standardError;
    std::vector<std::string> values;
    std::istringstream lines(read.standardOutput);
    for (std::string line; std::getline(lines, line);) values.push_back(line);
    return values;
  }

  // The directories the program handed attachments over in (mail-<GUID> below its temporary
  // directory, wherever Wine puts that in the user's profile).
  static std::vector<fs::path> HandOverDirectories() {
    std::vector<fs::path> dirs;
    for (auto entry = fs::recursive_directory_iterator(kPrefix + "/drive_c/users");
         entry != fs::recursive_directory_iterator(); ++entry) {
      if (entry->is_directory() && entry->path().filename().string().starts_with("mail-")) {
        dirs.push_back(entry->path());
        entry.disable_recursion_pending();
      }
    }
    return dirs;
  }

  ProgramHome home_;
};

const std::vector<std::string> kMustShowCommand = {
    "/QuietStartup", "/UnattendedExec", "/XportFileToSend:C:\\uit\\NAARZEB.TXT",
    "/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"};

// The settings come from Wine's registry tool, the status file reads back with Wine's profile
// functions, and the receiver opens the saved file.
TEST_F(WineRun, FileModeSavesAFileTheReceiverOpens) {
  ChooseFileMode();

  const ProgramResult result = Sekuvo(kMustShowCommand);

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto status =
      Profile("C:\\uit\\status.ini",
              {{"Status", "Canceled"}, {"Status", "Receiptstring"}, {"Status", "SendDate"}});
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0], "0");
  EXPECT_EQ(status[2].size(), 8u) << "ddmmyyyy";
  const auto document = sekuvo::test::OpenSecuredText(ReadFileContents(kOut + "/NAARZEB.TXT"),
                                                      nullptr, kQuestionnaire);
  EXPECT_EQ(document.Text("TransActID"), "{" + status[1] + "}");
  // The message was built beside the export and renamed into place: nothing else is left.
  for (const fs::directory_entry& entry : fs::directory_iterator(kOut)) {
    EXPECT_NE(entry.path().filename().string().rfind(".sekuvo", 0), 0u) << entry.path();
  }
}

// Names in their extended-length form ("\\?\C:\...") are names like any other: the questionnaire
// is secured, the export and the result file are written.
TEST_F(WineRun, ExtendedLengthNamesAreAccepted) {
  ChooseFileMode();

  const ProgramResult result =
      Sekuvo({"/QuietStartup", "/UnattendedExec", "/XportFileToSend:\\\\?\\C:\\uit\\NAARZEB.TXT",
              "/ResultIniFile:\\\\?\\C:\\uit\\status.ini", "\\\\?\\C:\\uit\\opgave.xml"});

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Status", "Canceled"}}),
            std::vector<std::string>{"0"});
  sekuvo::test::OpenSecuredText(ReadFileContents(kOut + "/NAARZEB.TXT"), nullptr, kQuestionnaire);
}

// A read-only export is not replaced, whatever the file system would allow: the save fails as
// any save does, and the file keeps its contents and its flag.
TEST_F(WineRun, AReadOnlyExportIsRefused) {
  ChooseFileMode();
  WriteFileContents(kOut + "/NAARZEB.TXT", "eerder\r\n");
  const ProgramResult flagged = Wine({"attrib", "+R", "C:\\uit\\NAARZEB.TXT"});
  ASSERT_EQ(flagged.exitCode, 0) << flagged.standardError;

  const ProgramResult result = Sekuvo(kMustShowCommand);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError,
              HasSubstr("\"C:\\uit\\NAARZEB.TXT\" kan niet worden opgeslagen"));
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Status", "Canceled"}}),
            std::vector<std::string>{"1"});
  EXPECT_EQ(ReadFileContents(kOut + "/NAARZEB.TXT"), "eerder\r\n");
  Wine({"attrib", "-R", "C:\\uit\\NAARZEB.TXT"});
}

// A caller that made its result file in UTF-16 (its byte-order mark, then its own values through
// WritePrivateProfileStringW) reads its own values back beside the program's status.
TEST_F(WineRun, AResultFileInUtf16KeepsTheCallersValues) {
  ChooseFileMode();
  const ProgramResult made = Wine({"C:\\uit\\profile.exe", "new-utf16", "C:\\uit\\status.ini",
                                   "Aanroeper", "Opgave", "Omzet 2026 \xE2\x82\xAC"});
  ASSERT_EQ(made.exitCode, 0) << made.standardError;

  const ProgramResult result = Sekuvo(kMustShowCommand);

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_THAT(ReadFileContents(kOut + "/status.ini"), StartsWith("\xFF\xFE"));
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Aanroeper", "Opgave"}, {"Status", "Canceled"}}),
            (std::vector<std::string>{"Omzet 2026 \xE2\x82\xAC", "0"}));
}

// The settings key as Wine's registry editor exports it (the "Windows Registry Editor Version
// 5.00" form, in UTF-16) serves the Linux program as its user hive: it saves a file, as the
// export says, and the respondent's remembered identification reaches the secured document.
TEST_F(WineRun, ARegistryEditorExportOfTheSettingsIsRead) {
  ImportSettings("[" + kPreferences +
                 "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n"
                 "\"RespondentID\"=\"ZEB-4711\"\r\n\r\n");
  const ProgramResult exported =
      Wine({"regedit", "/E", "C:\\uit\\export.reg", "HKEY_CURRENT_USER\\Software\\Zebhuis"});
  ASSERT_EQ(exported.exitCode, 0) << exported.standardError;
  ProgramHome native;
  native.WriteFile("user/user.reg", ReadFileContents(kOut + "/export.reg"));
  const std::string questionnaire = native.WriteFile("opgave.xml", kQuestionnaire);

  const ProgramResult result = native.Run(
      {"/QuietStartup", "/UnattendedExec", "/XportFileToSend:" + native.At("NAARZEB.TXT"),
       "/ResultIniFile:" + native.At("status.ini"), questionnaire});

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto document =
      sekuvo::test::OpenSecuredText(native.ReadFile("NAARZEB.TXT"), nullptr, kQuestionnaire);
  EXPECT_EQ(document.Text("IdRespondent"), "ZEB-4711");
}

// Settings that choose the mail program "Recorder", registered with `library` under `clients`.
std::string RecorderSettings(const std::string& clients, const std::string& library) {
  return "[" + kPreferences +
         "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000000\r\n"
         "\"AddressHandling\"=dword:00000002\r\n\"EMailProvider\"=\"Recorder\"\r\n\r\n"
         "[" +
         clients + "\\Recorder]\r\n\"DLLPath\"=\"C:\\\\uit\\\\" + library + "\"\r\n\r\n";
}

struct MailWidth {
  const char* name;
  std::string program;
  std::string clients;
  std::string library;
};

class MailMode : public WineRun, public ::testing::WithParamInterface<MailWidth> {};

// The recording library of the program's own width, registered as the mail program "Recorder"
// where an installer of that width registers it, gets the attachment.
TEST_P(MailMode, HandsTheAttachmentToTheRegisteredLibrary) {
  ImportSettings(RecorderSettings(GetParam().clients, GetParam().library));
  home_.SetEnvironment("SEKUVO_MAPI_RECORD", "C:\\uit\\record.txt");

  const ProgramResult result = Sekuvo({"/QuietStartup", "/UnattendedExec",
                                       "/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"},
                                      GetParam().program);

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto records = ParseMapiRecords(ReadFileContents(kOut + "/record.txt"));
  ASSERT_EQ(records.size(), 1u);
  const MapiRecord& record = records[0];
  EXPECT_EQ(record.at("file0.fileName"), "NAARZEB.TXT");
  EXPECT_THAT(record.at("recip0.address"), HasSubstr("ontvangst@zebdal.example"));
  // The program names the attachment by its short (8.3) path, which Wine makes up; the one
  // hand-over directory of this case holds it.
  const std::vector<fs::path> handOvers = HandOverDirectories();
  ASSERT_EQ(handOvers.size(), 1u);
  EXPECT_THAT(record.at("file0.pathName"), ::testing::EndsWith("\\NAARZEB.TXT"));
  const auto document = sekuvo::test::OpenSecuredText(
      ReadFileContents(handOvers[0] / "NAARZEB.TXT"), nullptr, kQuestionnaire);
  const std::string number = document.Text("TransActID").substr(1, 36);
  EXPECT_EQ(record.at("subject"), number) << "the message number names the mail";
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Status", "Canceled"}, {"Status", "Receiptstring"}}),
            (std::vector<std::string>{"0", number}));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, MailMode,
    ::testing::Values(MailWidth{"ThirtyTwoBit", "sekuvo.exe", kWow64MailClients, "RECMAPI.DLL"},
                      MailWidth{"SixtyFourBit", "sekuvo64.exe", kMailClients, "RECMAP64.DLL"}),
    [](const ::testing::TestParamInfo<MailWidth>& row) { return std::string(row.param.name); });

struct OtherWidth {
  const char* name;
  std::string program;
  std::string clients;
  std::string library;
  const char* text;
};

class OtherWidthLibrary : public WineRun, public ::testing::WithParamInterface<OtherWidth> {};

// A mail library of the other width cannot be loaded: the user reads which program to use
// instead of the loader's text, and the caller reads a cancelled run.
TEST_P(OtherWidthLibrary, NamesTheProgramToUse) {
  ImportSettings(RecorderSettings(GetParam().clients, GetParam().library));

  const ProgramResult result = Sekuvo({"/QuietStartup", "/UnattendedExec",
                                       "/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"},
                                      GetParam().program);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError,
              HasSubstr(std::string("Het bericht is NIET verzonden. ") + GetParam().text));
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Status", "Canceled"}}),
            std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(
    Widths, OtherWidthLibrary,
    ::testing::Values(
        OtherWidth{"ThirtyTwoBitLibrary", "sekuvo64.exe", kMailClients, "RECMAPI.DLL",
                   "Recorder is een 32-bits e-mailprogramma; gebruik Sekuvo 32-bits."},
        OtherWidth{"SixtyFourBitLibrary", "sekuvo.exe", kWow64MailClients, "RECMAP64.DLL",
                   "Recorder is een 64-bits e-mailprogramma; gebruik Sekuvo 64-bits."}),
    [](const ::testing::TestParamInfo<OtherWidth>& row) { return std::string(row.param.name); });

// A mail library that is no library at all keeps the loader's own text, with the mail program's
// name in the place the text leaves for it and one full stop.
TEST_F(WineRun, ALibraryThatIsNoneGetsTheSystemsTextFilledIn) {
  WriteFileContents(kOut + "/GEENDLL.DLL", "geen bibliotheek\r\n");
  ImportSettings(RecorderSettings(kWow64MailClients, "GEENDLL.DLL"));

  const ProgramResult result =
      Sekuvo({"/QuietStartup", "/UnattendedExec", "/ResultIniFile:C:\\uit\\status.ini",
              "C:\\uit\\opgave.xml"});

  EXPECT_EQ(result.exitCode, 1);
  const size_t start = result.standardError.find("Het bericht is NIET verzonden. ");
  ASSERT_NE(start, std::string::npos) << result.standardError;
  std::string sentence =
      result.standardError.substr(start, result.standardError.find('\r', start) - start);
  sentence.erase(sentence.find_last_not_of(' ') + 1);
  EXPECT_THAT(sentence, HasSubstr("Recorder"));
  EXPECT_THAT(sentence, ::testing::Not(HasSubstr("%1")));
  EXPECT_THAT(sentence, ::testing::Not(HasSubstr("..")));
  EXPECT_THAT(sentence, ::testing::EndsWith("."));
}

uint32_t LittleEndian(const std::string& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// The first icon group of a program is the icon Explorer, the taskbar and the installer's
// shortcut show for it: the program's own, with a frame for each size Windows draws it at, the
// frames it names all there. Both widths of the program carry it.
TEST(WindowsProgramFile, CarriesTheProgramIconFirstWithAFrameOfEachSize) {
  constexpr uint32_t kIconType = 3, kGroupIconType = 14;
  for (const char* program : {"bin/sekuvo.exe", "x64/bin/sekuvo.exe"}) {
    SCOPED_TRACE(program);
    const std::string file = ReadFileContents(kWindowsBuild + "/" + program);
    const os::FileRangeReader read = [&file](uint64_t offset, size_t count, std::string& bytes) {
      if (offset > file.size() || count > file.size() - offset) return false;
      bytes = file.substr(offset, count);
      return true;
    };
    std::string group;
    ASSERT_TRUE(os::ReadPeResource(read, kGroupIconType, std::nullopt, group));
    // The group: reserved, type 1 (icons), the number of frames; then each frame in 14 bytes:
    // width and height (0 for 256), colours, reserved, planes, bits a pixel, its size in bytes
    // and the number of its icon resource.
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(LittleEndian(group, 2, 2), 1u);
    const size_t frames = LittleEndian(group, 4, 2);
    ASSERT_EQ(group.size(), 6 + 14 * frames);
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < frames; ++i) {
      const size_t entry = 6 + 14 * i;
      const uint32_t size =
          LittleEndian(group, entry, 1) == 0 ? 256 : LittleEndian(group, entry, 1);
      SCOPED_TRACE(size);
      sizes.push_back(size);
      EXPECT_EQ(LittleEndian(group, entry + 1, 1), LittleEndian(group, entry, 1)) << "square";
      EXPECT_EQ(LittleEndian(group, entry + 6, 2), 32u) << "with an alpha channel";
      std::string frame;
      EXPECT_TRUE(os::ReadPeResource(read, kIconType, LittleEndian(group, entry + 12, 2), frame));
      EXPECT_EQ(frame.size(), LittleEndian(group, entry + 8, 4));
    }
    EXPECT_THAT(sizes, ::testing::UnorderedElementsAre(16u, 24u, 32u, 48u, 256u));
  }
}

// The installer of the Windows build (Sekuvo-<version>-setup.exe), or an empty path.
fs::path SetupProgram() {
  for (const fs::directory_entry& entry : fs::directory_iterator(kWindowsBuild)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("Sekuvo-") && name.ends_with("-setup.exe")) return entry.path();
  }
  return {};
}

// The folders of the prefix's users below drive C:, where a per-user install goes.
std::vector<fs::path> UserFolders() {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(kPrefix + "/drive_c/users")) {
    if (entry.is_directory() && entry.path().filename() != "Public")
      folders.push_back(entry.path());
  }
  return folders;
}

// A silent install as software distribution does it: the program of the width of the mail
// program that a 32-bit installer registered lands in the user's programs folder without
// administrator rights, secures a questionnaire through that mail program, and the silent
// uninstall removes every file and entry it made but leaves the user's settings.
TEST_F(WineRun, TheInstallerInstallsRunsAndUninstallsSilently) {
  const fs::path setup = SetupProgram();
  ASSERT_FALSE(setup.empty()) << "no installer in " << kWindowsBuild;
  fs::copy_file(setup, kOut + "/setup.exe");
  ImportSettings(RecorderSettings(kWow64MailClients, "RECMAPI.DLL"));
  home_.SetEnvironment("SEKUVO_MAPI_RECORD", "C:\\uit\\record.txt");

  const ProgramResult installed = Wine({"C:\\uit\\setup.exe", "/S"});

  ASSERT_EQ(installed.exitCode, 0) << installed.standardError;
  const std::vector<fs::path> users = UserFolders();
  ASSERT_EQ(users.size(), 1u);
  const fs::path folder = users[0] / "AppData/Local/Programs/Sekuvo";
  const fs::path shortcut =
      users[0] / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Sekuvo.lnk";
  EXPECT_TRUE(fs::exists(shortcut));
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(files, ::testing::UnorderedElementsAre("sekuvo.exe", "sekuvo.EN", "licentie.txt",
                                                     "uninstall.exe"));
  EXPECT_EQ(ReadFileContents(folder / "sekuvo.exe").substr(0, 2), "MZ");
  const std::string uninstallKey =
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sekuvo";
  const ProgramResult entry = Wine({"reg", "query", uninstallKey});
  ASSERT_EQ(entry.exitCode, 0) << entry.standardError;
  for (const char* value :
       {"DisplayName", "DisplayVersion", "Publisher", "UninstallString", "QuietUninstallString"}) {
    EXPECT_THAT(entry.standardOutput, HasSubstr(value));
  }
  EXPECT_THAT(entry.standardOutput, HasSubstr("Sekuvo (32-bits)"));

  const std::string installedProgram = "C:\\users\\" + users[0].filename().string() +
                                       "\\AppData\\Local\\Programs\\Sekuvo\\sekuvo.exe";
  const ProgramResult secured = Wine({installedProgram, "/QuietStartup", "/UnattendedExec",
                                      "/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"});
  ASSERT_EQ(secured.exitCode, 0) << secured.standardError;
  const auto records = ParseMapiRecords(ReadFileContents(kOut + "/record.txt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("file0.fileName"), "NAARZEB.TXT");

  const ProgramResult uninstalled =
      Wine({installedProgram.substr(0, installedProgram.size() - 10) + "uninstall.exe", "/S"});
  ASSERT_EQ(uninstalled.exitCode, 0) << uninstalled.standardError;
  // The uninstaller goes on from a copy of itself in the temporary folder, which removes the
  // folder last.
  for (int waited = 0; fs::exists(folder) && waited < 600; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_NE(Wine({"reg", "query", uninstallKey}).exitCode, 0) << "the uninstall entry is gone";
  EXPECT_EQ(Wine({"reg", "query", kPreferences}).exitCode, 0) << "the settings stay";
}

struct RefusedWindow {
  const char* name;
  std::vector<std::string> arguments;
  const char* text;
};

class RefusedWindows : public WineRun, public ::testing::WithParamInterface<RefusedWindow> {};

// A run without windows (SEKUVO_HEADLESS=1, as every case here) says so in the program's own
// words when a window is asked for, and the caller reads a cancelled run.
TEST_P(RefusedWindows, SayWhyAndCountAsCancelled) {
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.push_back("/ResultIniFile:C:\\uit\\status.ini");

  const ProgramResult result = Sekuvo(arguments);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError, HasSubstr(GetParam().text));
  EXPECT_EQ(Profile("C:\\uit\\status.ini", {{"Status", "Canceled"}}),
            std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RefusedWindows,
    ::testing::Values(
        RefusedWindow{"MainWindow", {}, "Het hoofdvenster kan zonder beeldscherm niet worden"},
        RefusedWindow{"ConfigurationDialog",
                      {"/ExecConfigOnly"},
                      "De configuratiedialoog kan zonder beeldscherm niet worden"}),
    [](const ::testing::TestParamInfo<RefusedWindow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sekuvo::test

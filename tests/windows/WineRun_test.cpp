// The Windows program run as a calling program runs it, under Wine in a prefix of the tests' own:
// quiet and unattended, in file mode and through a recording Simple MAPI library registered as a
// mail program, and asked for the windows it does not have. Its files are read back with Wine's
// own profile functions (tools/Profile.cpp), its settings come from Wine's registry editor, and
// the secured questionnaire is opened with the OpenSSL receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
    for (const char* file :
         {"bin/sekuvo.exe", "tests/windows/profile.exe", "tests/windows/RECMAPI.DLL"}) {
      fs::copy_file(kWindowsBuild + "/" + file, kOut + "/" + fs::path(file).filename().string());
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

  // Imports REGEDIT4 blocks with Wine's registry editor, after removing what earlier cases set.
  void ImportSettings(const std::string& blocks) {
    WriteFileContents(kOut + "/settings.reg",
                      "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Zebhuis]\r\n\r\n"
                      "[-HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\r\n" +
                          blocks);
    const ProgramResult imported = Wine({"regedit", "/S", "C:\\uit\\settings.reg"});
    ASSERT_EQ(imported.exitCode, 0) << imported.standardError;
  }

  void ChooseFileMode() {
    ImportSettings("[" + kPreferences +
                   "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n");
  }

  ProgramResult Sekuvo(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"C:\\uit\\sekuvo.exe"};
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

// The settings come from Wine's registry editor, the status file reads back with Wine's profile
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

// The recording library, registered as the mail program "Recorder", gets the attachment.
TEST_F(WineRun, MailModeHandsTheAttachmentToTheRegisteredLibrary) {
  ImportSettings("[" + kPreferences +
                 "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000000\r\n"
                 "\"AddressHandling\"=dword:00000002\r\n\"EMailProvider\"=\"Recorder\"\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n"
                 "\"DLLPath\"=\"C:\\\\uit\\\\RECMAPI.DLL\"\r\n\r\n");
  home_.SetEnvironment("SEKUVO_MAPI_RECORD", "C:\\uit\\record.txt");

  const ProgramResult result =
      Sekuvo({"/QuietStartup", "/UnattendedExec", "/ResultIniFile:C:\\uit\\status.ini",
              "C:\\uit\\opgave.xml"});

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

struct RefusedWindow {
  const char* name;
  std::vector<std::string> arguments;
  const char* text;
};

class RefusedWindows : public WineRun, public ::testing::WithParamInterface<RefusedWindow> {};

// Without windows of its own, the program says so in its own words and the caller reads a
// cancelled run.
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
        RefusedWindow{"MainWindow", {}, "Het hoofdvenster is in Sekuvo voor Windows nog niet"},
        RefusedWindow{"ConfigurationDialog",
                      {"/ExecConfigOnly"},
                      "De configuratiedialoog is in Sekuvo voor Windows nog niet"}),
    [](const ::testing::TestParamInfo<RefusedWindow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sekuvo::test

// Where a run takes its parameters from: the command line, the parameter INI file, the
// remembered settings and the built-in defaults, seen in what the secured document says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;

// Each test feeds the program a mix of command line, INI text and remembered settings, then checks
// which source won by opening the exported file and reading one field, or by the exit code and
// whether an export exists. Most tests go through Run, which builds the INI file and argument list
// and clears the previous export, and then Received, which opens what that run saved. The cases of
// one test share a home, while every test starts with a fresh one.
const std::string kQuestionnaire = "<opgave/>\r\n";

// A home in file mode whose remembered settings hold the respondent reference REG-1, with two
// questionnaires, a.xml and b.xml.
class ParameterSources : public ::testing::Test {
 protected:
  // The settings go straight into the user hive; DoManual=1 is what selects file mode here.
  ParameterSources() {
    home_.WriteUserHive("[" + std::string(kPreferencesKey) +
                        "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n"
                        "\"RespondentID\"=\"REG-1\"\r\n\r\n");
    home_.WriteFile("data/a.xml", kQuestionnaire);
    // Both questionnaires have the same content, so only the path in SrcDataDescription tells
    // which one was taken, and Received can use one expected text for either.
    home_.WriteFile("data/b.xml", kQuestionnaire);
    home_.WriteFile("out/.keep", "");
  }

  // $D in a text stands for the data folder.
  std::string Expand(const std::string& text) {
    return StringReplaceAll(text, "$D", home_.At("data"));
  }

  // `ini` holds only key lines, since the section header is added here. With an empty `ini` no
  // /CommandIniFile is passed, so a params.ini left by an earlier case is not named to the
  // program.
  ProgramResult Run(const std::string& ini, const std::vector<std::string>& arguments,
                    const RunOptions& options = {}) {
    // The export comes first so that the caller's arguments stay at the end, where an unnamed
    // questionnaire has to stand.
    std::vector<std::string> all = {"/XportFileToSend:" + home_.At("out/secured.txt")};
    if (!ini.empty()) {
      all.push_back("/CommandIniFile:" +
                    home_.WriteFile("data/params.ini", "[SekuvoCmd]\r\n" + Expand(ini)));
    }
    for (const std::string& argument : arguments) all.push_back(Expand(argument));
    // An export left by the previous case would otherwise pass for the result of a run that saved
    // nothing. Removing a file that does not exist is no error.
    std::filesystem::remove(home_.At("out/secured.txt"));
    return home_.Run(all, options);
  }

  // Reads the export of the latest Run, so call it only after a run that succeeded.
  sekuvo::test::TReceivedDocument Received() {
    return sekuvo::test::OpenSecuredText(home_.ReadFile("out/secured.txt"), nullptr,
                                         kQuestionnaire);
  }

  ProgramHome home_;
};

// One row of the precedence table; `ini`, `arguments` and `expected` may all contain $D.
struct SourceCase {
  const char* name;
  std::string ini;  // lines of section SekuvoCmd; empty: no parameter INI file
  std::vector<std::string> arguments;
  std::string field;  // of the secured document
  std::string expected;
};

TEST_F(ParameterSources, HighestSourceWins) {
  // Both switches come from the INI file, so a row's arguments hold only what it tests. The row on
  // abbreviated names has no INI file and passes them itself.
  const std::string quiet = "QuietStartup=1\r\nUnattendedExec=1\r\n";
  const std::vector<SourceCase> cases = {
      {"the INI file names the questionnaire",
       quiet + "FileToSecure=$D/a.xml\r\n",
       {},
       "SrcDataDescription",
       "$D/a.xml"},
      {"the command line beats the INI file",
       quiet + "FileToSecure=$D/a.xml\r\n",
       {"/FileToSecure:$D/b.xml"},
       "SrcDataDescription",
       "$D/b.xml"},
      {"a last unnamed parameter beats the named one",
       quiet,
       {"/FileToSecure:$D/a.xml", "$D/b.xml"},
       "SrcDataDescription",
       "$D/b.xml"},
      {"names may be abbreviated",
       "",
       {"/Quiet", "/Unatt", "/Target:T-9", "$D/a.xml"},
       "SurveyID",
       "T-9"},
      {"the INI file supplies a value",
       quiet + "TargetProcess=INI-T\r\n",
       {"$D/a.xml"},
       "SurveyID",
       "INI-T"},
      {"the command line beats the INI file's value",
       quiet + "TargetProcess=INI-T\r\n",
       {"/TargetProcess:CMD-T", "$D/a.xml"},
       "SurveyID",
       "CMD-T"},
      {"the remembered respondent reference", quiet, {"$D/a.xml"}, "IdRespondent", "REG-1"},
      {"the INI file beats the remembered reference",
       quiet + "IdRespondent=INI-2\r\n",
       {"$D/a.xml"},
       "IdRespondent",
       "INI-2"},
      {"the command line beats both",
       quiet + "IdRespondent=INI-2\r\n",
       {"/IdRespondent:CMD-3", "$D/a.xml"},
       "IdRespondent",
       "CMD-3"},
      {"the built-in address", quiet, {"$D/a.xml"}, "Recipient", "ontvangst@zebdal.example"},
      {"the INI file's address",
       quiet + "AddressRecipient=ander@zebdal.example\r\n",
       {"$D/a.xml"},
       "Recipient",
       "ander@zebdal.example"},
      {"an empty address on the command line falls back to the built-in one",
       quiet + "AddressRecipient=ander@zebdal.example\r\n",
       {"/AddressRecipient:", "$D/a.xml"},
       "Recipient",
       "ontvangst@zebdal.example"},
      {"a quoted value in one argument",
       quiet,
       {"/IdRespondent:\"K 123\"", "$D/a.xml"},
       "IdRespondent",
       "K 123"},
      {"a value with a blank needs no quotes of its own",
       quiet,
       {"/IdRespondent:K 123", "$D/a.xml"},
       "IdRespondent",
       "K 123"},
      {"the questionnaire's version",
       quiet,
       {"/VersionData:2026.1", "$D/a.xml"},
       "SrcDataVersion",
       "2026.1"},
  };
  for (const SourceCase& source : cases) {
    SCOPED_TRACE(source.name);
    const ProgramResult result = Run(source.ini, source.arguments);
    // Stops the whole test at the first failed run, because Received would have no export to open.
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(Received().Text(source.field), Expand(source.expected));
  }
}

// A switch is set by its name on the command line, whatever its value, and by "1" in the INI
// file; without UnattendedExec the save dialog is asked for, which no display can show.
TEST_F(ParameterSources, SwitchRules) {
  // `unattended` is the expected outcome: true means exit code 0 and an export, false means exit
  // code 1 and none.
  struct SwitchCase {
    const char* name;
    std::string ini;
    std::vector<std::string> arguments;
    bool unattended;
  };
  // The value 0 shows the difference: /UnattendedExec:0 switches it on, UnattendedExec=0 leaves it
  // off.
  const std::vector<SwitchCase> cases = {
      {"named on the command line", "", {"/UnattendedExec"}, true},
      {"named with the value 0", "", {"/UnattendedExec:0"}, true},
      {"1 in the INI file", "UnattendedExec=1\r\n", {}, true},
      {"0 in the INI file", "UnattendedExec=0\r\n", {}, false},
      {"another value in the INI file", "UnattendedExec=ja\r\n", {}, false},
  };
  for (const SwitchCase& switchCase : cases) {
    SCOPED_TRACE(switchCase.name);
    std::vector<std::string> arguments = switchCase.arguments;
    // The row is const, so a copy is completed, with the questionnaire last as the unnamed
    // parameter.
    arguments.insert(arguments.begin(), "/QuietStartup");
    arguments.push_back("$D/a.xml");
    const ProgramResult result = Run(switchCase.ini, arguments);
    EXPECT_EQ(result.exitCode, switchCase.unattended ? 0 : 1) << result.standardError;
    EXPECT_EQ(home_.Exists("out/secured.txt"), switchCase.unattended);
    if (!switchCase.unattended) {
      // The dialog that cannot open counts as a cancelled save, so both messages must appear.
      EXPECT_THAT(result.standardError, HasSubstr("cannot be shown without a display"));
      EXPECT_THAT(result.standardError, HasSubstr("Het opslaan is geannuleerd."));
    }
  }
}

// The reference given on the command line goes into the document but not into the settings.
TEST_F(ParameterSources, ACommandLineReferenceIsNotRemembered) {
  ASSERT_EQ(
      Run("", {"/QuietStartup", "/UnattendedExec", "/IdRespondent:CMD-3", "$D/a.xml"}).exitCode, 0);
  EXPECT_EQ(Received().Text("IdRespondent"), "CMD-3");
  // The hive must keep REG-1 even though Remember is 1 and the run succeeded with CMD-3.
  EXPECT_THAT(home_.UserHiveText(), HasSubstr("\"RespondentID\"=\"REG-1\""));
}

// The program reads the INI file of its own name beside it without being asked, unless its
// file name has another extension than ".exe".
TEST_F(ParameterSources, TheProgramsOwnIniFile) {
  // This text bypasses Run and Expand, so it needs its own section header, full paths and export
  // name.
  const std::string ini = "[SekuvoCmd]\r\nQuietStartup=1\r\nUnattendedExec=1\r\nFileToSecure=" +
                          home_.At("data/a.xml") +
                          "\r\nXportFileToSend=" + home_.At("out/secured.txt") + "\r\n";
  struct ProgramCase {
    std::string program;
    std::string iniFile;
    bool read;
  };
  // The last row puts the same sekuvo.ini beside sekuvo.bin, where it must be ignored.
  const std::vector<ProgramCase> cases = {
      {"bin/sekuvo", "bin/sekuvo.ini", true},
      {"bin/sekuvo.exe", "bin/sekuvo.ini", true},
      {"bin/sekuvo.bin", "bin/sekuvo.ini", false},
  };
  for (const ProgramCase& programCase : cases) {
    SCOPED_TRACE(programCase.program);
    std::filesystem::remove_all(home_.At("bin"));
    std::filesystem::create_directories(home_.At("bin"));
    // The program is copied because it looks for the INI file in its own folder.
    std::filesystem::copy_file(ProgramPath(), home_.At(programCase.program));
    home_.WriteFile(programCase.iniFile, ini);
    std::filesystem::remove(home_.At("out/secured.txt"));
    RunOptions options;
    options.program = home_.At(programCase.program);

    // Without arguments, everything must come from the INI file; if that is not read, the run
    // exits with 1 and saves nothing.
    const ProgramResult result = home_.Run({}, options);

    EXPECT_EQ(result.exitCode, programCase.read ? 0 : 1) << result.standardError;
    EXPECT_EQ(home_.Exists("out/secured.txt"), programCase.read);
  }
}

}  // namespace
}  // namespace sekuvo::test

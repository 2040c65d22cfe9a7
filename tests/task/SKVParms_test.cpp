/*
 * Follows a TTaskParameters set from the command line, through defaults, remembered settings and
 * validation, to the configuration dialog and what that writes back to the user's preferences.
 * Most tests start with Read(), which constructs the set and calls ReadParameters();
 * ValidateParameters() is a separate, later step that turns names into full paths and refuses
 * unusable ones. The home in the fixture supplies the program file, the files on disk, the user's
 * hive, and a record of the dialogs and boxes shown. Preferences have to be written before Read(),
 * and a dialog's answer set before ExecuteConfigDialog(), or they come too late to be used.
 */
#include "task/SKVParms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Files.h"
#include "tests/support/LogLines.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScratchDir.h"
#include "tests/task/support/TaskTestHome.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::TaskTestHome;
using test::UserTextOf;
using ::testing::HasSubstr;

class Parameters : public ::testing::Test {
 protected:
  // A parameter set of the home's program, read from `arguments`.
  TTaskParameters Read(const std::string& arguments) {
    TTaskParameters parameters(home_.CommandLine(arguments), home_.ProgramFile());
    parameters.ReadParameters();
    return parameters;
  }

  // The message of the error reading `commandLine` raises.
  std::string ReadError(const std::string& commandLine) {
    // Takes the whole command line, unlike Read(), so that an entirely empty one can be tried.
    // Read("") is not the same case: it passes what CommandLine() builds for no arguments, and
    // that is read without an error.
    TTaskParameters parameters(commandLine, home_.ProgramFile());
    // If nothing is raised the optional is empty and "(no error)" takes its place, so the case
    // fails with a readable text.
    return UserTextOf<ETaskParametersError>([&] { parameters.ReadParameters(); })
        .value_or("(no error)");
  }

  TaskTestHome home_;
};

TEST_F(Parameters, TheTableHasTheProgramsParametersInOrder) {
  // The position in this list is the number GetParameterName() takes, so adding or moving an entry
  // in the table shifts the numbers of those after it.
  const std::vector<std::string> names = {"CommandIniFile",
                                          "Help",
                                          "?",
                                          "WindowTitleOfParent",
                                          "NaturalLanguage",
                                          "DebugForTests",
                                          "UnattendedExec",
                                          "ExecConfigOnly",
                                          "QuietStartup",
                                          "IdRespondent",
                                          "TargetProcess",
                                          "OrgDataFormat",
                                          "VersionData",
                                          "ResultIniFile",
                                          "LogFile",
                                          "KeyFile",
                                          "ProfileName",
                                          "AddressRecipient",
                                          "Subject",
                                          "XportFileToSend",
                                          "FileToSecure"};
  // Stops the test on a difference in size, since the loop asks for a name at each expected index
  // and a shorter table would not have them all.
  ASSERT_EQ(ParamTable().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(TTaskParameters::GetParameterName(static_cast<int>(i)), names[i]);
  }
}

// The table has 21 entries and the usage text names 18 of them: Help, WindowTitleOfParent and
// ProfileName are accepted but not listed. A new parameter therefore needs a decision on whether
// users see it, and this list changes only if they do.
TEST_F(Parameters, UsageTextListsEighteenParameters) {
  const std::string text = TTaskParameters::UsageText();
  const std::string expectedList =
      "Usage: Sekuvo [/<name>[:[\"]<value>[\"]]] [...] [<filetosecure>]\r\n\r\n"
      "/CommandIniFile - de naam van het parameterbestand\r\n"
      "/? - toon parameter helpinfo\r\n"
      "/NaturalLanguage - de ISO-taalcode voor de vensters (bv. NL, EN)\r\n"
      "/DebugForTests - beveiligde opgave tussentijds als XML-document opslaan\r\n"
      "/UnattendedExec - bij succes geen enkel venster tonen\r\n"
      "/ExecConfigOnly - toon alleen de configuratiedialoog\r\n"
      "/QuietStartup - geen hoofdvenster tonen, alleen e-mail/opslaan als\r\n"
      "/IdRespondent - uw kenmerk voor deze opgave\r\n"
      "/TargetProcess - de eindpuntcode van het ontvangend proces\r\n"
      "/OrgDataFormat - de hoofdindeling van het opgavenbestand (bv. XML)\r\n"
      "/VersionData - de versie van de namenruimte in het opgavenbestand\r\n"
      "/ResultIniFile - de naam van het statusrapportbestand\r\n"
      "/LogFile - de naam van het logboekbestand\r\n"
      "/KeyFile - de naam van het bestand met de publieke RSA-sleutel\r\n"
      "/AddressRecipient - het e-mailadres van de bestemming, ontvangst@zebdal.example\r\n"
      "/Subject - het onderwerp van het e-mailbericht\r\n"
      "/XportFileToSend - de naam van het op te slaan versleutelde bestand, NAARZEB.TXT\r\n"
      "/FileToSecure - de naam van het opgavenbestand\r\n";
  // Only the start and the end of the text are fixed. What stands between "sekuvo V" and "
  // parameters:" may vary without breaking the test.
  EXPECT_THAT(text, ::testing::EndsWith(" parameters:\r\n\r\n" + expectedList));
  EXPECT_THAT(text, ::testing::StartsWith("sekuvo V"));
}

TEST_F(Parameters, ReadingErrors) {
  const std::string q = home_.WriteFile("data/opgave.xml", "<opgave/>");
  struct ErrorCase {
    std::string commandLine;
    std::string message;
  };
  // How much of the line a message quotes depends on where reading stopped. For `/QuietStartup
  // :abc` it ends at the colon, without abc; for `/Subject:"Mijn opgave"b` it includes the b, and
  // the /QuietStartup before it, which was read without trouble, is left out.
  const std::vector<ErrorCase> cases = {
      {"", "De opdrachtregel is leeg, controleer het aanroepend ouderlijk proces."},
      // The command line's syntax: the reason in words, with the whole parameter where the
      // error ends one, however long it is.
      {home_.CommandLine("/Onbekend"),
       "De opdrachtregel bevat een parameter die niet te lezen is: /Onbekend\r\n\r\nReden: geen "
       "parameter heeft die naam. Controleer"},
      {home_.CommandLine("/home/respondent/opgaven/2026/kwartaal-4/a\"b.xml"),
       "De opdrachtregel bevat een parameter die niet te lezen is: "
       "/home/respondent/opgaven/2026/kwartaal-4/a\"b.xml\r\n\r\nReden: geen parameter heeft die "
       "naam; een bestandsnaam met een dubbel aanhalingsteken kan niet worden doorgegeven."},
      {home_.CommandLine("/QuietStartup /Subject:\"Mijn opgave\"b"),
       "De opdrachtregel bevat een parameter die niet te lezen is: /Subject:\"Mijn "
       "opgave\"b\r\n\r\nReden: een tekst tussen dubbele aanhalingstekens staat vast aan een tekst "
       "zonder."},
      {home_.CommandLine("/QuietStartup :abc"),
       "De opdrachtregel bevat een parameter die niet te lezen is: /QuietStartup :\r\n\r\nReden: "
       "er staat geen naam voor de dubbele punt."},
      {home_.CommandLine("/Subject:\"abc"),
       "De opdrachtregel bevat een parameter die niet te lezen is: /Subject:\"abc\r\n\r\nReden: "
       "een dubbel aanhalingsteken staat binnen een waarde of heeft geen sluitend "
       "aanhalingsteken."},
      {home_.CommandLine("opgave.xml /UnattendedExec"),
       "De opdrachtregel bevat een naamloze parameter met de waarde 'opgave.xml'. Alleen de "
       "laatste parameter (/FileToSend) kan naamloos zijn."},
      {home_.CommandLine("/CommandIniFile:geen.ini \"" + q + "\""),
       "De opdrachtregel parameter 'CommandIniFile' met waarde 'geen.ini' verwijst naar niet "
       "bestaand instellingenbestand."},
      {home_.CommandLine("/CommandIniFile:" + home_.At("data")),
       "Het bestand \"" + home_.At("data") + "\" is niet bruikbaar: het is een map."},
  };
  for (const ErrorCase& error : cases) {
    // Compared by its beginning, because some expected texts stop short of the full message, such
    // as the one for /Onbekend that ends in "Controleer".
    EXPECT_THAT(ReadError(error.commandLine), ::testing::StartsWith(error.message))
        << error.commandLine;
  }
}

// Relative names refer to the directory the program was started in, never to the program's own
// directory, where an installed program may not write.
TEST_F(Parameters, RelativeNamesReferToTheStartDirectory) {
  // The same name exists beside the program and in the start directory, so a lookup in the wrong
  // place would also find a file. Only the full path checked further on tells the two apart.
  home_.WriteFile("bin/opgave.xml", "<opgave/>");
  home_.WriteFile("work/opgave.xml", "<opgave/>");
  test::ScopedCurrentDir started(home_.At("work"));
  TTaskParameters parameters = Read("/ResultIniFile:status.ini opgave.xml");
  EXPECT_EQ(parameters.FileToSecure, "opgave.xml");
  // Two arguments give 3, so this count is not the number of arguments the caller passed.
  EXPECT_EQ(parameters.ParamCount, 3);
  // Until this call the fields hold names as typed, or the bare default NAARZEB.TXT; afterwards
  // they hold full paths. Neither the export nor status.ini exists yet in work, and that is
  // accepted: for files still to be written it is the folder that has to be there.
  parameters.ValidateParameters(false);
  EXPECT_EQ(parameters.FileToSecure, home_.At("work/opgave.xml"));
  EXPECT_EQ(parameters.XportFileToSend, home_.At("work/NAARZEB.TXT"));
  EXPECT_EQ(parameters.ResultIniFile, home_.At("work/status.ini"));
  // Resolving names must leave the current directory alone, or a relative name handled later would
  // refer to another place.
  EXPECT_EQ(os::GetCurrentDirectory(), home_.At("work"));
}

TEST_F(Parameters, HelpAndTheDefaults) {
  // `/h` counts as a request for help too, although the table holds only `Help` and `?`.
  for (const std::string help : {"/?", "/Help", "/h"}) {
    EXPECT_TRUE(Read(help).HelpRequested) << help;
  }
  const TTaskParameters parameters = Read("");
  EXPECT_FALSE(parameters.HelpRequested);
  // The outcome starts as a failure with a telltale description, so a run that ends before setting
  // either one is not taken for a success.
  EXPECT_FALSE(parameters.Success);
  EXPECT_EQ(parameters.ResultDescription, "internal error: ResultDescription was not set");
  EXPECT_EQ(parameters.AddressRecipient, "ontvangst@zebdal.example");
  EXPECT_EQ(parameters.XportFileToSend, "NAARZEB.TXT");
  EXPECT_TRUE(parameters.UseMapi);
  EXPECT_EQ(parameters.AddressHandling, 2);
  EXPECT_TRUE(parameters.KeepBodyInAttachment);
  EXPECT_TRUE(parameters.RespondentIdEditable);
}

// Only remembered settings with Remember set are taken over.
TEST_F(Parameters, RememberedSettings) {
  // Both halves of the test store these same values and differ only in Remember, so a difference
  // in the result comes from that flag. DoManual is the reverse of UseMapi: the 1 stored here is
  // read as UseMapi false.
  const std::string values =
      "\"DoManual\"=dword:00000001\r\n\"EMailProvider\"=\"Recorder\"\r\n"
      "\"ShowUI\"=dword:00000000\r\n\"AddressHandling\"=dword:00000001\r\n"
      "\"RespondentID\"=\"R-77\"\r\n";
  home_.WritePreferences("\"Remember\"=dword:00000001\r\n" + values);
  TTaskParameters remembered = Read("");
  EXPECT_TRUE(remembered.RememberSettings);
  EXPECT_FALSE(remembered.UseMapi);
  EXPECT_EQ(remembered.EMailProvider, "Recorder");
  EXPECT_FALSE(remembered.ShowUI);
  EXPECT_EQ(remembered.AddressHandling, 1);
  EXPECT_EQ(remembered.IdRespondent, "R-77");
  EXPECT_TRUE(remembered.RespondentIdEditable);

  home_.WritePreferences("\"Remember\"=dword:00000000\r\n" + values);
  TTaskParameters forgotten = Read("");
  EXPECT_FALSE(forgotten.RememberSettings);
  // DoManual is still 1 in the preferences, but with Remember at 0 it is passed over and UseMapi
  // keeps its default of true.
  EXPECT_TRUE(forgotten.UseMapi);
  EXPECT_EQ(forgotten.EMailProvider, "");
  EXPECT_EQ(forgotten.IdRespondent, "");
}

TEST_F(Parameters, ValidationErrors) {
  const std::string q = home_.WriteFile("data/opgave.xml", "<opgave/>");
  struct ValidationCase {
    std::string arguments;
    std::string message;
  };
  // The cases cover three kinds of trouble: a folder that does not exist, a file missing from an
  // existing folder, and a directory given where a file is needed. The third has one text for all
  // parameters, while the first two name the file's role.
  const std::vector<ValidationCase> cases = {
      {"/ResultIniFile:" + home_.At("geen/status.ini"),
       "De naam van het statusbestand \"" + home_.At("geen/status.ini") +
           "\" is niet bruikbaar. Reden: de map bestaat niet."},
      {"/KeyFile:" + home_.At("data/geen.key"),
       "De naam van het sleutelbestand \"" + home_.At("data/geen.key") +
           "\" is niet bruikbaar. Reden: het bestaat niet."},
      {"/KeyFile:" + home_.At("geen/office.key"),
       "De naam van het sleutelbestand \"" + home_.At("geen/office.key") +
           "\" is niet bruikbaar. Reden: de map bestaat niet."},
      {"\"" + home_.At("data/weg.xml") + "\"",
       "De ingevulde vragenlijst \"" + home_.At("data/weg.xml") + "\" is niet gevonden."},
      {"\"" + home_.At("geen/opgave.xml") + "\"",
       "De ingevulde vragenlijst \"" + home_.At("geen/opgave.xml") +
           "\" is niet gevonden. Reden: de map bestaat niet."},
      {"/FileToSecure:" + home_.At("data"),
       "Het bestand \"" + home_.At("data") + "\" is niet bruikbaar: het is een map."},
      {"/KeyFile:" + home_.At("data"),
       "Het bestand \"" + home_.At("data") + "\" is niet bruikbaar: het is een map."},
      {"/ResultIniFile:" + home_.At("data"),
       "Het bestand \"" + home_.At("data") + "\" is niet bruikbaar: het is een map."},
      {"/XportFileToSend:" + home_.At("geen/uit.txt"),
       "De bestandsnaam van de nieuw versleutelde vragenlijst \"" + home_.At("geen/uit.txt") +
           "\" is niet bruikbaar. Reden: de map bestaat niet."},
  };
  for (const ValidationCase& validation : cases) {
    // Reading stands outside the guarded call on purpose: these arguments are well formed, and an
    // error raised here would end the test instead of matching a case. The refusal has to come
    // from validation.
    TTaskParameters parameters = Read(validation.arguments);
    EXPECT_EQ(UserTextOf<ETaskParametersError>([&] { parameters.ValidateParameters(false); }),
              validation.message)
        << validation.arguments;
  }

  TTaskParameters noAddress = Read("\"" + q + "\"");
  // Reading fills in a default address, so a set without one has to be made by hand.
  noAddress.AddressRecipient.clear();
  EXPECT_NO_THROW(noAddress.ValidateParameters(false));
  // The argument decides whether an address is required. The same set passes with false and is
  // refused with true, so a caller that is going to need the address must ask for the stricter
  // check.
  EXPECT_EQ(MessageOf<ETaskParametersError>([&] { noAddress.ValidateParameters(true); }),
            "De parameter AddressRecipient is niet gespecificeerd.\r\n"
            "Vul eerst het e-mailadres van de bestemming in.");
}

// A file name that does not resolve is refused with the line the log gets, beside the user's
// text; whoever catches the error logs it, once.
TEST_F(Parameters, UnresolvedFileNamesCarryTheirLogLine) {
  const std::string status = home_.At("geen/status.ini");
  const std::string key = home_.At("data/geen.key");
  const std::string questionnaire = home_.At("data/weg.xml");
  const std::string secured = home_.At("geen/uit.txt");
  // A missing folder and a missing file get different lines: "path for ... does not exist" against
  // "... is not found". The parameter's name is part of the line, so a renamed parameter changes
  // the log as well.
  const std::pair<std::string, std::string> cases[] = {
      {"/ResultIniFile:" + status, "path for ResultIniFile \"" + status + "\" does not exist"},
      {"/KeyFile:" + key, "KeyFile \"" + key + "\" is not found"},
      {"/FileToSecure:" + questionnaire, "FileToSecure \"" + questionnaire + "\" is not found"},
      {"/XportFileToSend:" + secured,
       "path for XportFileToSend \"" + secured + "\" does not exist"},
  };
  for (const auto& [arguments, logged] : cases) {
    TTaskParameters parameters = Read(arguments);
    // MessageOf() gives the error's log line, where ValidationErrors reads the user's text from
    // the same kind of error with UserTextOf(). For data/geen.key that is `KeyFile "..." is not
    // found` here and a Dutch sentence there.
    EXPECT_EQ(MessageOf<ETaskParametersError>([&] { parameters.ValidateParameters(false); }),
              logged)
        << arguments;
  }
}

TEST_F(Parameters, TheKeyFileBesideTheProgram) {
  TTaskParameters without = Read("");
  without.ValidateParameters(false);
  EXPECT_EQ(without.KeyFile, "") << "the built-in key is used";

  // The key is looked for beside the program file, in bin, and not in the directory the run starts
  // in. Its mere presence is enough: no /KeyFile is given, and validation fills the field.
  home_.WriteFile("bin/sekuvo.key", "<RSAKeyValue/>");
  TTaskParameters beside = Read("");
  beside.ValidateParameters(false);
  EXPECT_EQ(beside.KeyFile, home_.At("bin/sekuvo.key"));
  // On this second pass KeyFile is no longer empty but holds the path found by the first, which
  // must then pass as if the user had named it.
  beside.ValidateParameters(false);
  EXPECT_EQ(beside.KeyFile, home_.At("bin/sekuvo.key")) << "a second check changes nothing";
}

// The setter checks at once, without waiting for ValidateParameters(): a missing file is refused
// on the spot, with another text than validation has for it. An empty name is no error and clears
// the choice.
TEST_F(Parameters, SetFileToSecure) {
  TTaskParameters parameters = Read("");
  const std::string q = home_.WriteFile("data/opgave.xml", "<opgave/>");
  parameters.SetFileToSecure(q);
  EXPECT_EQ(parameters.FileToSecure, q);
  parameters.SetFileToSecure("");
  EXPECT_EQ(parameters.FileToSecure, "");
  EXPECT_EQ(MessageOf<ETaskParametersError>(
                [&] { parameters.SetFileToSecure(home_.At("data/weg.xml")); }),
            "De bestandsnaam van de ingevulde vragenlijst \"" + home_.At("data/weg.xml") +
                "\" is niet bruikbaar.");
}

TEST_F(Parameters, SaveDirectory) {
  TTaskParameters parameters = Read("/XportFileToSend:" + home_.At("data/uit.txt"));
  // The folder keeps its closing slash, so data/uit.txt gives data/ and a file name can be put
  // straight behind it.
  EXPECT_EQ(parameters.GetSaveDirectory(), home_.At("data/"));
  // Without an export name there is no folder to take, and the answer falls back to the home
  // directory.
  parameters.XportFileToSend.clear();
  EXPECT_EQ(parameters.GetSaveDirectory(), home_.At(""));
}

TEST_F(Parameters, ChangeDirectoryShowsBothSidesWhenDebugging) {
  TTaskParameters parameters = Read("/DebugForTests");
  EXPECT_TRUE(parameters.DebugForTests);
  // Counted first, so that the checks below look only at boxes shown by the two changes of
  // directory, whatever came before.
  const size_t before = home_.App().Boxes().size();
  parameters.ChangeDirectory(home_.At("data"));
  // A change to a missing directory is reported in a box and raises no error. The start directory
  // named in this second box is data, which shows that the first change really took place.
  parameters.ChangeDirectory(home_.At("geen"));
  const auto boxes = home_.App().Boxes();
  ASSERT_EQ(boxes.size(), before + 2);
  EXPECT_EQ(boxes[before].caption, "DebugForTests");
  EXPECT_EQ(boxes[before].flags, MB_SETFOREGROUND | MB_ICONINFORMATION);
  EXPECT_EQ(boxes[before].text, "Switching from dir \"" + home_.Dir().Path() +
                                    "\"\r\nSuccess switching to dir \"" + home_.At("data") + "\"");
  EXPECT_EQ(boxes[before + 1].text, "Switching from dir \"" + home_.At("data") +
                                        "\"\r\nFailed switching to dir \"" + home_.At("geen") +
                                        "\"");
}

// A parent window title that matches no window (there is no display here) leaves none.
TEST_F(Parameters, ParentWindowWithoutADisplay) {
  // The quotes keep a title with a space together as one value and do not become part of it.
  TTaskParameters parameters = Read("/WindowTitleOfParent:\"Vragenlijst 2026\"");
  EXPECT_EQ(parameters.WindowTitleOfParent, "Vragenlijst 2026");
  EXPECT_EQ(parameters.GetParentWindow(), os::kNoWindow);
}

class ConfigDialog : public Parameters {
 protected:
  // Gives the dialog a mail program to list, so that index 0 in Choice() points at an entry. The
  // registered file holds just the word "library": these tests choose a program but do not send
  // with it.
  ConfigDialog() { home_.RegisterMailProgram(home_.WriteFile("lib/REC.DLL", "library")); }

  // The answer a user would confirm. Its values differ from what the set holds beforehand, so a
  // field that is not taken over shows up: useMapi false against the default true, addressHandling
  // 1 against 2, and NIEUW-1 against a stored OUD-1.
  TConfigDialogData Choice() {
    TConfigDialogData choice;
    choice.selectedIndex = 0;
    choice.respondentId = "NIEUW-1";
    choice.rememberSettings = true;
    choice.useMapi = false;
    choice.addressHandling = 1;
    return choice;
  }
};

TEST_F(ConfigDialog, ConfirmedChoicesAreRemembered) {
  home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"RespondentID\"=\"OUD-1\"\r\n");
  TTaskParameters parameters = Read("");
  // Has to be set up beforehand, because ExecuteConfigDialog() returns only once the dialog has
  // been answered.
  home_.App().AnswerConfigDialog(Choice());

  EXPECT_TRUE(parameters.ExecuteConfigDialog());

  // This is the data the dialog opened with, not the answer, so it still shows OUD-1 while the
  // parameters already hold NIEUW-1.
  const TConfigDialogData& shown = home_.App().ConfigDialogs().at(0);
  EXPECT_THAT(shown.mailPrograms, ::testing::Contains("Recorder"));
  EXPECT_EQ(shown.respondentId, "OUD-1");
  EXPECT_TRUE(shown.respondentIdEditable);
  EXPECT_TRUE(shown.rememberSettings);
  EXPECT_EQ(parameters.IdRespondent, "NIEUW-1");
  EXPECT_FALSE(parameters.UseMapi);
  // The chosen index is turned into a name through the same list the dialog showed: 0 gives its
  // first entry. That happens even though this answer switches mailing off.
  EXPECT_EQ(parameters.EMailProvider, shown.mailPrograms[0]);
  const std::string hive = home_.UserHiveText();
  EXPECT_THAT(hive, HasSubstr("\"RespondentID\"=\"NIEUW-1\""));
  EXPECT_THAT(hive, HasSubstr("\"DoManual\"=dword:00000001"));
  EXPECT_THAT(hive, HasSubstr("\"Remember\"=dword:00000001"));
}

TEST_F(ConfigDialog, AReferenceFromTheCommandLineIsReadOnlyAndNotRemembered) {
  home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"RespondentID\"=\"OUD-1\"\r\n");
  TTaskParameters parameters = Read("/IdRespondent:CMD-1");
  home_.App().AnswerConfigDialog(Choice());

  EXPECT_TRUE(parameters.ExecuteConfigDialog());

  EXPECT_FALSE(home_.App().ConfigDialogs().at(0).respondentIdEditable);
  // The reference from the command line outranks both others: the stored OUD-1 is not used, and
  // the NIEUW-1 in the answer is dropped because the field was read-only. The answer does ask to
  // remember, yet the hive keeps OUD-1, so a reference meant for one run does not replace the
  // user's own.
  EXPECT_EQ(parameters.IdRespondent, "CMD-1");
  EXPECT_THAT(home_.UserHiveText(), HasSubstr("\"RespondentID\"=\"OUD-1\""));
}

TEST_F(ConfigDialog, ForgettingClearsTheRememberedChoices) {
  home_.WritePreferences(
      "\"Remember\"=dword:00000001\r\n\"EMailProvider\"=\"Recorder\"\r\n"
      "\"DoManual\"=dword:00000001\r\n");
  TTaskParameters parameters = Read("");
  TConfigDialogData choice = Choice();
  choice.rememberSettings = false;
  home_.App().AnswerConfigDialog(choice);

  EXPECT_TRUE(parameters.ExecuteConfigDialog());

  const std::string hive = home_.UserHiveText();
  // Forgetting writes zeros and empty text over the stored values instead of leaving them as they
  // were. DoManual becomes 0 although the answer has useMapi false, which would be stored as 1
  // when remembering, and AddressHandling becomes 0 although the answer chose 1.
  EXPECT_THAT(hive, HasSubstr("\"Remember\"=dword:00000000"));
  EXPECT_THAT(hive, HasSubstr("\"EMailProvider\"=\"\""));
  EXPECT_THAT(hive, HasSubstr("\"DoManual\"=dword:00000000"));
  EXPECT_THAT(hive, HasSubstr("\"AddressHandling\"=dword:00000000"));
}

TEST_F(ConfigDialog, CancelledChangesNothing) {
  TTaskParameters parameters = Read("");
  home_.App().AnswerConfigDialog(std::nullopt);
  EXPECT_FALSE(parameters.ExecuteConfigDialog());
  EXPECT_TRUE(parameters.UseMapi);
  // No preferences were written in this test, so a DoManual in the hive could only come from
  // saving after the cancel.
  EXPECT_THAT(home_.UserHiveText(), ::testing::Not(HasSubstr("DoManual")));
}

// Uses the plain Parameters fixture because ConfigDialog would register a mail program, and this
// case needs the list to be empty.
TEST_F(Parameters, WithoutAMailProgramTheDialogOffersSavingAsAFile) {
  TTaskParameters parameters = Read("");
  // selectedIndex is left at its default, since an empty list has no entry to point at; confirming
  // must cope with that.
  TConfigDialogData manual;
  manual.useMapi = false;
  home_.App().AnswerConfigDialog(manual);
  EXPECT_TRUE(parameters.ExecuteConfigDialog());
  ASSERT_EQ(home_.App().ConfigDialogs().size(), 1u);
  EXPECT_TRUE(home_.App().ConfigDialogs()[0].mailPrograms.empty());
  // UseMapi is true by default after reading, yet the dialog opens with it off, because there is
  // no program to mail with.
  EXPECT_FALSE(home_.App().ConfigDialogs()[0].useMapi);
  EXPECT_FALSE(parameters.UseMapi);
  EXPECT_THAT(home_.UserHiveText(), HasSubstr("\"DoManual\"=dword:00000001"));
}

}  // namespace
}  // namespace sekuvo

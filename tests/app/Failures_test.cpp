// Runs that fail: each ends with exit code 1, the system's own text on the error output,
// Canceled=1 in the result status file and nothing half-written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/support/ProgramRun.h"

namespace sekuvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kQuestionnaire = "<opgave><omzet>5</omzet></opgave>\r\n";

// Each test gets a fresh home with a questionnaire, an export directory and a status file. A test
// starts the program through Run, usually with arguments from Quiet, and hands the result to
// ExpectFailureReported, which also looks at the files the run left behind.
class FailedRun : public ::testing::Test {
 protected:
  FailedRun() {
    home_.ChooseFileMode();
    questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire);
    // The placeholder makes the directory exist and gives its listing a known content: after a
    // failed run `.keep` must still be the sole entry.
    home_.WriteFile("out/.keep", "");
    // Starts as a success, so that the Canceled=1 checked after a first run must have been written
    // by that run.
    home_.WriteFile("data/status.ini", "[Status]\r\nCanceled=0\r\n");
  }

  // The result status file comes first, so that it is known however the rest reads.
  ProgramResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    std::vector<std::string> all = {"/ResultIniFile:" + home_.At("data/status.ini")};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return home_.Run(all, options);
  }

  // Reads the status file and the directories as they are now, so call it before another run or a
  // reset changes them. `message` may be a fragment of the error output, since it is matched as a
  // substring.
  void ExpectFailureReported(const ProgramResult& result, const std::string& message) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.standardError, HasSubstr(message));
    EXPECT_THAT(home_.ReadFile("data/status.ini"), HasSubstr("Canceled=1\r\n"));
    EXPECT_THAT(home_.ReadFile("data/status.ini"), Not(HasSubstr("Receiptstring")));
    EXPECT_THAT(home_.List("out"), ElementsAre(".keep"));
    // List takes paths relative to the home, so the length of the home's own path is cut off the
    // front of the temporary directory's path. This needs that directory to lie inside the home.
    for (const std::string& name : home_.List(home_.PrivateTempDir().substr(home_.At("").size()))) {
      EXPECT_THAT(name, Not(StartsWith("SKV"))) << "a holder's file was left behind";
    }
  }

  // Puts `extra` last, so a questionnaire path at its end stays the final argument; an unnamed
  // parameter elsewhere is itself an error. The export goes into `out`, the directory whose
  // listing ExpectFailureReported checks.
  std::vector<std::string> Quiet(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"/QuietStartup", "/UnattendedExec",
                                          "/XportFileToSend:" + home_.At("out/secured.txt")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  ProgramHome home_;
  std::string questionnaire_;
};

TEST_F(FailedRun, HelpShowsTheUsageText) {
  for (const std::string help : {"/?", "/Help", "-help"}) {
    const ProgramResult result = Run({help});
    ExpectFailureReported(result,
                          "Usage: Sekuvo [/<name>[:[\"]<value>[\"]]] [...] [<filetosecure>]\n");
    std::vector<std::string> parameters;
    for (const std::string& line : Lines(result.standardError)) {
      // rfind with position 0 is a prefix test. The "Usage:" line does not start with a slash and
      // so stays out of the count.
      if (line.rfind("/", 0) == 0) parameters.push_back(line);
    }
    // One line for each documented parameter: adding or removing one in the usage text means
    // changing this number.
    EXPECT_EQ(parameters.size(), 18u) << help;
    EXPECT_THAT(parameters,
                ::testing::Contains("/AddressRecipient - het e-mailadres van de bestemming, "
                                    "ontvangst@zebdal.example"));
    EXPECT_THAT(parameters, ::testing::Contains("/XportFileToSend - de naam van het op te slaan "
                                                "versleutelde bestand, NAARZEB.TXT"));
  }
}

// Each case: what the home holds, the arguments after the result status file, and the text the
// error output must hold.
struct FailureCase {
  const char* name;
  // May be nullptr when the home needs nothing extra; the loop tests for that before calling it.
  std::function<void(ProgramHome&)> prepare;
  // Called after `prepare`, just before the run. `message`, by contrast, is built with the table,
  // before any `prepare` has run.
  std::function<std::vector<std::string>(ProgramHome&, const std::string& questionnaire)> arguments;
  std::string message;
};

TEST_F(FailedRun, ReportsTheSystemsOwnText) {
  const std::string title = "Beveiligen en verzenden van de ingevulde vragenlijst\n";
  const std::vector<FailureCase> cases = {
      {"unknown parameter", nullptr,
       [](ProgramHome&, const std::string& q) {
         return std::vector<std::string>{"/QuietStartup", "/Bogus:1", q};
       },
       title + "De opdrachtregel bevat een parameter die niet te lezen is: /Bogus:1\n\nReden: "
               "geen parameter heeft die naam"},
      {"unnamed parameter that is not last", nullptr,
       [](ProgramHome&, const std::string& q) {
         // The questionnaire comes before a named parameter, so it is no longer the last argument
         // and is reported as unnamed. The expected text stops at the opening quote, before the
         // value.
         return std::vector<std::string>{q, "/UnattendedExec"};
       },
       "De opdrachtregel bevat een naamloze parameter met de waarde '"},
      {"quotes around a whole pair, as Windows callers write it", nullptr,
       [](ProgramHome&, const std::string& q) {
         // The argument starts with a quote instead of a slash, so the pair counts as an unnamed
         // value. The message shows it without its quotes: '/IdRespondent:K123'.
         return std::vector<std::string>{"/QuietStartup", "\"/IdRespondent:K123\"", q};
       },
       "De opdrachtregel bevat een naamloze parameter met de waarde '/IdRespondent:K123'."},
      {"an unbalanced quote", nullptr,
       [](ProgramHome&, const std::string& q) {
         // The expected text quotes /QuietStartup along with the faulty parameter, whereas the
         // next case expects /Subject:"abc alone after /NaturalLanguage:EN.
         return std::vector<std::string>{"/QuietStartup", "/Subject:\"abc", q};
       },
       title + "De opdrachtregel bevat een parameter die niet te lezen is: /QuietStartup "
               "/Subject:\"abc\n\nReden: een dubbel aanhalingsteken staat binnen een waarde of "
               "heeft geen sluitend aanhalingsteken."},
      {"an unbalanced quote after the language", nullptr,
       [](ProgramHome&, const std::string& q) {
         // The language stands before the faulty parameter, and both title and reason are expected
         // in English: a parameter read before the error already counts.
         return std::vector<std::string>{"/NaturalLanguage:EN", "/Subject:\"abc", q};
       },
       "Securing and sending the filled-in questionnaire\nThe command line holds a parameter that "
       "cannot be read: /Subject:\"abc\n\nReason: a double quote stands "
       "inside a value or has no closing quote."},
      {"missing parameter INI file", nullptr,
       [](ProgramHome& home, const std::string& q) {
         return std::vector<std::string>{"/CommandIniFile:" + home.At("data/none.ini"), q};
       },
       "De opdrachtregel parameter 'CommandIniFile' met waarde '"},
      {"missing questionnaire", nullptr,
       [this](ProgramHome& home, const std::string&) { return Quiet({home.At("data/weg.xml")}); },
       "De ingevulde vragenlijst \"" + home_.At("data/weg.xml") + "\" is niet gevonden."},
      {"missing key file", nullptr,
       [this](ProgramHome& home, const std::string& q) {
         return Quiet({"/KeyFile:" + home.At("data/none.key"), q});
       },
       "De naam van het sleutelbestand \"" + home_.At("data/none.key") + "\" is niet bruikbaar."},
      {"unreadable key file",
       [](ProgramHome& home) { home.WriteFile("data/office.key", "<RSAKeyValue><Modulus>"); },
       [this](ProgramHome& home, const std::string& q) {
         // The key file written by `prepare` is XML cut off after an opening tag. It stays in the
         // home for the cases that follow.
         return Quiet({"/KeyFile:" + home.At("data/office.key"), q});
       },
       "is niet bruikbaar: het bevat geen bruikbare publieke RSA-sleutel in XML-vorm."},
      {"missing export directory", nullptr,
       [](ProgramHome& home, const std::string& q) {
         // Spelled out instead of using Quiet, which would add its own /XportFileToSend for `out`.
         return std::vector<std::string>{"/QuietStartup", "/UnattendedExec",
                                         "/XportFileToSend:" + home.At("nowhere/secured.txt"), q};
       },
       "De bestandsnaam van de nieuw versleutelde vragenlijst \"" +
           home_.At("nowhere/secured.txt") + "\" is niet bruikbaar."},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    // All cases share one home. Without this reset, the Canceled=1 of the previous case would
    // satisfy the check for this one.
    home_.WriteFile("data/status.ini", "[Status]\r\nCanceled=0\r\n");
    if (failure.prepare) failure.prepare(home_);
    const ProgramResult result = Run(failure.arguments(home_, questionnaire_));
    ExpectFailureReported(result, failure.message);
  }
}

TEST_F(FailedRun, AQuestionnaireThatChangesWhileItIsSecured) {
  // Large enough that securing it takes a good part of a second.
  const std::string large = home_.WriteFile("data/groot.xml", std::string(16 << 20, 'x'));
  RunOptions options;
  int touches = 0;
  options.whileRunning = [&] {
    // Changes just the modification time, not the content. The growing offset (now+1 s, then now+2
    // s) makes successive calls set different times even on a coarse clock. `touches` and `large`
    // are captured by reference and must outlive the run.
    std::filesystem::last_write_time(
        large, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++touches));
  };

  const ProgramResult result = Run(Quiet({large}), options);

  ExpectFailureReported(result, "De ingevulde vragenlijst \"" + large +
                                    "\" is gewijzigd terwijl hij werd beveiligd.");
}

// The export directory is a small file system of its own, mounted in a namespace of the run;
// it already holds an older secured file, which must survive whole, with nothing beside it.
// When its bytes run out, the message built beside the export fails while it is secured; when
// it takes no new file at all, the message is built in the temporary directory instead and the
// saving fails, as it would have after a copy.
TEST_F(FailedRun, AFullDiskWhileWritingTheExportFile) {
  struct Case {
    // With nr_inodes=2 the root directory takes one inode and the older secured.txt the other, so
    // no new file can be created although bytes are still free.
    const char* mountOptions;
    const char* shown;
    const char* logged;
  } const cases[] = {
      {"size=64k", "/secured.txt\" kan niet worden geschreven: de schijf is vol.",
       "Error: TBufferedFileStream: Flush failed: "},
      {"size=64k,nr_inodes=2", "/secured.txt\" kan niet worden opgeslagen.",
       "Error: SaveAs failed: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mountOptions);
    const std::string small = home_.At("small");
    std::filesystem::create_directories(small);
    // `$0` is the mount point and `$@` the program with its arguments. The exit code is saved in
    // `rc` before ls and cat overwrite it. The listing and the copy go beside the mount point,
    // because the mount disappears with its namespace. Code 99 marks a refused mount.
    const std::string script = std::string("mount -t tmpfs -o ") + c.mountOptions +
                               " tmpfs \"$0\" || exit 99; printf older > \"$0/secured.txt\"; "
                               "\"$@\"; rc=$?; ls -A \"$0\" > \"$0.listing\"; "
                               "cat \"$0/secured.txt\" > \"$0.kept\"; exit $rc";
    RunOptions options;
    // Mapping the user to root in a new user namespace is what lets an ordinary account mount the
    // tmpfs.
    options.wrapper = {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                       script,    small};
    // 200000 bytes cannot fit in the 64k (65536 bytes) of the mount.
    const std::string large = home_.WriteFile("data/groot.xml", std::string(200000, 'y'));
    // Starts each case with no log, so that the count of one below covers this run alone. Removing
    // a file that does not exist is no error here.
    std::filesystem::remove(home_.At("data/sekuvo.log"));

    const ProgramResult result =
        Run({"/QuietStartup", "/UnattendedExec", "/LogFile:" + home_.At("data/sekuvo.log"),
             "/XportFileToSend:" + small + "/secured.txt", large},
            options);

    // Either the mount failed (99) or unshare itself reported an error, so the program did not
    // run. The skip leaves the whole test, not just this case.
    if (result.exitCode == 99 || result.standardError.rfind("unshare:", 0) == 0) {
      GTEST_SKIP() << "no private mount namespace here: " << result.standardError;
    }
    ExpectFailureReported(result, "Het bestand \"" + small + c.shown);
    // The stream's own text goes to the log, once; the box shows none of it.
    EXPECT_THAT(result.standardError, Not(HasSubstr("Flush failed")));
    EXPECT_THAT(LogMessages(home_.ReadFile("data/sekuvo.log")),
                ::testing::Contains(::testing::HasSubstr(c.logged)).Times(1));
    // Read from the copies, as the mounted files cannot be seen from this process. `ls -A` also
    // lists hidden names, so a leftover dot file would show up.
    EXPECT_EQ(home_.ReadFile("small.listing"), "secured.txt\n");
    EXPECT_EQ(home_.ReadFile("small.kept"), "older");
  }
}

}  // namespace
}  // namespace sekuvo::test

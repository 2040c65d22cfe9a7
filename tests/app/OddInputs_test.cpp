// Odd and hostile inputs: names that are no regular files, keys that cannot protect anything,
// an export onto the questionnaire itself, result files that cannot be written or are links,
// another user's links, a closed error output and a hive lock that stays taken. Every case ends
// within seconds, with exit code 1 and Canceled=1 where a result file can be written, nothing
// half-written and no old file destroyed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

const std::string kQuestionnaire = "<opgave><omzet>5</omzet></opgave>\r\n";
// What the result status file holds from an earlier successful run.
const std::string kEarlierSuccess =
    "[Status]\r\nCanceled=0\r\nSendDate=01012026\r\nSendTime=120000\r\nReceiptstring=OUD\r\n";

// A key file with a modulus of 2048 bits (given in hexadecimal) and the exponent `exponent`.
std::string KeyXml(const std::string& modulusSign, const std::string& exponent) {
  return "<RSAPublicKey><modulus><sign>" + modulusSign + "</sign><hexvalue>C" +
         std::string(511, '1') + "</hexvalue></modulus><publicExponent><hexvalue>" + exponent +
         "</hexvalue></publicExponent></RSAPublicKey>";
}

class OddInput : public ::testing::Test {
 protected:
  OddInput() {
    home_.ChooseFileMode();
    questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire);
    home_.WriteFile("out/.keep", "");
    std::filesystem::create_directories(home_.At("special"));
    EXPECT_EQ(mkfifo(home_.At("special/pipe").c_str(), 0600), 0);
  }

  // A quiet unattended run that saves to `exportFile` (out/secured.txt when empty).
  std::vector<std::string> Quiet(std::vector<std::string> extra, std::string exportFile = {}) {
    if (exportFile.empty()) exportFile = home_.At("out/secured.txt");
    std::vector<std::string> arguments = {"/QuietStartup", "/UnattendedExec",
                                          "/ResultIniFile:" + home_.At("data/status.ini"),
                                          "/XportFileToSend:" + exportFile};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // Runs and checks that the run failed at once with `message`, that the result status file
  // says so without the earlier receipt, and that nothing was exported.
  void ExpectRefused(const std::vector<std::string>& arguments, const std::string& message) {
    home_.WriteFile("data/status.ini", kEarlierSuccess);
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = home_.Run(arguments);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.standardError, HasSubstr(message));
    EXPECT_EQ(home_.ReadFile("data/status.ini"), "[Status]\r\nCanceled=1\r\n");
    EXPECT_THAT(home_.List("out"), ElementsAre(".keep"));
    EXPECT_EQ(home_.ReadFile("data/opgave.xml"), kQuestionnaire);
  }

  std::string Refusal(const std::string& file, const std::string& reason) {
    return "Het bestand \"" + file + "\" is niet bruikbaar: " + reason + ".";
  }

  ProgramHome home_;
  std::string questionnaire_;
};

struct OddCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;
};

TEST_F(OddInput, NamesThatAreNoRegularFilesAndUselessKeys) {
  const std::string pipe = home_.At("special/pipe");
  const std::string dir = home_.At("special");
  const std::string huge = home_.WriteFile("data/huge.key", std::string((16 << 20) + 1, ' '));
  const std::string link = home_.At("data/link.txt");
  const std::string hard = home_.At("data/hard.txt");
  std::filesystem::create_symlink(questionnaire_, link);
  std::filesystem::create_hard_link(questionnaire_, hard);
  const auto exportRefusal = [](const std::string& file) {
    return "Het bestand \"" + file + "\" is de ingevulde vragenlijst zelf;";
  };
  const std::string fifo = "het is een named pipe (FIFO)";
  const std::string device = "het is een apparaat";
  const std::vector<OddCase> cases = {
      {"questionnaire is a named pipe", Quiet({pipe}), Refusal(pipe, fifo)},
      {"questionnaire is /dev/zero", Quiet({"/dev/zero"}), Refusal("/dev/zero", device)},
      {"questionnaire is /dev/urandom", Quiet({"/dev/urandom"}), Refusal("/dev/urandom", device)},
      {"questionnaire is a directory", Quiet({dir}), Refusal(dir, "het is een map")},
      {"key file is a named pipe", Quiet({"/KeyFile:" + pipe, questionnaire_}),
       Refusal(pipe, fifo)},
      {"key file is a directory", Quiet({"/KeyFile:" + dir, questionnaire_}),
       Refusal(dir, "het is een map")},
      {"key file above 16 MiB", Quiet({"/KeyFile:" + huge, questionnaire_}),
       Refusal(huge, "het is groter dan de toegestane 16 MiB")},
      {"parameter INI file is a named pipe", Quiet({"/CommandIniFile:" + pipe, questionnaire_}),
       Refusal(pipe, fifo)},
      {"parameter INI file is /dev/zero", Quiet({"/CommandIniFile:/dev/zero", questionnaire_}),
       Refusal("/dev/zero", device)},
      {"export is the questionnaire", Quiet({questionnaire_}, questionnaire_),
       exportRefusal(questionnaire_)},
      {"export is a link to the questionnaire", Quiet({questionnaire_}, link), exportRefusal(link)},
      {"export is a hard link of the questionnaire", Quiet({questionnaire_}, hard),
       exportRefusal(hard)},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c.arguments, c.message);
  }
  // Keys that would protect nothing: exponent 1, 0 or 2, and a negative modulus.
  const struct {
    const char* sign;
    const char* exponent;
  } keys[] = {{"+", "01"}, {"+", "00"}, {"+", "02"}, {"-", "010001"}};
  for (const auto& key : keys) {
    SCOPED_TRACE(std::string(key.sign) + key.exponent);
    const std::string file = home_.WriteFile("data/office.key", KeyXml(key.sign, key.exponent));
    ExpectRefused(Quiet({"/KeyFile:" + file, questionnaire_}),
                  "Het bestand \"" + file +
                      "\" is niet bruikbaar: het bevat geen bruikbare publieke RSA-sleutel in "
                      "XML-vorm.");
  }
}

// A named pipe as result status file or log never blocks the run: the result file is refused
// (no file can be written there, so the run fails), the log moves to its fallback.
TEST_F(OddInput, PipesAsResultFileAndLogNeverBlock) {
  const std::string pipe = home_.At("special/pipe");
  ProgramResult result =
      home_.Run({"/QuietStartup", "/UnattendedExec", "/ResultIniFile:" + pipe,
                 "/XportFileToSend:" + home_.At("out/secured.txt"), questionnaire_});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError, HasSubstr(Refusal(pipe, "het is een named pipe (FIFO)")));

  result = home_.Run({"/QuietStartup", "/UnattendedExec", "/LogFile:" + pipe,
                      "/ResultIniFile:" + home_.At("data/status.ini"),
                      "/XportFileToSend:" + home_.At("out/secured.txt"), questionnaire_});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_THAT(home_.ReadFile("data/status.ini"), HasSubstr("Canceled=0\r\n"));
}

// A result status file that is a link is written through: its target gets the outcome, the link
// stays a link.
TEST_F(OddInput, AResultFileThatIsALinkUpdatesItsTarget) {
  home_.WriteFile("caller/status.ini", "[Status]\r\nCanceled=1\r\n");
  std::filesystem::create_symlink(home_.At("caller/status.ini"), home_.At("data/status.ini"));
  const ProgramResult result = home_.Run(Quiet({questionnaire_}));
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(std::filesystem::is_symlink(home_.At("data/status.ini")));
  EXPECT_THAT(home_.ReadFile("caller/status.ini"), HasSubstr("Receiptstring="));
  EXPECT_THAT(home_.List("caller"), ElementsAre("status.ini"));
}

// Another user's links in a shared sticky directory are never followed: the log falls back to
// its own place and the victim's file is untouched.
TEST_F(OddInput, AnotherUsersLinkInASharedDirectoryIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const std::string shared = home_.At("shared");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = home_.WriteFile("victim/.profile", "victim\n");
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/Sekuvo.log").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/Sekuvo.log").c_str(), 65534, 65534), 0);
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/status.ini").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/status.ini").c_str(), 65534, 65534), 0);

  const ProgramResult result =
      home_.Run({"/QuietStartup", "/UnattendedExec", "/LogFile:" + shared + "/Sekuvo.log",
                 "/ResultIniFile:" + shared + "/status.ini",
                 "/XportFileToSend:" + home_.At("out/secured.txt"), questionnaire_});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError,
              HasSubstr(Refusal(shared + "/status.ini",
                                "het is een symbolische koppeling van een andere gebruiker in een "
                                "map waarin anderen mogen schrijven")));
  EXPECT_EQ(home_.ReadFile("victim/.profile"), "victim\n");

  // As the export, the link is refused in the user's words too.
  const ProgramResult saved =
      home_.Run({"/QuietStartup", "/UnattendedExec", "/XportFileToSend:" + shared + "/status.ini",
                 questionnaire_});
  EXPECT_EQ(saved.exitCode, 1);
  EXPECT_THAT(saved.standardError,
              HasSubstr("\" kan niet worden geschreven: het is een symbolische koppeling van een "
                        "andere gebruiker in een map waarin anderen mogen schrijven."));
  EXPECT_EQ(home_.ReadFile("victim/.profile"), "victim\n");
}

// The result status file's directory is read-only (a mount of the run's own namespace): the
// secured file is saved, but the caller could not learn it, so the run fails and says why.
TEST_F(OddInput, AResultFileThatCannotBeWrittenFailsTheRun) {
  home_.WriteFile("ro/status.ini", kEarlierSuccess);
  const std::string dir = home_.At("ro");
  RunOptions options;
  options.wrapper = {"unshare",
                     "--user",
                     "--map-root-user",
                     "--mount",
                     "sh",
                     "-c",
                     "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 99; "
                     "exec \"$@\"",
                     dir};
  const ProgramResult result =
      home_.Run({"/QuietStartup", "/UnattendedExec", "/ResultIniFile:" + dir + "/status.ini",
                 "/LogFile:" + home_.At("data/sekuvo.log"),
                 "/XportFileToSend:" + home_.At("out/s.txt"), questionnaire_},
                options);
  if (result.exitCode == 99 || result.standardError.rfind("unshare:", 0) == 0) {
    GTEST_SKIP() << "no private mount namespace here: " << result.standardError;
  }
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError, HasSubstr("Het bestand \"" + dir +
                                              "/status.ini\" kan niet worden geschreven: "
                                              "de schijf is alleen-lezen."));
  EXPECT_THAT(LogMessages(home_.ReadFile("data/sekuvo.log")),
              ::testing::Contains(HasSubstr("Error: Result status file " + dir + "/status.ini")));
  EXPECT_EQ(home_.ReadFile("ro/status.ini"), kEarlierSuccess);
  EXPECT_FALSE(home_.Exists("out/s.txt")) << "checked before the questionnaire was saved";
}

// A user hive that cannot be used is named, with the reason, in the log and in a message; the
// run goes on with the defaults (here: a mail program, of which there is none).
TEST_F(OddInput, AnUnusableUserHiveIsNamedWithItsReason) {
  const std::string hive = home_.At("user/user.reg");
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"a folder", [&] { std::filesystem::create_directories(hive); }},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }},
      {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", hive); }},
      {"too large",
       [&] { std::filesystem::resize_file(home_.WriteFile("user/user.reg", ""), 17 << 20); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(hive);
    make();
    const ProgramResult result =
        home_.Run(Quiet({"/LogFile:" + home_.At("data/sekuvo.log"), questionnaire_}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.standardError,
                HasSubstr("Uw bewaarde instellingen in \"" + hive + "\" zijn niet gebruikt: "));
    EXPECT_THAT(LogMessages(home_.ReadFile("data/sekuvo.log")),
                ::testing::Contains(HasSubstr("Error: User hive " + hive + " not used")));
  }
  std::filesystem::remove_all(hive);
}

// A run that builds its message in the private temporary directory (mail mode: the message is
// attached from there) is refused with what is wrong with the directory, and a full one with
// the file that could not be written and the system's reason. A run that saves beside a known
// export needs no temporary directory.
TEST_F(OddInput, TemporaryDirectoryProblemsSayWhatIsWrong) {
  std::filesystem::create_directories(home_.PrivateTempDir());
  ASSERT_EQ(chmod(home_.PrivateTempDir().c_str(), 0755), 0);
  EXPECT_EQ(home_.Run(Quiet({questionnaire_})).exitCode, 0);
  EXPECT_THAT(home_.List("out"), ElementsAre(".keep", "secured.txt"));
  std::filesystem::remove(home_.At("out/secured.txt"));
  home_.WriteUserHive("[" + std::string(kPreferencesKey) +
                      "]\r\n\"DoManual\"=dword:00000000\r\n\r\n");
  ExpectRefused(Quiet({questionnaire_}), "De tijdelijke map \"" + home_.PrivateTempDir() + "/" +
                                             "\" is niet bruikbaar: andere gebruikers hebben er "
                                             "toegang toe.");
  ASSERT_EQ(chmod(home_.PrivateTempDir().c_str(), 0700), 0);

  const std::string small = home_.At("small");
  std::filesystem::create_directories(small);
  RunOptions options;
  options.wrapper = {
      "unshare",
      "--user",
      "--map-root-user",
      "--mount",
      "sh",
      "-c",
      "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99; TMPDIR=\"$0\" exec \"$@\"",
      small};
  home_.WriteFile("data/status.ini", kEarlierSuccess);
  const std::string large = home_.WriteFile("data/groot.xml", std::string(1 << 20, 'y'));
  const ProgramResult result = home_.Run(Quiet({large}), options);
  if (result.exitCode == 99 || result.standardError.rfind("unshare:", 0) == 0) {
    GTEST_SKIP() << "no private mount namespace here: " << result.standardError;
  }
  EXPECT_EQ(result.exitCode, 1);
  // The user reads which folder is full, not the stream's own text.
  EXPECT_THAT(result.standardError,
              ::testing::ContainsRegex("De tijdelijke map \"" + small +
                                       "/sekuvo-[0-9]+/\" is niet bruikbaar: de schijf is vol."));
  EXPECT_THAT(result.standardError, Not(HasSubstr("Flush failed")));
  EXPECT_EQ(home_.ReadFile("data/status.ini"), "[Status]\r\nCanceled=1\r\n");
}

// A caller that closed its end of the error output does not stop the result status file.
TEST_F(OddInput, AClosedErrorOutputStillGetsTheResultFile) {
  home_.WriteFile("data/status.ini", kEarlierSuccess);
  RunOptions options;
  options.wrapper = {"bash", "-c", "exec 2> >(exec true); sleep 0.3; exec \"$@\"", "bash"};
  const ProgramResult result = home_.Run(Quiet({home_.At("data/weg.xml")}), options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(home_.ReadFile("data/status.ini"), "[Status]\r\nCanceled=1\r\n");
}

// Another process holds the user hive's lock: the run waits ten seconds at most, does its job,
// and its log says that the settings were not saved.
TEST_F(OddInput, AHiveLockThatStaysTakenDoesNotStopTheJob) {
  const std::string lockFile = home_.At("user/user.reg.lock");
  const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result =
      home_.Run(Quiet({"/LogFile:" + home_.At("data/sekuvo.log"), questionnaire_}));
  const auto took = std::chrono::steady_clock::now() - start;
  close(lock);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_THAT(home_.ReadFile("data/status.ini"), HasSubstr("Canceled=0\r\n"));
  EXPECT_THAT(LogMessages(home_.ReadFile("data/sekuvo.log")),
              ::testing::Contains(HasSubstr("Error: Settings not saved: ")));
}

}  // namespace
}  // namespace sekuvo::test

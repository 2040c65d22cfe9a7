// The files of a run as a calling program meets them: an export that is another file of the
// run, runs at the same time that share their files, and runs that are stopped or killed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/TestReceiver.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kQuestionnaire = "<opgave><omzet>12345</omzet></opgave>\r\n";

void ReadWholeFileIfThere(const std::string& path, std::string& contents) {
  if (!std::filesystem::exists(path)) return;
  std::ifstream file(path, std::ios::binary);
  contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True when the process `pid` has a file open in `dir`: the message it builds beside the export.
bool HasFileOpenIn(int pid, const std::string& dir) {
  std::error_code ignored;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.rfind(dir, 0) == 0) return true;
  }
  return false;
}

std::string StatusValue(const std::string& status, const std::string& key) {
  for (const std::string& line : Lines(status)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "(absent)";
}

class SharedFiles : public ::testing::Test {
 protected:
  SharedFiles() {
    home_.ChooseFileMode();
    questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire);
    home_.WriteFile("out/.keep", "");
  }

  std::vector<std::string> QuietArguments(const std::string& exportFile,
                                          const std::vector<std::string>& extra = {},
                                          const std::string& questionnaire = {}) const {
    std::vector<std::string> arguments = {"/QuietStartup", "/UnattendedExec",
                                          "/ResultIniFile:" + home_.At("data/status.ini"),
                                          "/XportFileToSend:" + exportFile};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(questionnaire.empty() ? questionnaire_ : questionnaire);
    return arguments;
  }

  ProgramHome home_;
  std::string questionnaire_;
};

// ---- An export that is another file of the run ----------------------------------------------

struct ClashCase {
  const char* name;
  // Makes the other file and returns the extra arguments and the export's name.
  std::function<std::vector<std::string>(ProgramHome&, std::string& exportFile)> setUp;
  // A file that must stay as it was, or nullptr.
  const char* kept;
  const char* role;
};

class ExportClash : public SharedFiles, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(ExportClash, IsRefusedBeforeAnythingIsWritten) {
  const ClashCase& row = GetParam();
  std::string exportFile;
  const std::vector<std::string> extra = row.setUp(home_, exportFile);
  const std::string before = row.kept != nullptr ? home_.ReadFile(row.kept) : "";
  const std::vector<std::string> exports = home_.List("out");

  const ProgramResult result = home_.Run(QuietArguments(exportFile, extra));

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.standardError, HasSubstr(row.role));
  EXPECT_THAT(result.standardError, HasSubstr("Kies een andere bestandsnaam"));
  if (row.kept != nullptr) {
    EXPECT_EQ(home_.ReadFile(row.kept), before);
  }
  EXPECT_THAT(home_.ReadFile("data/status.ini"), HasSubstr("Canceled=1"));
  std::string exported;
  ReadWholeFileIfThere(exportFile, exported);
  EXPECT_THAT(exported, Not(HasSubstr("versleuteld opgenomen"))) << "no message was written";
  EXPECT_EQ(home_.List("out"), exports);
}

INSTANTIATE_TEST_SUITE_P(
    OtherFiles, ExportClash,
    ::testing::Values(ClashCase{"ResultFileStillToBeMade",
                                [](ProgramHome& home, std::string& exportFile) {
                                  exportFile = home.At("data/status.ini");
                                  return std::vector<std::string>{};
                                },
                                nullptr, "het statusbestand"},
                      ClashCase{"LogFile",
                                [](ProgramHome& home, std::string& exportFile) {
                                  exportFile = home.At("data/sekuvo.log");
                                  return std::vector<std::string>{"/LogFile:" + exportFile};
                                },
                                nullptr, "het logboek"},
                      ClashCase{"KeyFileThroughALink",
                                [](ProgramHome& home, std::string& exportFile) {
                                  const std::string key =
                                      home.WriteFile("data/office.key", "<RSAKeyValue/>");
                                  exportFile = home.At("out/link.txt");
                                  std::filesystem::create_symlink(key, exportFile);
                                  return std::vector<std::string>{"/KeyFile:" + key};
                                },
                                "data/office.key", "het sleutelbestand"},
                      ClashCase{"ParameterFileThroughAHardLink",
                                [](ProgramHome& home, std::string& exportFile) {
                                  const std::string ini =
                                      home.WriteFile("data/aanroep.ini", "[SekuvoCmd]\r\n");
                                  exportFile = home.At("data/ook-aanroep.ini");
                                  std::filesystem::create_hard_link(ini, exportFile);
                                  return std::vector<std::string>{"/CommandIniFile:" + ini};
                                },
                                "data/aanroep.ini", "het parameterbestand"},
                      ClashCase{"UserHive",
                                [](ProgramHome& home, std::string& exportFile) {
                                  exportFile = home.At("user/user.reg");
                                  return std::vector<std::string>{};
                                },
                                nullptr, "het bestand met uw instellingen"},
                      ClashCase{"QuestionnaireThroughALink",
                                [](ProgramHome& home, std::string& exportFile) {
                                  exportFile = home.At("out/opgave-link.xml");
                                  std::filesystem::create_symlink(home.At("data/opgave.xml"),
                                                                  exportFile);
                                  return std::vector<std::string>{};
                                },
                                "data/opgave.xml", "de ingevulde vragenlijst zelf"}),
    [](const ::testing::TestParamInfo<ClashCase>& row) { return std::string(row.param.name); });

// ---- Runs at the same time ------------------------------------------------------------------

// Runs that share one export and one result file (each with a questionnaire of its own, which a
// run holds for itself): whichever run comes last, the receipt names the message in the export
// beside it.
TEST_F(SharedFiles, ConcurrentRunsLeaveAReceiptThatMatchesTheExport) {
  constexpr int kRuns = 8;
  constexpr int kRounds = 5;
  const std::string exportFile = home_.At("out/secured.txt");
  std::vector<std::string> questionnaires;
  for (int i = 0; i < kRuns; ++i) {
    questionnaires.push_back(
        home_.WriteFile("data/opgave" + std::to_string(i) + ".xml", kQuestionnaire));
  }
  for (int round = 0; round < kRounds; ++round) {
    std::vector<int> exitCodes(kRuns, -1);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.emplace_back([&, i] {
        RunOptions options;
        options.outputName = "run" + std::to_string(i);
        const ProgramResult result = home_.Run(
            QuietArguments(exportFile, {}, questionnaires[static_cast<size_t>(i)]), options);
        exitCodes[static_cast<size_t>(i)] = result.exitCode;
        if (result.exitCode != 0) std::cerr << result.standardError;
      });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_THAT(exitCodes, ::testing::Each(0));
    const auto document =
        OpenSecuredText(home_.ReadFile("out/secured.txt"), nullptr, kQuestionnaire);
    const std::string receipt = StatusValue(home_.ReadFile("data/status.ini"), "Receiptstring");
    EXPECT_EQ(document.Text("TransActID"), "{" + receipt + "}") << "round " << round;
    EXPECT_THAT(home_.List("out"), ::testing::ElementsAre(".keep", "secured.txt"));
  }
}

// ---- Runs that are stopped ------------------------------------------------------------------

// A questionnaire large enough that securing it takes a while, without taking the disk.
class StoppedRun : public SharedFiles {
 protected:
  StoppedRun() {
    const std::string big = home_.WriteFile("data/groot.xml", "");
    std::filesystem::resize_file(big, std::uintmax_t{1} << 30);
    questionnaire_ = big;
  }

  // Starts a quiet run, sends `signal` once it is building the message beside the export, and
  // waits for it.
  ProgramResult RunAndSignal(int signal) {
    return RunAndSignalWhileBuildingIn(
        signal, home_.At("out/"),
        QuietArguments(home_.At("out/secured.txt"), {"/LogFile:" + home_.At("data/sekuvo.log")}));
  }

  // Starts a run with `arguments`, sends `signal` once it has a file open in `dir`, and waits
  // for it.
  ProgramResult RunAndSignalWhileBuildingIn(int signal, const std::string& dir,
                                            const std::vector<std::string>& arguments) {
    int pid = 0;
    bool sent = false;
    RunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.whileRunning = [&] {
      if (sent || !HasFileOpenIn(pid, dir)) return;
      kill(pid, signal);
      sent = true;
    };
    return home_.Run(arguments, options);
  }

  // Files a run left: beside the export, and in the private temporary directory.
  std::vector<std::string> LeftFiles() {
    std::vector<std::string> left;
    for (const std::string& name : home_.List("out")) {
      if (name != ".keep") left.push_back("out/" + name);
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home_.PrivateTempDir(), ignored)) {
      left.push_back(entry.path().string());
    }
    return left;
  }
};

class StopSignal : public StoppedRun, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, StopsRemovesWhatItMadeAndReportsCanceled) {
  home_.WriteFile("data/status.ini", "[Status]\r\nCanceled=0\r\nReceiptstring=OUD\r\n");

  const ProgramResult result = RunAndSignal(GetParam());

  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_THAT(LeftFiles(), IsEmpty());
  const std::string status = home_.ReadFile("data/status.ini");
  EXPECT_EQ(StatusValue(status, "Canceled"), "1");
  EXPECT_EQ(StatusValue(status, "Receiptstring"), "(absent)");
  EXPECT_THAT(home_.ReadFile("data/sekuvo.log"), HasSubstr("Run stopped on request"));
  EXPECT_THAT(home_.ReadFile("data/sekuvo.log"), Not(HasSubstr("Error:")))
      << "the stop is one line";
  EXPECT_EQ(result.standardError, "") << "no box waits for a reader";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(sigabbrev_np(row.param));
                         });

// A stop while the main window waits for the user closes it; the run reports Canceled=1.
TEST_F(SharedFiles, AStopClosesTheMainWindow) {
  if (!std::filesystem::exists(std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo/sekuvo-qt.so")) {
    GTEST_SKIP() << "built without the user interface";
  }
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const VirtualDisplay server;
  ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
  home_.SetEnvironment("DISPLAY", server.Name());
  home_.SetEnvironment("SEKUVO_HEADLESS", "0");
  const std::string log = home_.At("data/sekuvo.log");
  int pid = 0;
  bool sent = false;
  RunOptions options;
  options.started = [&pid](int started) { pid = started; };
  options.whileRunning = [&] {
    // The window validated the questionnaire it was given and now waits.
    if (sent || !home_.Exists("data/sekuvo.log") ||
        home_.ReadFile("data/sekuvo.log").find("Validate on task parameters: ok") ==
            std::string::npos) {
      return;
    }
    kill(pid, SIGTERM);
    sent = true;
  };
  const ProgramResult result = home_.Run(
      {"/ResultIniFile:" + home_.At("data/status.ini"), "/LogFile:" + log, questionnaire_},
      options);
  ASSERT_TRUE(sent) << result.standardError;
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(StatusValue(home_.ReadFile("data/status.ini"), "Canceled"), "1");
  EXPECT_THAT(home_.ReadFile("data/sekuvo.log"), HasSubstr("Run stopped on request"));
}

// A run killed outright can tidy nothing: the message it was building has no name yet, so
// nothing of it is left beside the export.
TEST_F(StoppedRun, AKilledRunLeavesNothingBesideTheExport) {
  const ProgramResult result = RunAndSignal(SIGKILL);

  EXPECT_EQ(result.exitCode, 128 + SIGKILL) << "the run ended before it was killed";
  EXPECT_THAT(home_.List("out"), ::testing::ElementsAre(".keep"));
}

// In mail mode the message is built in the private temporary directory, where it has no name
// until it is handed over: a run killed while it secures leaves nothing there either.
TEST_F(StoppedRun, AKilledRunInMailModeLeavesNothingInTheTemporaryDirectory) {
  home_.WriteUserHive("[" + std::string(kPreferencesKey) +
                      "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000000\r\n\r\n");
  const ProgramResult result = RunAndSignalWhileBuildingIn(
      SIGKILL, home_.PrivateTempDir() + "/", {"/QuietStartup", "/UnattendedExec", questionnaire_});

  EXPECT_EQ(result.exitCode, 128 + SIGKILL) << "the run ended before it was killed";
  for (const std::string& left : LeftFiles()) {
    EXPECT_THAT(std::filesystem::path(left).filename().string(), Not(StartsWith("SKV")));
  }
}

}  // namespace
}  // namespace sekuvo::test

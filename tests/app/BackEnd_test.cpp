// Which back end a quiet, unattended run gets: the Qt one only when windows can be shown, and
// never a Qt library in a headless run. The dynamic loader's own report (LD_DEBUG=files) shows
// what the program loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kQtModule[] = "lib/sekuvo/sekuvo-qt.so";
constexpr char kNotLoaded[] = "De vensters van Sekuvo kunnen niet worden geladen";

class BackEnd : public ::testing::Test {
 protected:
  BackEnd() {
    home_.ChooseFileMode();
    questionnaire_ = home_.WriteFile("data/opgave.xml", "<opgave>12345</opgave>\r\n");
    home_.SetEnvironment("SEKUVO_HEADLESS", "0");
    home_.SetEnvironment("LD_DEBUG", "files");
  }

  ProgramResult Secure(const RunOptions& options = {}) {
    return home_.Run(
        {"/QuietStartup", "/UnattendedExec", "/ResultIniFile:" + home_.At("data/status.ini"),
         "/XportFileToSend:" + home_.At("data/secured.txt"), questionnaire_},
        options);
  }

  void ExpectSecured(const ProgramResult& result) {
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_THAT(home_.ReadFile("data/status.ini"), HasSubstr("Canceled=0"));
    EXPECT_TRUE(home_.Exists("data/secured.txt"));
  }

  ProgramHome home_;
  std::string questionnaire_;
};

struct NoDisplayCase {
  const char* name;
  const char* variable;
  const char* value;
};

class NoDisplay : public BackEnd, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplay, TheRunGoesOnHeadlessWithoutLoadingQt) {
  home_.SetEnvironment(GetParam().variable, GetParam().value);
  const ProgramResult result = Secure();
  ExpectSecured(result);
  EXPECT_THAT(result.standardError, Not(HasSubstr("libQt6")));
  EXPECT_THAT(result.standardError, Not(HasSubstr("sekuvo-qt")));
  EXPECT_THAT(result.standardError, Not(HasSubstr(kNotLoaded)));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    ::testing::Values(NoDisplayCase{"NoneNamed", "SEKUVO_TEST_NOTHING", ""},
                      NoDisplayCase{"XServerNotThere", "DISPLAY", ":64999"},
                      NoDisplayCase{"CompositorNotThere", "WAYLAND_DISPLAY", "/nonexistent/wl-0"},
                      NoDisplayCase{"QtOffscreen", "QT_QPA_PLATFORM", "offscreen"}),
    [](const auto& row) { return std::string(row.param.name); });

// A machine with a display but without the Qt back end (or without Qt): the run says so and
// still does its job.
TEST_F(BackEnd, WithoutTheQtModuleTheRunGoesOnHeadless) {
  const std::string program = home_.At("bin/sekuvo");
  std::filesystem::create_directories(home_.At("bin"));
  std::filesystem::copy_file(ProgramPath(), program);
  home_.SetEnvironment("QT_QPA_PLATFORM", "vnc");  // a display of Qt's own, not checked
  RunOptions options;
  options.program = program;
  const ProgramResult result = Secure(options);
  ExpectSecured(result);
  EXPECT_THAT(result.standardError, HasSubstr(kNotLoaded));
  EXPECT_THAT(result.standardError, Not(HasSubstr("libQt6")));
}

TEST_F(BackEnd, WithAnXServerTheQtModuleIsLoaded) {
  if (!std::filesystem::exists(std::string(SEKUVO_BUILD_DIR) + "/" + kQtModule)) {
    GTEST_SKIP() << "built without the user interface";
  }
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const VirtualDisplay server;
  ASSERT_FALSE(server.Name().empty()) << server.Report();
  home_.SetEnvironment("DISPLAY", server.Name());
  const ProgramResult result = Secure();
  ExpectSecured(result);
  EXPECT_THAT(result.standardError, HasSubstr(kQtModule));
  EXPECT_THAT(result.standardError, HasSubstr("libQt6Widgets"));
}

}  // namespace
}  // namespace sekuvo::test

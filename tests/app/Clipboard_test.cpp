// The address on the clipboard outlives the program: a quiet run on an X11 display (Xvfb) that
// is set to put the office's address on the clipboard ends, the clipboard still gives the
// address (read with xclip), and the process that kept it goes once something else takes the
// clipboard.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/support/ProgramRun.h"

namespace sekuvo::testing {
namespace {

const std::string kAddress = "ontvangst@zebdal.example";

bool Installed(const char* program) {
  return std::filesystem::exists(std::string("/usr/bin/") + program);
}

// Runs `arguments` with DISPLAY set and `input` on standard input; its standard output. A
// program that leaves a process of its own serving the clipboard (xclip -i) gets no output to
// write to, so that nothing waits for that process.
std::string RunWithDisplay(const std::string& display, const std::vector<std::string>& arguments,
                           const std::string& input = {}, bool output = true) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    if (output) {
      dup2(out[1], STDOUT_FILENO);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const ssize_t written = input.empty() ? 0 : write(in[1], input.data(), input.size());
  close(in[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return written < 0 ? std::string() : text;
}

// A process that has ended (or only waits to be collected).
bool Gone(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string ignored;
  std::string state;
  if (!(status >> ignored >> ignored >> state)) return true;
  return state == "Z" || state == "X";
}

class ClipboardAfterTheEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("Xvfb") || !Installed("xclip")) GTEST_SKIP() << "Xvfb and xclip are needed";
    // A display number of its own: free of lock files, tried until one starts.
    for (int number = 100 + getpid() % 400; number < 600 && display_.empty(); ++number) {
      const std::string name = ":" + std::to_string(number);
      if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
      server_ = fork();
      if (server_ == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0",
              "640x480x24", static_cast<char*>(nullptr));
        _exit(127);
      }
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      for (int wait = 0; wait < 250 && !std::filesystem::exists(socket); ++wait) {
        if (waitpid(server_, nullptr, WNOHANG) == server_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (std::filesystem::exists(socket) && waitpid(server_, nullptr, WNOHANG) == 0) {
        display_ = name;
      } else {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        server_ = -1;
      }
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  void TearDown() override {
    // The display's end also ends every client still serving a selection on it.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  pid_t server_ = -1;
  std::string display_;
  ProgramHome home_;
};

TEST_F(ClipboardAfterTheEnd, KeepsTheAddressUntilSomethingElseTakesTheClipboard) {
  home_.WriteMachineHive(
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
      std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n");
  home_.WriteUserHive("[" + std::string(kPreferencesKey) +
                      "]\r\n\"Remember\"=dword:00000001\r\n\"AddressHandling\"=dword:00000001\r\n");
  home_.SetEnvironment("SEKUVO_MAPI_RECORD", home_.At("record.txt"));
  home_.SetEnvironment("SEKUVO_HEADLESS", "0");
  home_.SetEnvironment("DISPLAY", display_);
  const std::string questionnaire =
      home_.WriteFile("data/opgave.xml", "<opgave><omzet>987</omzet></opgave>\r\n");
  const std::string log = home_.At("data/sekuvo.log");

  const ProgramResult result =
      home_.Run({"/QuietStartup", "/UnattendedExec", "/AddressRecipient:" + kAddress,
                 "/LogFile:" + log, questionnaire});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;

  EXPECT_EQ(RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-o"}),
            kAddress);
  const std::string text = home_.ReadFile("data/sekuvo.log");
  const std::string kept = "Clipboard text kept by process ";
  const size_t at = text.find(kept);
  ASSERT_NE(at, std::string::npos) << text;
  const int keeper = std::stoi(text.substr(at + kept.size()));
  EXPECT_FALSE(Gone(keeper));

  // Something else takes the clipboard: the keeper goes.
  RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-i"}, "ander", false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Gone(keeper) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(Gone(keeper));
  EXPECT_EQ(RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-o"}), "ander");
}

}  // namespace
}  // namespace sekuvo::testing

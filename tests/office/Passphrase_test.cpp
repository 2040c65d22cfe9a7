// keygen and open ask for the passphrase at the terminal: on a pseudo-terminal of its own, the
// program prompts, never echoes what is typed, and asks twice for a new key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct TerminalRun {
  int exitCode = -1;
  std::string screen;  // everything the terminal showed
};

// Runs sekuvo-office on a new pseudo-terminal and types each answer once the terminal shows
// the text before it.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments,
                          const std::vector<std::pair<std::string, std::string>>& dialogue) {
  std::vector<std::string> argv = {std::string(SEKUVO_BUILD_DIR) + "/bin/sekuvo-office"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> cArgv;
  for (std::string& argument : argv) cArgv.push_back(argument.data());
  cArgv.push_back(nullptr);

  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(cArgv[0], cArgv.data());
    _exit(127);
  }
  TerminalRun run;
  size_t next = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd wait{terminal, POLLIN, 0};
    if (poll(&wait, 1, 100) > 0) {
      char buffer[256];
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;  // the program closed the terminal: it ended
      run.screen.append(buffer, static_cast<size_t>(got));
    }
    if (next < dialogue.size() && run.screen.find(dialogue[next].first) != std::string::npos) {
      run.screen += "[typed]";
      const std::string& answer = dialogue[next++].second;
      EXPECT_EQ(write(terminal, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

constexpr const char* kFirst = "Passphrase for the new private key: ";
constexpr const char* kSecond = "The same passphrase again: ";

TEST(TerminalPassphrase, IsAskedTwiceWithoutEchoAndOpensTheKey) {
  const ScratchDir dir;
  const TerminalRun made =
      RunOnTerminal({"keygen", dir.Path()}, {{kFirst, "Geheim-42\n"}, {kSecond, "Geheim-42\n"}});

  EXPECT_EQ(made.exitCode, 0) << made.screen;
  EXPECT_THAT(made.screen, HasSubstr(kSecond));
  EXPECT_THAT(made.screen, Not(HasSubstr("Geheim")));
  EXPECT_TRUE(std::filesystem::exists(dir.At("office-private.pem")));

  // open asks once, and only because the key file is encrypted.
  dir.MakeDirs("out");
  const TerminalRun opened = RunOnTerminal({"open", "--key", dir.At("office-private.pem"), "--out",
                                            dir.At("out"), dir.At("office-key.xml")},
                                           {{"Passphrase of the private key: ", "Geheim-42\n"}});
  EXPECT_THAT(opened.screen, Not(HasSubstr("Geheim")));
  // The key opened; the key file given as a secured file is refused as such.
  EXPECT_THAT(opened.screen, HasSubstr("refused: boundary lines: no boundary line"));
}

TEST(TerminalPassphrase, TwoDifferentAnswersMakeNoKey) {
  const ScratchDir dir;
  const TerminalRun made =
      RunOnTerminal({"keygen", dir.Path()}, {{kFirst, "een\n"}, {kSecond, "twee\n"}});

  EXPECT_EQ(made.exitCode, 2);
  EXPECT_THAT(made.screen, HasSubstr("the two passphrases differ"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace sekuvo::test

/*
 * Checks the session log: SetLogLineFileName opens a session once per process, writing a header
 * and a start line, and WriteLogLine then adds one line per event. The log state belongs to the
 * process, so the fixture resets it around each test, and forked children reset it to act as
 * separate programs. The tests read the file back as lines and compare them without their times.
 * The last ones let threads and processes write at the same time and look for torn, lost or
 * swapped lines.
 */
#include "task/SKVLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "platform/ProgramBanner.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestHome.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::ScopedCurrentDir;
using test::ScopedEnv;
using test::ScratchDir;
using test::TestHome;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The lines of a log file; every line must end in CR LF and hold no other line break.
std::vector<std::string> LogLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Walks from one CR LF to the next: "a\r\nb\r\n" gives "a" and "b", with start going from 0 to 3
  // to 6, the size, where the loop ends.
  while (start < content.size()) {
    const size_t end = content.find("\r\n", start);
    // Text behind the last CR LF means a line was not finished; it is reported and left out of the
    // result.
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated last line: " << content.substr(start);
      break;
    }
    const std::string line = content.substr(start, end - start);
    // The search splits at CR LF pairs, so what can still be found inside a line is a lone CR or a
    // lone LF.
    if (line.find_first_of("\r\n") != std::string::npos) ADD_FAILURE() << "broken line: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Runs `child` in a forked process that starts with a fresh log state, as a second program
// would; returns its exit status.
pid_t StartChildProcess(const std::function<bool()>& child) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The child inherits a copy of the parent's log state; without the reset its
    // SetLogLineFileName would be refused as a second start.
    detail::ResetSessionLog();
    bool ok = false;
    // An exception must not climb out of the child into the copied test runner; it leaves ok at
    // false and so becomes exit status 1.
    try {
      ok = child();
    } catch (...) {
    }
    // Ends the child at once, without the exit handlers and buffered output it inherited from the
    // test program. The exit status is all the parent learns, as failures noted by the test
    // framework in the child stay there.
    _exit(ok ? 0 : 1);
  }
  return pid;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  // A child ended by a signal has no exit status; -1 cannot be mistaken for one, since those run
  // from 0 to 255.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Earlier tests in this process may have opened a session, and a second start throws, so the
    // state is cleared before the test as well as after it.
    detail::ResetSessionLog();
    dir_.MakeDirs("logs");
    banner_ = GetProgramBanner();
  }
  void TearDown() override { detail::ResetSessionLog(); }

  // The header text for this program, without its date and time.
  std::string HeaderStart() const { return "Session logging by " + banner_ + " on "; }
  // What an event line holds behind its time.
  std::string Event(const std::string& level, const std::string& message) const {
    return banner_ + ": " + level + ": " + message;
  }
  // An event line with its time checked and cut off.
  static std::string WithoutTime(const std::string& line) {
    // The time takes nine characters: "12:34:56 " is checked and the text from position 9 on is
    // returned. A shorter line gives an empty string, where substr(9) would throw.
    EXPECT_THAT(line.substr(0, 9), MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2} ")) << line;
    return line.size() > 9 ? line.substr(9) : std::string();
  }
  void ExpectHeader(const std::string& line) const {
    // A failed ASSERT leaves just this helper, so the calling test goes on. It also guards the
    // substr below, which would throw on a line shorter than the header text.
    ASSERT_EQ(line.substr(0, HeaderStart().size()), HeaderStart()) << line;
    // The month may be any word without a blank, so the check does not depend on a language.
    EXPECT_THAT(line.substr(HeaderStart().size()),
                MatchesRegex("[0-9]{2} [^ ]+ [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  }
  std::vector<std::string> Lines(const std::string& path) const {
    std::string content;
    EXPECT_TRUE(os::ReadWholeFile(path, content)) << path;
    return LogLines(content);
  }

  TestHome home_;
  // Refers into home_, so it has to stay declared after it: members are initialised in the order
  // of their declaration.
  const ScratchDir& dir_ = home_.Dir();
  std::string banner_;
};

TEST_F(SessionLogTest, BannerNamesTheProgramAndItsFourVersionNumbers) {
  EXPECT_THAT(banner_, MatchesRegex(".+ V[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
  EXPECT_EQ(DefaultLogFileName(), dir_.At("state/sekuvo/Sekuvo.log"));
}

TEST_F(SessionLogTest, WithoutLogFileNothingIsWritten) {
  // An error is planted first, so that the success read afterwards proves that the call cleared
  // it, even though it returned false.
  os::SetLastError(os::kErrorAccessDenied);
  EXPECT_FALSE(WriteLogLine(TLogLevel::Info, "Finished"));
  EXPECT_EQ(os::GetLastError(), os::kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(DefaultLogFileName()));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.At("logs")));
}

TEST_F(SessionLogTest, HeaderOnceThenOneLinePerEvent) {
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "/start");
  // The name is passed by reference and comes back as the name really used; a full path that can
  // be written stays as it was.
  EXPECT_EQ(fileName, dir_.At("logs/run.log"));
  // The order has to match the names array further down, as both are paired by index.
  const TLogLevel levels[] = {TLogLevel::Info, TLogLevel::Warning, TLogLevel::Error,
                              TLogLevel::Detect, TLogLevel::Fatal};
  for (const TLogLevel level : levels) {
    os::SetLastError(os::kErrorAccessDenied);
    EXPECT_TRUE(WriteLogLine(level, "event"));
    EXPECT_EQ(os::GetLastError(), os::kErrorSuccess);
  }

  const std::vector<std::string> lines = Lines(fileName);
  // One header, one start line and five events.
  ASSERT_EQ(lines.size(), 7u);
  ExpectHeader(lines[0]);
  // The log names the current directory here and not the "/start" that was passed; that text shows
  // up only in the tests that end in the fallback file.
  EXPECT_EQ(WithoutTime(lines[1]), Event("Info", "Started on dir " + os::GetCurrentDirectory()));
  const char* names[] = {"Info", "Warning", "Error", "Detect", "Fatal"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(WithoutTime(lines[i + 2]), Event(names[i], "event"));
}

TEST_F(SessionLogTest, RelativeLogFileNameBecomesTheLongForm) {
  ScopedCurrentDir inLogs(dir_.At("logs"));
  // No directory "sub" exists in logs, so "sub/.." has to be dropped from the name without being
  // looked up on disk.
  std::string fileName = "./sub/../run.log";
  os::SetLastError(os::kErrorAccessDenied);
  SetLogLineFileName(fileName, "");
  EXPECT_EQ(os::GetLastError(), os::kErrorSuccess);
  EXPECT_EQ(fileName, dir_.At("logs/run.log"));
  EXPECT_EQ(WithoutTime(Lines(fileName).at(1)), Event("Info", "Started on dir " + dir_.At("logs")));
}

TEST_F(SessionLogTest, LineBreaksInMessagesBecomeBlanks) {
  struct Case {
    const char* message;
    const char* written;
  };
  // A CR LF pair becomes one blank, not two, and so does a lone CR or LF. Two pairs in a row give
  // two blanks: they are not merged.
  const Case cases[] = {
      {"eerste\r\ntweede", "eerste tweede"},
      {"afgesloten\r\n", "afgesloten "},
      {"\r\n\r\n", "  "},
      {"los\nLF en\rCR", "los LF en CR"},
  };
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "");
  for (const Case& c : cases) EXPECT_TRUE(WriteLogLine(TLogLevel::Warning, c.message));

  const std::vector<std::string> lines = Lines(fileName);
  // The first two lines are the header and the start line, so the written text of case i is on
  // line i + 2.
  ASSERT_EQ(lines.size(), 2 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(WithoutTime(lines[i + 2]), Event("Warning", cases[i].written));
  }
}

TEST_F(SessionLogTest, ExistingLogGetsTheNewSessionBelowItsContent) {
  dir_.WriteFile("logs/run.log", "earlier run\r\n");
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "");
  const std::vector<std::string> lines = Lines(fileName);
  // The old line, the new header and the new start line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier run");
  ExpectHeader(lines[1]);
}

TEST_F(SessionLogTest, EmptyNameLogsToTheFallbackFile) {
  std::string fileName;
  SetLogLineFileName(fileName, "/start");
  EXPECT_EQ(fileName, DefaultLogFileName());
  const std::vector<std::string> lines = Lines(fileName);
  ASSERT_EQ(lines.size(), 2u);
  ExpectHeader(lines[0]);
  // Giving no name is a normal start, so the line says "Started" and no error follows, unlike the
  // case of a name that cannot be written.
  EXPECT_EQ(WithoutTime(lines[1]), Event("Info", "Started on dir /start"));
}

TEST_F(SessionLogTest, UnwritableLogFileFallsBackWithTwoLines) {
  // The directory "missing" does not exist and must not be made for the log; the given name is
  // kept aside because fileName is overwritten with the fallback.
  const std::string given = dir_.At("missing/run.log");
  std::string fileName = given;
  SetLogLineFileName(fileName, "/start");
  EXPECT_EQ(fileName, DefaultLogFileName());
  EXPECT_FALSE(std::filesystem::exists(dir_.At("missing")));

  const std::vector<std::string> lines = Lines(DefaultLogFileName());
  ASSERT_EQ(lines.size(), 3u);
  ExpectHeader(lines[0]);
  EXPECT_EQ(WithoutTime(lines[1]), Event("Info", "Restarted on dir /start"));
  EXPECT_EQ(WithoutTime(lines[2]),
            Event("Error", "Specified logfile " + given + " is not writable"));
}

TEST_F(SessionLogTest, UnwritableFallbackLeavesTheNameAndEveryCallFails) {
  // A plain file stands where the state directory is expected. Nothing can be created below a
  // file, so the fallback fails as well as the given name.
  dir_.WriteFile("not-a-directory", "");
  ScopedEnv state("XDG_STATE_HOME", dir_.At("not-a-directory"));
  const std::string given = dir_.At("missing/run.log");
  std::string fileName = given;
  SetLogLineFileName(fileName, "");
  EXPECT_EQ(fileName, given);
  EXPECT_FALSE(WriteLogLine(TLogLevel::Info, "lost"));
}

TEST_F(SessionLogTest, SecondStartIsRefused) {
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "");
  std::string other = dir_.At("logs/other.log");
  // The refusal comes before the new file is touched, so other.log must not appear.
  EXPECT_EQ(MessageOf<ESKVLog>([&] { SetLogLineFileName(other, ""); }),
            "SKVLog.SetLogLineFileName called more than once");
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(SessionLogTest, SecondProcessWritesItsOwnHeader) {
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "/parent");
  WriteLogLine(TLogLevel::Info, "parent before");
  const pid_t child = StartChildProcess([&] {
    // A copy, because the call may replace the name it is given.
    std::string name = fileName;
    SetLogLineFileName(name, "/child");
    return WriteLogLine(TLogLevel::Info, "child");
  });
  ASSERT_EQ(WaitForChild(child), 0);
  // The parent's session is still open while the child has added lines. This line must land below
  // them, so writing has to go to the current end of the file.
  WriteLogLine(TLogLevel::Info, "parent after");

  const std::vector<std::string> lines = Lines(fileName);
  // Three lines from the parent, three from the child (header, start line, event) and the parent's
  // last one.
  ASSERT_EQ(lines.size(), 7u);
  ExpectHeader(lines[0]);
  EXPECT_EQ(WithoutTime(lines[2]), Event("Info", "parent before"));
  ExpectHeader(lines[3]);
  EXPECT_EQ(WithoutTime(lines[5]), Event("Info", "child"));
  EXPECT_EQ(WithoutTime(lines[6]), Event("Info", "parent after"));
}

// The message of line `n` of a concurrent writer.
std::string WriterMessage(const std::string& writer, int n) {
  // The long tail makes a line that was cut or mixed with another easy to detect:
  // WriterMessage("one", 3) is "one 3 " and 200 times x.
  return writer + " " + std::to_string(n) + " " + std::string(200, 'x');
}

// Counts, per writer, the event lines written with WriterMessage and checks that each writer's
// lines are complete and in order. Other lines must be headers or start lines.
std::map<std::string, int> CountWriterLines(const std::vector<std::string>& lines,
                                            const std::string& banner) {
  // For each writer, the number expected next, which starts at 0 on first use and ends as the
  // count of its lines.
  std::map<std::string, int> next;
  const std::string prefix = banner + ": Info: ";
  for (const std::string& line : lines) {
    if (line.rfind("Session logging by ", 0) == 0) continue;
    // Cuts the time off; the minimum keeps substr from throwing on a line shorter than nine
    // characters, which then fails the prefix check.
    const std::string event = line.substr(std::min<size_t>(9, line.size()));
    EXPECT_EQ(event.substr(0, prefix.size()), prefix) << line;
    const std::string message = event.substr(std::min(prefix.size(), event.size()));
    if (message.rfind("Started on dir ", 0) == 0) continue;
    const std::string writer = message.substr(0, message.find(' '));
    // Compares the whole message with the one due next. A lost, doubled or swapped line shifts the
    // numbers, so the writer's later lines may fail too.
    EXPECT_EQ(message, WriterMessage(writer, next[writer])) << line;
    ++next[writer];
  }
  return next;
}

constexpr int kLinesPerWriter = 300;

TEST_F(SessionLogTest, ThreadsWriteWholeLines) {
  std::string fileName = dir_.At("logs/run.log");
  SetLogLineFileName(fileName, "");
  std::vector<std::thread> writers;
  for (const char* writer : {"first", "second"}) {
    // The name is captured by value, as the loop variable is gone or changed while the thread
    // still runs.
    writers.emplace_back([writer] {
      for (int n = 0; n < kLinesPerWriter; ++n) {
        WriteLogLine(TLogLevel::Info, WriterMessage(writer, n));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  const std::vector<std::string> lines = Lines(fileName);
  // Both threads share one session, so there is one header however many writers there are.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Session", 0) == 0; }),
            1);
  // The map is sorted by writer name, so the order is fixed whichever thread finished first.
  EXPECT_THAT(CountWriterLines(lines, banner_), ElementsAre(std::pair("first", kLinesPerWriter),
                                                            std::pair("second", kLinesPerWriter)));
}

TEST_F(SessionLogTest, ProcessesSharingALogNeverSplitLines) {
  const std::string fileName = dir_.At("logs/shared.log");
  std::vector<pid_t> children;
  for (const char* writer : {"one", "two"}) {
    children.push_back(StartChildProcess([&fileName, writer] {
      std::string name = fileName;
      SetLogLineFileName(name, "");
      bool ok = true;
      for (int n = 0; n < kLinesPerWriter; ++n) {
        // The call stands before "&& ok", so the remaining lines are still written after one has
        // failed.
        ok = WriteLogLine(TLogLevel::Info, WriterMessage(writer, n)) && ok;
      }
      return ok;
    }));
  }
  // Waiting starts after both children are running; waiting inside the loop above would run them
  // one after the other.
  for (const pid_t child : children) EXPECT_EQ(WaitForChild(child), 0);

  const std::vector<std::string> lines = Lines(fileName);
  // Each process writes its own header and start line besides its 300 events: 2 * 302 = 604.
  EXPECT_EQ(lines.size(), 2 * (kLinesPerWriter + 2));
  EXPECT_THAT(CountWriterLines(lines, banner_),
              ElementsAre(std::pair("one", kLinesPerWriter), std::pair("two", kLinesPerWriter)));
}

}  // namespace
}  // namespace sekuvo

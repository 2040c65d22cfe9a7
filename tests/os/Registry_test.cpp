/*
 * Exercises a registry kept in text files, one per hive, in the REGEDIT4 format. The environment
 * decides where the hives are, and the fixture's TestHome gives access to both files, so tests can
 * compare their text with what the calls report. Reads treat a missing hive as empty; writes go to
 * the user hive, while the machine hive refuses them. Competing and interrupted writers are
 * separate processes, forked from the test, which inherit its environment and so work on the same
 * file.
 */
#include "os/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "tests/support/RegistryTesting.h"

namespace sekuvo::os {
namespace {

using Names = std::vector<std::string>;
using test::ScopedEnv;
using test::TestHome;

constexpr RegistryHive kUser = RegistryHive::kCurrentUser;
constexpr RegistryHive kMachine = RegistryHive::kLocalMachine;
constexpr const char* kKey = "Software\\Zebhuis\\Sekuvo\\1.0";

// String data includes its terminating zero, so Sz("1") holds two bytes. Comparisons with values
// read back depend on it.
RegistryValue Sz(const std::string& text) { return {kRegSz, text + '\0'}; }

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int RunInChild(Body body) {
  // The child leaves through _exit, so it does not run the exit handlers or flush the output
  // buffers it copied from the test process. The status is the raw one from waitpid: decode it
  // with WIFEXITED or WIFSIGNALED before use.
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

class RegistryTest : public ::testing::Test {
 protected:
  TestHome hives_;
};

TEST(RegistryHivePathTest, FollowsTheEnvironment) {
  test::ScratchDir dir;
  ScopedEnv home("HOME", dir.At("home"));
  {
    // Empty variables count as unset here, so the user path falls back to .config below HOME and
    // the machine path to /etc.
    ScopedEnv config("XDG_CONFIG_HOME", "");
    ScopedEnv user("SEKUVO_USER_HIVE", "");
    ScopedEnv machine("SEKUVO_MACHINE_HIVE", "");
    EXPECT_EQ(RegistryHivePath(kUser), dir.At("home/.config/sekuvo/user.reg"));
    EXPECT_EQ(RegistryHivePath(kMachine), "/etc/sekuvo/machine.reg");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", dir.At("config"));
    ScopedEnv user("SEKUVO_USER_HIVE", "");
    EXPECT_EQ(RegistryHivePath(kUser), dir.At("config/sekuvo/user.reg"));
  }
  ScopedEnv user("SEKUVO_USER_HIVE", dir.At("mine.reg"));
  ScopedEnv machine("SEKUVO_MACHINE_HIVE", dir.At("theirs.reg"));
  EXPECT_EQ(RegistryHivePath(kUser), dir.At("mine.reg"));
  EXPECT_EQ(RegistryHivePath(kMachine), dir.At("theirs.reg"));
}

TEST_F(RegistryTest, MissingHiveIsEmpty) {
  Names names{"stale"};
  RegistryValue value;
  for (RegistryHive hive : {kUser, kMachine}) {
    // The root key, written as an empty path, exists even without a file; a named key does not.
    EXPECT_EQ(RegistryOpenKey(hive, "", RegistryAccess::kRead), kErrorSuccess);
    EXPECT_EQ(RegistryEnumKeys(hive, "", names), kErrorSuccess);
    EXPECT_EQ(names, Names{});
    EXPECT_EQ(RegistryOpenKey(hive, kKey, RegistryAccess::kRead), kErrorFileNotFound);
    EXPECT_EQ(RegistryEnumValues(hive, kKey, names), kErrorFileNotFound);
    EXPECT_EQ(RegistryQueryValue(hive, kKey, "A", value), kErrorFileNotFound);
  }
}

TEST_F(RegistryTest, FirstWriteCreatesAPrivateHiveInItsOwnDirectory) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  ASSERT_EQ(RegistrySetValue(kUser, kKey, "LastExePath", Sz("/opt/sekuvo")), kErrorSuccess);
  struct stat info {};
  ASSERT_EQ(stat(hives_.Dir().At("user").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(hives_.UserHivePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(hives_.UserHiveText(),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0]\r\n"
            "\"LastExePath\"=\"/opt/sekuvo\"\r\n\r\n");
}

TEST_F(RegistryTest, WholeHiveDirectoryPathIsCreated) {
  ScopedEnv user("SEKUVO_USER_HIVE", hives_.Dir().At("a/b/c/user.reg"));
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  EXPECT_EQ(RegistryOpenKey(kUser, kKey, RegistryAccess::kReadWrite), kErrorSuccess);
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
  // Four kinds of data, plus the unnamed default value. Data with zero bytes passes an explicit
  // length, since a literal would otherwise end at the first zero: %HOME%\x is 8 characters and
  // its terminator makes 9.
  const std::vector<std::pair<std::string, RegistryValue>> values = {
      {"Text", Sz("Zebdal \"ontvangst\" C:\\x")},
      {"Expand", {kRegExpandSz, std::string("%HOME%\\x\0", 9)}},
      {"Number", MakeDwordValue(0xFFFFFFFEu)},
      {"Blob", {kRegBinary, std::string("\0\x01\xfe\xff", 4)}},
      {"", Sz("default")},
  };
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  for (const auto& [name, value] : values) {
    ASSERT_EQ(RegistrySetValue(kUser, kKey, name, value), kErrorSuccess) << name;
  }
  Names names;
  ASSERT_EQ(RegistryEnumValues(kUser, kKey, names), kErrorSuccess);
  EXPECT_EQ(names, (Names{"Text", "Expand", "Number", "Blob", ""}));
  for (const auto& [name, value] : values) {
    RegistryValue read;
    // Key paths ignore case, so this spelling reaches the key created as kKey.
    ASSERT_EQ(RegistryQueryValue(kUser, "SOFTWARE\\zebhuis\\SEKUVO\\1.0", name, read),
              kErrorSuccess);
    EXPECT_EQ(read, value) << name;
  }
  // Value names ignore case as well. The second delete finds nothing, and the remaining values
  // keep their order.
  EXPECT_EQ(RegistryDeleteValue(kUser, kKey, "number"), kErrorSuccess);
  EXPECT_EQ(RegistryDeleteValue(kUser, kKey, "number"), kErrorFileNotFound);
  ASSERT_EQ(RegistryEnumValues(kUser, kKey, names), kErrorSuccess);
  EXPECT_EQ(names, (Names{"Text", "Expand", "Blob", ""}));
}

TEST_F(RegistryTest, ChangesByOthersAreSeenAtOnce) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  RegistryValue value;
  EXPECT_EQ(RegistryQueryValue(kUser, kKey, "A", value), kErrorFileNotFound);
  // Appends a second section for a key that already has one, with bare line feeds. The failed
  // query just before must not have left a cached answer behind.
  hives_.WriteUserHive(hives_.UserHiveText() + "[HKEY_CURRENT_USER\\" + kKey + "]\n\"A\"=\"1\"\n");
  ASSERT_EQ(RegistryQueryValue(kUser, kKey, "A", value), kErrorSuccess);
  EXPECT_EQ(value, Sz("1"));
}

TEST_F(RegistryTest, WritesKeepTheRestOfTheFile) {
  // Holds things a rewrite could easily lose: a comment, a foreign key, a line that is no value
  // and bare line feeds. The expected text differs in the eight digits alone.
  const std::string edited =
      "REGEDIT4\n\n; a note\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Kept\"=\"yes\"\n"
      "not a value line\n\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0]\n"
      "\"Old\"=dword:00000002\n\n";
  hives_.WriteUserHive(edited);
  ASSERT_EQ(RegistrySetValue(kUser, kKey, "Old", MakeDwordValue(3)), kErrorSuccess);
  std::string expected = edited;
  expected.replace(expected.find("00000002"), 8, "00000003");
  EXPECT_EQ(hives_.UserHiveText(), expected);
}

TEST_F(RegistryTest, ChangeThatAltersNothingTakesNoLockAndWritesNothing) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  ASSERT_EQ(RegistrySetValue(kUser, kKey, "LastExePath", Sz("/opt/sekuvo")), kErrorSuccess);
  const std::string hive = hives_.UserHivePath();
  struct stat before {};
  ASSERT_EQ(stat(hive.c_str(), &before), 0);
  // Another process holds the hive's lock; these changes neither wait for it nor replace the file.
  const int lock = open((hive + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  // The lock file is opened without O_CREAT, so it has to be there already: the writes above leave
  // it behind.
  ASSERT_GE(lock, 0);
  // An flock lock belongs to the open file description, so this one also blocks another open of
  // the file within the same process.
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  EXPECT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  // A parent of kKey counts as existing although no section was written for it, so creating it
  // changes nothing.
  EXPECT_EQ(RegistryCreateKey(kUser, "software\\ZEBHUIS"), kErrorSuccess);
  EXPECT_EQ(RegistrySetValue(kUser, kKey, "lastexepath", Sz("/opt/sekuvo")), kErrorSuccess);
  close(lock);
  EXPECT_FALSE(RegistryLockTimedOut());
  struct stat after {};
  ASSERT_EQ(stat(hive.c_str(), &after), 0);
  // A replaced file would have a new inode; a write in place would move the modification time.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(RegistryTest, MachineHiveIsReadOnly) {
  const std::string machine =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n@=\"Zeta Mail\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Zeta Mail]\r\n"
      "\"DLLPath\"=hex(2):25,53,59,53,25,00\r\n\r\n";
  hives_.WriteMachineHive(machine);
  const std::string mail = "Software\\Clients\\mail";
  EXPECT_EQ(RegistryOpenKey(kMachine, mail, RegistryAccess::kRead), kErrorSuccess);
  Names names;
  ASSERT_EQ(RegistryEnumKeys(kMachine, mail, names), kErrorSuccess);
  EXPECT_EQ(names, Names{"Zeta Mail"});
  RegistryValue value;
  ASSERT_EQ(RegistryQueryValue(kMachine, mail, "", value), kErrorSuccess);
  EXPECT_EQ(value, Sz("Zeta Mail"));

  EXPECT_EQ(RegistryOpenKey(kMachine, mail, RegistryAccess::kReadWrite), kErrorAccessDenied);
  EXPECT_EQ(RegistryCreateKey(kMachine, mail), kErrorAccessDenied);
  EXPECT_EQ(RegistryCreateKey(kMachine, "Software\\New"), kErrorAccessDenied);
  EXPECT_EQ(RegistrySetValue(kMachine, mail, "", Sz("Other")), kErrorAccessDenied);
  EXPECT_EQ(RegistryDeleteValue(kMachine, mail, ""), kErrorAccessDenied);
  EXPECT_EQ(hives_.MachineHiveText(), machine);
  // Refusal comes before any locking, so no lock file appears beside the machine hive.
  EXPECT_FALSE(std::filesystem::exists(hives_.MachineHivePath() + ".lock"));
}

TEST_F(RegistryTest, RefusedWritesLeaveTheFileAsItWas) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  const std::string before = hives_.UserHiveText();
  // Setting a value does not create its key; RegistryCreateKey has to come first.
  EXPECT_EQ(RegistrySetValue(kUser, "Software\\Missing", "A", Sz("a")), kErrorFileNotFound);
  // The hive is line-based, so a name with a line break would spill into a second line. In the key
  // path below, that line would read as a heading of its own.
  EXPECT_EQ(RegistrySetValue(kUser, kKey, "Two\nLines", Sz("a")), kErrorInvalidName);
  EXPECT_EQ(RegistryCreateKey(kUser, "Software\r\n[HKEY_CURRENT_USER\\X]"), kErrorInvalidName);
  EXPECT_EQ(hives_.UserHiveText(), before);
}

TEST_F(RegistryTest, HiveThatCannotBeReadIsNeverOverwritten) {
  // A directory where the hive should be: it reads as empty, and writing fails.
  hives_.Dir().MakeDirs("user/user.reg/inside");
  EXPECT_EQ(RegistryOpenKey(kUser, "", RegistryAccess::kRead), kErrorSuccess);
  EXPECT_NE(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  EXPECT_TRUE(std::filesystem::is_directory(hives_.Dir().At("user/user.reg/inside")));
}

TEST_F(RegistryTest, HiveInAPlaceThatCannotBeCreatedFailsTheWrite) {
  // A regular file stands where a parent directory is needed, so the directories cannot be made.
  // Reading still treats the hive as empty.
  hives_.Dir().WriteFile("plain-file", "x");
  ScopedEnv user("SEKUVO_USER_HIVE", hives_.Dir().At("plain-file/sekuvo/user.reg"));
  EXPECT_NE(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  EXPECT_EQ(RegistryOpenKey(kUser, kKey, RegistryAccess::kRead), kErrorFileNotFound);
}

TEST_F(RegistryTest, ConcurrentWritersKeepEachOthersValues) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    // The writers share one file, so reading the old text and storing the new one must happen
    // under one lock. Otherwise two writers could start from the same text and the later one would
    // drop the earlier one's value.
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "W" + std::to_string(writer) + "_" + std::to_string(i);
        // A child reports by exit code, since GoogleTest failures recorded there would never reach
        // the parent.
        if (RegistrySetValue(kUser, kKey, name, Sz(name)) != kErrorSuccess) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Names names;
  ASSERT_EQ(RegistryEnumValues(kUser, kKey, names), kErrorSuccess);
  // 4 writers with 25 values each make 100; a lower count means an update was lost.
  EXPECT_EQ(names.size(), size_t{kWriters * kValuesEach});
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "W" + std::to_string(writer) + "_" + std::to_string(i);
      RegistryValue value;
      ASSERT_EQ(RegistryQueryValue(kUser, kKey, name, value), kErrorSuccess) << name;
      EXPECT_EQ(value, Sz(name));
    }
  }
}

// A writer whose new file cannot grow past a few bytes: killed by SIGXFSZ in the middle of
// writing it, or, with the signal ignored, failing the write.
struct CrashCase {
  const char* what;
  bool ignoreSignal;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.what; }

// RegistryTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RegistryCrashTest : public RegistryTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(RegistryCrashTest, InterruptedWriteLeavesTheOldHiveWhole) {
  ASSERT_EQ(RegistryCreateKey(kUser, kKey), kErrorSuccess);
  ASSERT_EQ(RegistrySetValue(kUser, kKey, "Kept", Sz("old value")), kErrorSuccess);
  const std::string before = hives_.UserHiveText();

  // The limit and the signal setting are process-wide, and a lowered hard limit cannot be raised
  // again without privilege, so both stay in the child.
  const int status = RunInChild([&] {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG; by default the signal ends
    // the process.
    if (GetParam().ignoreSignal) signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32, 32};
    setrlimit(RLIMIT_FSIZE, &limit);
    const uint32_t code = RegistrySetValue(kUser, kKey, "Big", Sz(std::string(4096, 'x')));
    return code == kErrorSuccess ? 0 : 1;
  });
  if (GetParam().ignoreSignal) {
    // 1 is what the lambda returns when RegistrySetValue reports an error, so the writer survived
    // and noticed the failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  }

  // Writing over the hive itself would leave it cut short at the 32-byte limit; the old text must
  // stay in place until the new one is complete.
  EXPECT_EQ(hives_.UserHiveText(), before);
  // The dead writer's lock went with it: the next write goes through.
  EXPECT_EQ(RegistrySetValue(kUser, kKey, "After", Sz("1")), kErrorSuccess);
  RegistryValue value;
  EXPECT_EQ(RegistryQueryValue(kUser, kKey, "Kept", value), kErrorSuccess);
  EXPECT_EQ(value, Sz("old value"));
}

INSTANTIATE_TEST_SUITE_P(Writers, RegistryCrashTest,
                         ::testing::Values(CrashCase{"Killed", false},
                                           CrashCase{"WriteFails", true}),
                         [](const ::testing::TestParamInfo<CrashCase>& row) {
                           // Becomes the suffix of the test's name, so what must be unique and
                           // free of blanks.
                           return std::string(row.param.what);
                         });

}  // namespace
}  // namespace sekuvo::os

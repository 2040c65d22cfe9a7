/*
 * Checks where the program looks for its own file, its state and system directories, its start
 * folder and the files it searches for by name. The fixture points HOME, XDG_STATE_HOME and
 * SEKUVO_SYSTEM_DIR into a scratch directory, so the expected paths are known in advance. Tests
 * that change the current directory, which the whole process shares, set it back as their last
 * step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

TEST(ProgramFileNameTest, IsTheRealPathOfTheExecutable) {
  const std::string program = ProgramFileName();
  EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(ProgramDirectory(), ExtractFilePath(program));
  // The closing slash matters to callers that append a relative path directly, as the system
  // directory test does.
  EXPECT_EQ(ProgramDirectory().back(), '/');
}

class PlacesTest : public ::testing::Test {
 protected:
  std::string MakeDir(const std::string& name) {
    std::string dir = scratch_.At(name);
    std::filesystem::create_directories(dir);
    return dir;
  }

  // Must stay the first member: members are initialized in declaration order, and the three
  // variables below call scratch_.At().
  test::ScratchDir scratch_;
  test::ScopedEnv home_{"HOME", scratch_.At("home")};
  test::ScopedEnv state_{"XDG_STATE_HOME", scratch_.At("state")};
  test::ScopedEnv system_{"SEKUVO_SYSTEM_DIR", scratch_.At("system")};
};

// The site-wide parameter INI file and key file: in /etc/sekuvo/ for a program installed under
// /usr, where no configuration sits beside the programs; beside the program elsewhere.
TEST(ProgramSiteFileTest, InstalledUnderUsrInEtcElseBesideTheProgram) {
  EXPECT_EQ(ProgramSiteFile("/usr/bin/sekuvo", ".ini"), "/etc/sekuvo/sekuvo.ini");
  EXPECT_EQ(ProgramSiteFile("/usr/local/bin/sekuvo", ".key"), "/etc/sekuvo/sekuvo.key");
  EXPECT_EQ(ProgramSiteFile("/home/u/build/bin/sekuvo", ".key"), "/home/u/build/bin/sekuvo.key");
  // Only a path that begins with /usr/ counts as installed; a usr further down does not.
  EXPECT_EQ(ProgramSiteFile("/opt/usr/bin/sekuvo", ".ini"), "/opt/usr/bin/sekuvo.ini");
}

TEST_F(PlacesTest, WindowsDirectoryFollowsTheStateHomeAndIsCreated) {
  EXPECT_EQ(WindowsDirectory(), scratch_.At("state/sekuvo"));
  // The fixture only names this directory and does not make it, so the call above must have
  // created it.
  EXPECT_TRUE(DirectoryExists(scratch_.At("state/sekuvo")));
}

TEST_F(PlacesTest, WindowsDirectoryFallsBackToHome) {
  // A relative state home does not count.
  for (const bool unset : {true, false}) {
    // The first pass removes the variable, the second sets it to a relative path; both must lead
    // to the same fallback.
    test::ScopedEnv state("XDG_STATE_HOME", "relative/state", unset);
    EXPECT_EQ(WindowsDirectory(), scratch_.At("home/.local/state/sekuvo"));
  }
  struct stat info {};
  ASSERT_EQ(stat(scratch_.At("home/.local/state/sekuvo").c_str(), &info), 0);
  // The mask drops the file type bits; what remains must give access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PlacesTest, SystemDirectoryFromTheEnvironmentOrBesideTheProgram) {
  EXPECT_EQ(SystemDirectory(), scratch_.At("system"));
  test::ScopedEnv unset("SEKUVO_SYSTEM_DIR", "", true);
  // For a program in /x/bin/ this is /x/lib/sekuvo.
  EXPECT_EQ(SystemDirectory(), FullPathName(ProgramDirectory() + "../lib/sekuvo"));
}

// The program's own folder is where the program was started, whatever the program file; a
// current directory that has been removed leaves the home directory.
TEST_F(PlacesTest, ProgramOwnFolderIsTheStartDirectory) {
  const std::string saved = GetCurrentDirectory();
  const std::string started = MakeDir("started");
  ASSERT_TRUE(SetCurrentDirectory(started));
  EXPECT_EQ(ProgramOwnFolder("/usr/bin/sekuvo"), started);
  EXPECT_EQ(ProgramOwnFolder(ProgramFileName()), started);
  // Linux lets a process remove its own current directory, after which that directory has no path
  // any more.
  ASSERT_TRUE(std::filesystem::remove(started));
  EXPECT_EQ(ProgramOwnFolder("/usr/bin/sekuvo"), scratch_.At("home"));
  // Otherwise later tests in this process would start in a directory that is gone.
  ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST_F(PlacesTest, SetCurrentDirectoryReportsAMissingDirectory) {
  EXPECT_FALSE(SetCurrentDirectory(scratch_.At("missing")));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(PlacesTest, SearchPathTakesTheFirstPlaceInOrder) {
  const std::string saved = GetCurrentDirectory();
  const std::string current = MakeDir("current");
  ASSERT_TRUE(SetCurrentDirectory(current));
  test::ScopedEnv path("PATH", scratch_.At("path1") + ":" + scratch_.At("path2"));
  // The array lists the places in the expected search order: system directory, state directory,
  // current directory, then the PATH entries from left to right.
  const std::string places[] = {MakeDir("system"), MakeDir("state/sekuvo"), current,
                                MakeDir("path1"), MakeDir("path2")};
  for (const std::string& dir : places) test::WriteFileContents(dir + "/probe.lib", dir);
  // A directory of that name is not a file and is passed over.
  MakeDir("system/sub/probe.lib");

  // Each round deletes the file it found, so the next round must find the one in the following
  // place: first system/probe.lib, then state/sekuvo/probe.lib, and so on until none is left.
  for (const std::string& expected : places) {
    std::string found;
    ASSERT_TRUE(SearchPath("probe.lib", found)) << expected;
    EXPECT_EQ(found, expected + "/probe.lib");
    ASSERT_TRUE(DeleteFile(found));
  }
  std::string found = "unchanged";
  EXPECT_FALSE(SearchPath("probe.lib", found));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // A failed search leaves the caller's string as it was.
  EXPECT_EQ(found, "unchanged");
  // This name exists below the system directory, but only as the directory made above.
  EXPECT_FALSE(SearchPath("sub/probe.lib", found));
  ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST_F(PlacesTest, SearchPathLooksInTheProgramDirectoryFirst) {
  const std::string programName = ExtractFileName(ProgramFileName());
  // The system directory comes first among the places in the test above, so a decoy there shows
  // that the program's own directory is searched even earlier.
  test::WriteFileContents(MakeDir("system") + "/" + programName, "decoy");
  std::string found;
  ASSERT_TRUE(SearchPath(programName, found));
  EXPECT_EQ(found, ProgramFileName());
}

TEST_F(PlacesTest, SearchPathChecksAnAbsoluteNameAsItIs) {
  const std::string file = scratch_.WriteFile("absolute.lib", "");
  std::string found;
  ASSERT_TRUE(SearchPath(file, found));
  EXPECT_EQ(found, file);
  // A missing absolute path fails with the same error code as a name found in no place.
  EXPECT_FALSE(SearchPath(scratch_.At("missing.lib"), found));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace sekuvo::os

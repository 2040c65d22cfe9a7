#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/os/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

TEST(ProgramFileNameTest, IsTheRealPathOfTheExecutable) {
  const std::string program = ProgramFileName();
  EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(ProgramDirectory(), ExtractFilePath(program));
  EXPECT_EQ(ProgramDirectory().back(), '/');
}

class PlacesTest : public ::testing::Test {
 protected:
  std::string MakeDir(const std::string& name) {
    std::string dir = scratch_.Join(name);
    std::filesystem::create_directories(dir);
    return dir;
  }

  test::ScratchDir scratch_;
  test::ScopedEnvironment home_{"HOME", scratch_.Join("home")};
  test::ScopedEnvironment state_{"XDG_STATE_HOME", scratch_.Join("state")};
  test::ScopedEnvironment system_{"SEKUVO_SYSTEM_DIR", scratch_.Join("system")};
};

TEST_F(PlacesTest, WindowsDirectoryFollowsTheStateHomeAndIsCreated) {
  EXPECT_EQ(WindowsDirectory(), scratch_.Join("state/sekuvo"));
  EXPECT_TRUE(DirectoryExists(scratch_.Join("state/sekuvo")));
}

TEST_F(PlacesTest, WindowsDirectoryFallsBackToHome) {
  // A relative state home does not count.
  for (const bool unset : {true, false}) {
    test::ScopedEnvironment state("XDG_STATE_HOME", "relative/state", unset);
    EXPECT_EQ(WindowsDirectory(), scratch_.Join("home/.local/state/sekuvo"));
  }
  struct stat info {};
  ASSERT_EQ(stat(scratch_.Join("home/.local/state/sekuvo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PlacesTest, SystemDirectoryFromTheEnvironmentOrBesideTheProgram) {
  EXPECT_EQ(SystemDirectory(), scratch_.Join("system"));
  test::ScopedEnvironment unset("SEKUVO_SYSTEM_DIR", "", true);
  EXPECT_EQ(SystemDirectory(), FullPathName(ProgramDirectory() + "../lib/sekuvo"));
}

TEST_F(PlacesTest, SetCurrentDirectoryReportsAMissingDirectory) {
  EXPECT_FALSE(SetCurrentDirectory(scratch_.Join("missing")));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(PlacesTest, SearchPathTakesTheFirstPlaceInOrder) {
  const std::string saved = GetCurrentDirectory();
  const std::string current = MakeDir("current");
  ASSERT_TRUE(SetCurrentDirectory(current));
  test::ScopedEnvironment path("PATH", scratch_.Join("path1") + ":" + scratch_.Join("path2"));
  const std::string places[] = {MakeDir("system"), MakeDir("state/sekuvo"), current,
                                MakeDir("path1"), MakeDir("path2")};
  for (const std::string& dir : places) test::ScratchDir::WriteIn(dir, "probe.lib", dir);
  // A directory of that name is not a file and is passed over.
  MakeDir("system/sub/probe.lib");

  for (const std::string& expected : places) {
    std::string found;
    ASSERT_TRUE(SearchPath("probe.lib", found)) << expected;
    EXPECT_EQ(found, expected + "/probe.lib");
    ASSERT_TRUE(DeleteFile(found));
  }
  std::string found = "unchanged";
  EXPECT_FALSE(SearchPath("probe.lib", found));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(found, "unchanged");
  EXPECT_FALSE(SearchPath("sub/probe.lib", found));
  ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST_F(PlacesTest, SearchPathLooksInTheProgramDirectoryFirst) {
  const std::string programName = ExtractFileName(ProgramFileName());
  test::ScratchDir::WriteIn(MakeDir("system"), programName, "decoy");
  std::string found;
  ASSERT_TRUE(SearchPath(programName, found));
  EXPECT_EQ(found, ProgramFileName());
}

TEST_F(PlacesTest, SearchPathChecksAnAbsoluteNameAsItIs) {
  const std::string file = scratch_.WriteFile("absolute.lib", "");
  std::string found;
  ASSERT_TRUE(SearchPath(file, found));
  EXPECT_EQ(found, file);
  EXPECT_FALSE(SearchPath(scratch_.Join("missing.lib"), found));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace sekuvo::os

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

// Each test gets a TMPDIR of its own, so the real temporary directory is never touched.
class TempPathTest : public ::testing::Test {
 protected:
  std::string PrivateDir() const { return scratch_.At("sekuvo-" + std::to_string(geteuid())); }

  test::ScratchDir scratch_;
  test::ScopedEnv tmpdir_{"TMPDIR", scratch_.Path()};
};

TEST_F(TempPathTest, CreatesAPrivateDirectory) {
  std::string dir;
  ASSERT_TRUE(GetTempPath(dir));
  EXPECT_EQ(dir, PrivateDir() + "/");
  struct stat info {};
  ASSERT_EQ(lstat(PrivateDir().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second call accepts the directory it made.
  std::string again;
  ASSERT_TRUE(GetTempPath(again));
  EXPECT_EQ(again, dir);
}

TEST_F(TempPathTest, RefusesASymbolicLink) {
  const std::string elsewhere = scratch_.At("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), PrivateDir().c_str()), 0);
  std::string dir;
  EXPECT_FALSE(GetTempPath(dir));
  EXPECT_EQ(GetLastError(), kErrorIsSymbolicLink);
}

TEST_F(TempPathTest, RefusesADirectoryOpenToOthers) {
  ASSERT_EQ(mkdir(PrivateDir().c_str(), 0700), 0);
  ASSERT_EQ(chmod(PrivateDir().c_str(), 0755), 0);
  std::string dir;
  EXPECT_FALSE(GetTempPath(dir));
  EXPECT_EQ(GetLastError(), kErrorOpenToOthers);
}

TEST_F(TempPathTest, RefusesAFile) {
  scratch_.WriteFile("sekuvo-" + std::to_string(geteuid()), "not a directory");
  std::string dir;
  EXPECT_FALSE(GetTempPath(dir));
  EXPECT_EQ(GetLastError(), kErrorDirectory);
}

// The first use of the private directory removes the temporary files no process holds any
// more, and leaves what is held, what is not named like a temporary file and every folder.
TEST_F(TempPathTest, RemovesTheUnlockedLeftoversOfEndedRuns) {
  ASSERT_EQ(mkdir(PrivateDir().c_str(), 0700), 0);
  const std::string dir = PrivateDir() + "/";
  for (const char* name : {"SKV0123ABCD.tmp", "SKX89ABCDEF.tmp", "held0000.tmp"}) {
    test::WriteFileContents(dir + name, "left over");
  }
  test::WriteFileContents(dir + "SKV00000000.tmp", "held by a running process");
  test::WriteFileContents(dir + "Sekuvo.dbg", "not a temporary file");
  ASSERT_EQ(mkdir((dir + "mail-1").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "SKA00000001.tmp").c_str(), 0700), 0);
  const int holder = open((dir + "SKV00000000.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);

  std::string found;
  ASSERT_TRUE(GetTempPath(found));
  close(holder);

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PrivateDir())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"SKV00000000.tmp", "Sekuvo.dbg", "mail-1",
                                          "SKA00000001.tmp", "held0000.tmp"}));
}

// A file built beside its target is hidden and held, and becomes the target by a rename. The
// first one in a directory removes what killed runs left there under the same pattern, and
// nothing else: not a held file, not the atomic writes' siblings, not other names or folders.
TEST(FileBesideTest, RemovesOnlyUnheldFilesOfItsOwnPattern) {
  test::ScratchDir scratch;
  const std::string dir = scratch.Path() + "/";
  for (const char* name : {".sekuvo-0123ABCD.tmp", ".sekuvo-89abcdef.tmp", ".sekuvo0123ABCD.tmp",
                           ".sekuvo-0123ABCD.tmp.bak", "sekuvo-0123ABCD.tmp", ".sekuvo-0123.tmp",
                           ".sekuvo-00000000.tmp"}) {
    test::WriteFileContents(dir + name, "left over");
  }
  ASSERT_EQ(mkdir((dir + ".sekuvo-00000001.tmp").c_str(), 0700), 0);
  test::WriteFileContents(dir + "secured.txt", "older");
  const int holder = open((dir + ".sekuvo-00000000.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);

  std::string path;
  ASSERT_TRUE(CreateFileBeside(dir + "secured.txt", path));
  close(holder);

  EXPECT_EQ(ExtractFilePath(path), dir);
  EXPECT_EQ(ExtractFileName(path).rfind(".sekuvo-", 0), 0u) << path;
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "held while it is built";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{".sekuvo0123ABCD.tmp", ".sekuvo-0123ABCD.tmp.bak",
                                          "sekuvo-0123ABCD.tmp", ".sekuvo-0123.tmp",
                                          ".sekuvo-00000000.tmp", ".sekuvo-00000001.tmp",
                                          "secured.txt", ExtractFileName(path)}));

  test::WriteFileContents(path, "new");
  ASSERT_TRUE(PutFileInPlace(path, dir + "secured.txt"));
  EXPECT_EQ(test::ReadFileContents(dir + "secured.txt"), "new");
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "released once in place";
  close(other);
}

// Put in place as a new name only: an existing file is never replaced, and the complete file
// stays, held, to be put under another name.
TEST(FileBesideTest, IsPutInPlaceAsANewNameWithoutReplacingOne) {
  test::ScratchDir scratch;
  const std::string dir = scratch.Path() + "/";
  test::WriteFileContents(dir + "opgave.xml", "kept");
  std::string path;
  ASSERT_TRUE(CreateFileBeside(dir + "opgave.xml", path));
  test::WriteFileContents(path, "new");

  EXPECT_FALSE(PutNewFileInPlace(path, dir + "opgave.xml"));
  EXPECT_TRUE(GetLastError() == kErrorFileExists || GetLastError() == kErrorAlreadyExists);
  EXPECT_EQ(test::ReadFileContents(dir + "opgave.xml"), "kept");
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "still held";

  ASSERT_TRUE(PutNewFileInPlace(path, dir + "opgave-2.xml"));
  EXPECT_EQ(test::ReadFileContents(dir + "opgave-2.xml"), "new");
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "released once in place";
  close(other);
}

// An atomic write names its complete file with the same pattern just before the rename: what a
// run killed in between left is removed by the first atomic write into that directory, a held
// one stays, and the write itself leaves nothing beside its target.
TEST(FileBesideTest, AnAtomicWriteRemovesWhatAKilledOneLeftAndLeavesNothing) {
  test::ScratchDir scratch;
  const std::string dir = scratch.Path() + "/";
  test::WriteFileContents(dir + ".sekuvo-0123ABCD.tmp", "whole, left by a killed run");
  test::WriteFileContents(dir + ".sekuvo-00000000.tmp", "held by a running one");
  const int holder = open((dir + ".sekuvo-00000000.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);

  ASSERT_TRUE(WriteFileAtomically(dir + "status.ini", "[Status]\r\n"));
  close(holder);

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{".sekuvo-00000000.tmp", "status.ini"}));
  EXPECT_EQ(test::ReadFileContents(dir + "status.ini"), "[Status]\r\n");
}

// Through a symbolic link the file is built in the directory of the link's target, and
// replaces the target; a directory that takes no new file is refused with the system's reason.
TEST(FileBesideTest, FollowsALinkAndRefusesWhatCannotBeReplaced) {
  test::ScratchDir scratch;
  ASSERT_EQ(mkdir(scratch.At("real").c_str(), 0700), 0);
  test::WriteFileContents(scratch.At("real/secured.txt"), "older");
  ASSERT_EQ(symlink(scratch.At("real/secured.txt").c_str(), scratch.At("link.txt").c_str()), 0);
  std::string path;
  ASSERT_TRUE(CreateFileBeside(scratch.At("link.txt"), path));
  EXPECT_EQ(ExtractFilePath(path), scratch.At("real/"));
  ASSERT_TRUE(PutFileInPlace(path, scratch.At("link.txt")));
  EXPECT_EQ(test::ReadFileContents(scratch.At("link.txt")), "");
  struct stat info {};
  ASSERT_EQ(lstat(scratch.At("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));

  ASSERT_EQ(mkdir(scratch.At("folder.txt").c_str(), 0700), 0);
  EXPECT_FALSE(CreateFileBeside(scratch.At("folder.txt"), path));
  EXPECT_EQ(GetLastError(), kErrorIsDirectory);
  EXPECT_FALSE(CreateFileBeside(scratch.At("missing/secured.txt"), path));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

// A temporary file this process made stays locked until it is deleted, so that another run
// never takes it for a leftover.
TEST(GetTempFileNameTest, KeepsItsFilesLockedUntilTheyAreDeleted) {
  test::ScratchDir scratch;
  std::string path;
  ASSERT_TRUE(GetTempFileName(scratch.Path(), "SKV", path));
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(DeleteFile(path));
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST(GetTempFileNameTest, CreatesUniqueEmptyPrivateFiles) {
  test::ScratchDir scratch;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string path;
    ASSERT_TRUE(GetTempFileName(scratch.Path(), "SKVdata", path));
    EXPECT_TRUE(names.insert(path).second) << path;
    const std::string name = ExtractFileName(path);
    EXPECT_EQ(name.substr(0, 3), "SKV");
    EXPECT_EQ(ExtractFileExt(name), ".tmp");
    EXPECT_EQ(ExtractFilePath(path), scratch.Path() + "/");
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
  }
}

TEST(GetTempFileNameTest, ShortPrefixAndMissingDirectory) {
  test::ScratchDir scratch;
  std::string path;
  ASSERT_TRUE(GetTempFileName(scratch.Path() + "/", "A", path));
  EXPECT_EQ(ExtractFileName(path).front(), 'A');
  EXPECT_EQ(ExtractFilePath(path), scratch.Path() + "/");
  EXPECT_FALSE(GetTempFileName(scratch.At("missing"), "SKV", path));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

}  // namespace
}  // namespace sekuvo::os

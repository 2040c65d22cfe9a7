/*
 * Exercises the path-based file calls in a fresh scratch directory for each test: copying, atomic
 * writing, whole reads, moving, deleting, and asking for size and times. Besides the result and
 * the error code, the tests look at what is left on disk: the contents, the permission bits and
 * the exact set of names in the directory. That set shows whether a call that works through a
 * temporary sibling has removed or renamed it, on success and on failure alike.
 */
#include "os/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "os/Errors.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  // The names in the scratch directory, to see that no temporary sibling is left behind.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Gives 0 when the file cannot be examined, so a missing file fails a comparison with a real
  // mode. The mask drops the file type bits.
  static unsigned Mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  // googletest builds a new fixture object for each test, so no test sees the files of another.
  test::ScratchDir scratch_;
};

TEST_F(FilesTest, CopyReplacesTheTargetWhole) {
  const std::string source = scratch_.WriteFile("source.txt", "new contents");
  const std::string target = scratch_.WriteFile("NAARZEB.TXT", "old");
  // chmod is not subject to the umask, so the mode expected below is exact.
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  ASSERT_TRUE(CopyFile(source, target, false));
  EXPECT_EQ(test::ReadFileContents(target), "new contents");
  // The bits come from the source, although the target existed before with a mode of its own.
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"source.txt", "NAARZEB.TXT"}));
}

TEST_F(FilesTest, FailedCopyLeavesTheTargetAsItWas) {
  const std::string target = scratch_.WriteFile("NAARZEB.TXT", "old");
  std::filesystem::create_directory(scratch_.At("a directory"));
  // The whole table is built before the loop starts, its rows in order. The fourth row writes
  // source.txt, so that file exists during the first case too and belongs in the expected set of
  // names; the later rows only name it.
  const struct {
    std::string source;
    std::string target;
    // When this is true and the source has vanished while the target exists, both errors would
    // apply; the missing source is the one reported.
    bool failIfExists;
    uint32_t code;
  } cases[] = {
      // The source has vanished.
      {scratch_.At("vanished.txt"), target, false, kErrorFileNotFound},
      {scratch_.At("vanished.txt"), target, true, kErrorFileNotFound},
      {scratch_.At("a directory"), target, false, kErrorIsDirectory},
      {scratch_.WriteFile("source.txt", "new"), target, true, kErrorFileExists},
      {scratch_.At("source.txt"), scratch_.At("missing/NAARZEB.TXT"), false, kErrorPathNotFound},
      // A directory is never replaced.
      {scratch_.At("source.txt"), scratch_.At("a directory"), false, kErrorIsDirectory},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CopyFile(c.source, c.target, c.failIfExists)) << c.source << " " << c.target;
    EXPECT_EQ(GetLastError(), c.code) << c.source << " " << c.target;
    // Checked after each case, since a target damaged by one failure would otherwise be blamed on
    // the next.
    EXPECT_EQ(test::ReadFileContents(target), "old");
    EXPECT_EQ(Entries(), (std::set<std::string>{"NAARZEB.TXT", "a directory", "source.txt"}));
  }
}

TEST_F(FilesTest, CopyToANewTarget) {
  const std::string source = scratch_.WriteFile("source.txt", std::string(200000, 'x'));
  // Refusing an existing target does no harm here, as copy.txt is not there yet.
  ASSERT_TRUE(CopyFile(source, scratch_.At("copy.txt"), true));
  EXPECT_EQ(test::ReadFileContents(scratch_.At("copy.txt")), std::string(200000, 'x'));
}

TEST_F(FilesTest, CopyKeepsEveryByte) {
  // Empty, one piece, and more than one piece of the kernel's copy (8 MiB) and of the write-back.
  for (const size_t size : {size_t{0}, size_t{200000}, (size_t{17} << 20) + 3}) {
    std::string contents(size, '\0');
    // i * 7 runs through all 256 byte values, and i / 4096 shifts that pattern by one in each
    // block: byte 0 is 0, byte 4096 is 1. Neighbouring blocks therefore differ, and a block
    // written at its neighbour's place shows. The largest size is 17 MiB + 3, two full 8 MiB
    // pieces and an uneven rest.
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string source = scratch_.WriteFile("source.bin", contents);
    // Put back in each round, so that the empty source also has old contents to replace.
    const std::string target = scratch_.WriteFile("target.bin", "old");
    ASSERT_TRUE(CopyFile(source, target, false)) << size;
    // EXPECT_EQ would print both strings on failure, here up to 17 MiB each.
    EXPECT_TRUE(test::ReadFileContents(target) == contents) << size;
    EXPECT_TRUE(test::ReadFileContents(source) == contents) << size;
  }
}

TEST_F(FilesTest, CopyReadsWhatTheKernelCannotCopy) {
  // The kernel does not copy from /proc: it refuses, or reports the end at once. The copy then
  // reads and writes the bytes itself.
  std::string expected;
  // Files in /proc report a size of 0, so the reading has to go on to the end of the data and not
  // trust the size.
  if (!ReadWholeFile("/proc/version", expected) || expected.empty()) {
    GTEST_SKIP() << "/proc/version is not available";
  }
  const std::string target = scratch_.WriteFile("NAARZEB.TXT", "old");
  ASSERT_TRUE(CopyFile("/proc/version", target, false));
  EXPECT_EQ(test::ReadFileContents(target), expected);
  ASSERT_TRUE(CopyFile("/proc/version", scratch_.At("new.txt"), true));
  EXPECT_EQ(test::ReadFileContents(scratch_.At("new.txt")), expected);
}

TEST_F(FilesTest, WriteAtomicallyKeepsTheModeOfTheOldFile) {
  const std::string file = scratch_.WriteFile("user.reg", "REGEDIT4\r\n");
  // Unlike the 0600 a new file gets, so the check below tells a kept mode from a default one.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"));
  EXPECT_EQ(test::ReadFileContents(file), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"user.reg"});
}

TEST_F(FilesTest, WriteAtomicallyCreatesAPrivateFile) {
  const std::string file = scratch_.At("new.reg");
  ASSERT_TRUE(WriteFileAtomically(file, ""));
  // Empty data still has to produce a file.
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(Mode(file), 0600u);
}

TEST_F(FilesTest, FailedAtomicWriteLeavesNothingBehind) {
  std::filesystem::create_directory(scratch_.At("taken"));
  // The name belongs to a directory, which a file cannot replace; the attempt must also clear away
  // whatever it wrote beside it.
  EXPECT_FALSE(WriteFileAtomically(scratch_.At("taken"), "data"));
  EXPECT_TRUE(DirectoryExists(scratch_.At("taken")));
  EXPECT_EQ(Entries(), std::set<std::string>{"taken"});
  EXPECT_FALSE(WriteFileAtomically(scratch_.At("missing/user.reg"), "data"));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

TEST_F(FilesTest, ReadWholeFile) {
  std::string data = "unchanged";
  // The length is given because the literal holds a zero byte; without it the string would end
  // after "a".
  ASSERT_TRUE(ReadWholeFile(scratch_.WriteFile("a.bin", std::string("a\0b\r\n", 5)), data));
  EXPECT_EQ(data, std::string("a\0b\r\n", 5));
  EXPECT_FALSE(ReadWholeFile(scratch_.At("missing"), data));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(ReadWholeFile(scratch_.Path(), data));
  EXPECT_EQ(GetLastError(), kErrorIsDirectory);
  // The failed reads left the earlier data in place: the output changes only on success.
  EXPECT_EQ(data, std::string("a\0b\r\n", 5));
}

TEST_F(FilesTest, DirectoriesAndDeletion) {
  const std::string dir = scratch_.At("dir");
  ASSERT_TRUE(CreateDirectory(dir));
  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(CreateDirectory(dir));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // Deleting a directory as a file gives access denied, where CopyFile reports kErrorIsDirectory.
  EXPECT_FALSE(DeleteFile(dir));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);

  const std::string file = scratch_.WriteFile("file.txt", "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  ASSERT_TRUE(DeleteFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(FilesTest, MoveReplacesTheTarget) {
  const std::string from = scratch_.WriteFile("from.txt", "new");
  const std::string to = scratch_.WriteFile("to.txt", "old");
  ASSERT_TRUE(MoveFileReplacing(from, to));
  EXPECT_EQ(test::ReadFileContents(to), "new");
  EXPECT_FALSE(FileExists(from));
  // The first move took the source away, so the same call now fails on it.
  EXPECT_FALSE(MoveFileReplacing(from, to));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // `to` still exists, so the code comes from the missing directory of the target.
  EXPECT_FALSE(MoveFileReplacing(to, scratch_.At("missing/to.txt")));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

TEST_F(FilesTest, SizeAndTimes) {
  const std::string file = scratch_.WriteFile("questionnaire.txt", "12345");
  uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(file, size));
  EXPECT_EQ(size, 5u);
  // 2001-09-09 01:46:40 UTC is Unix time 1000000000.
  const struct timespec times[2] = {{1000000000, 500}, {1000000000, 123456700}};
  // utimensat takes the access time first and the modification time second, so lastWrite comes
  // from the second entry.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  FileTime creation = 0, lastWrite = 0;
  ASSERT_TRUE(GetFileTimes(file, creation, lastWrite));
  // The unit is 100 ns: 1000000000 s make 10000000000000000 units and 123456700 ns make 1234567.
  // The first term is the count at Unix time 0.
  EXPECT_EQ(lastWrite, 116444736000000000u + 10000000000000000u + 1234567u);
  // The birth time where the file system keeps one; it cannot be set back.
  EXPECT_GE(creation, lastWrite);

  EXPECT_FALSE(GetFileSize(scratch_.At("missing"), size));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(GetFileTimes(scratch_.At("missing/x"), creation, lastWrite));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

}  // namespace
}  // namespace sekuvo::os

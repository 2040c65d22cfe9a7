// The Windows renderings of the os layer that differ from POSIX: path roots and separators,
// the system's share modes, the refusal of devices, the atomic replacement and the temporary
// directory. Built for Windows only and run under Wine; files are set up with the standard
// library, apart from the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "platform/SysPaths.h"
#include "tests/support/SystemTimes.h"

namespace sekuvo::os {
namespace {

namespace fs = std::filesystem;

// The program's names are UTF-8 in plain strings; the standard library's in char8_t.
std::string Utf8(const fs::path& path) {
  // The two string types do not convert into each other, so the bytes are copied one by one,
  // unchanged.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
// The char8_t string tells the path constructor that the bytes are UTF-8; plain char would be
// taken as the native narrow encoding.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A fresh directory below the system's temporary directory, removed with the test.
class WindowsScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs that overlap apart. Tests within one run follow each other, with
    // TearDown between them, so the tick count need not differ.
    dir_ = fs::temp_directory_path() / ("sekuvo-test-" + std::to_string(GetCurrentProcessId()) +
                                        "-" + std::to_string(GetTickCount()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string At(const std::string& name) const { return Utf8(dir_ / PathOf(name)); }
  // The stream is a temporary that closes at the end of its statement, so no handle of the set-up
  // is left to disturb tests of share modes, deletion or renaming.
  std::string Place(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / PathOf(name), std::ios::binary) << content;
    return At(name);
  }

  fs::path dir_;
};

// An empty root means that the path has none.
struct RootCase {
  const char* path;
  const char* root;
};

class PathRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(PathRootTest, IsTheDriveOrTheServerAndShare) {
  EXPECT_EQ(PathRoot(GetParam().path), GetParam().root);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathRootTest,
    ::testing::Values(RootCase{"C:\\a\\b.txt", "C:\\"}, RootCase{"c:/a", "c:\\"},
                      RootCase{"C:\\", "C:\\"}, RootCase{"C:", ""}, RootCase{"C:a.txt", ""},
                      RootCase{"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"},
                      RootCase{"//srv/share/f", "\\\\srv\\share\\"},
                      RootCase{"\\\\srv\\share", "\\\\srv\\share\\"}, RootCase{"\\\\srv", ""},
                      RootCase{"\\\\srv\\", ""}, RootCase{"\\\\?\\C:\\x", "\\\\?\\C:\\"},
                      RootCase{"\\\\?\\UNC\\srv\\share\\f", "\\\\?\\UNC\\srv\\share\\"},
                      RootCase{"\\\\?\\unc\\srv\\share", "\\\\?\\unc\\srv\\share\\"},
                      RootCase{"\\\\?\\UNC\\srv", ""}, RootCase{"\\\\?\\C:", ""},
                      RootCase{"\\\\.\\COM1", ""}, RootCase{"relative\\f", ""}));

TEST(WindowsPathNamesTest, BothSeparatorsAndTheDriveColonEndTheDirectoryPart) {
  EXPECT_EQ(ExtractFilePath("C:\\a/b\\c.txt"), "C:\\a/b\\");
  EXPECT_EQ(ExtractFileName("C:\\a/b.d/c"), "c");
  // The dot belongs to the directory a.d, not to the file name.
  EXPECT_EQ(ExtractFileExt("C:\\a.d\\c"), "");
  EXPECT_EQ(ExtractFilePath("C:c.txt"), "C:");
  // A slash already counts as the trailing delimiter; only a path without either separator gets a
  // backslash.
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a/"), "C:\\a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a"), "C:\\a\\");
  // The "." drops out and "b/.." cancels itself, which leaves C:\a\c.
  EXPECT_EQ(FullPathName("C:/a/./b/../c"), "C:\\a\\c");
}

TEST_F(WindowsScratch, LongPathNamesKeepTheStoredCaseAndTheDriveRoot) {
  fs::create_directories(dir_ / "Mixed Case");
  const std::string upper = At("MIXED CASE");
  EXPECT_EQ(SysGetLongPathName(upper), At("Mixed Case"));
  // The part that exists takes its stored case; the rest, which does not exist yet, keeps its
  // spelling and only has its separators turned into backslashes.
  EXPECT_EQ(SysMakeLongPathName(upper + "/new dir/f.txt"), At("Mixed Case\\new dir\\f.txt"));
  // Windows does not allow "|" in a file name.
  EXPECT_THROW(SysMakeLongPathName(upper + "\\bad|name"), std::exception);
  const std::string drive = PathRoot(At("x"));
  EXPECT_EQ(SysGetLongPathName(drive), drive);
}

TEST_F(WindowsScratch, FindDirectoryEntryRefusesWildcards) {
  // This file would match the pattern below, so a lookup that passed the wildcard on to a
  // directory search would find it.
  Place("abc.txt", "x");
  std::string stored;
  EXPECT_FALSE(FindDirectoryEntry(Utf8(dir_), "a*.txt", stored));
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
  EXPECT_TRUE(FindDirectoryEntry(Utf8(dir_), "ABC.TXT", stored));
  EXPECT_EQ(stored, "abc.txt");
}

TEST_F(WindowsScratch, ShareModesAreTheSystemsAndAnOpenFileCanStillBeDeleted) {
  const std::string path = Place("q.txt", "data");
  const FileHandle reader = FileOpen(path, FileAccess::kRead, FileShare::kDenyWrite);
  ASSERT_NE(reader, kInvalidFileHandle);
  const FileHandle secondReader = FileOpen(path, FileAccess::kRead, FileShare::kDenyWrite);
  EXPECT_NE(secondReader, kInvalidFileHandle);
  // Refused although this open denies nothing itself: the readers already deny writing.
  EXPECT_EQ(FileOpen(path, FileAccess::kWrite, FileShare::kDenyNone), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  // An exclusive open fails while others hold the file, even when they only read it.
  EXPECT_EQ(FileOpen(path, FileAccess::kRead, FileShare::kExclusive), kInvalidFileHandle);
  // A temporary file's stream deletes its file before it closes its handle.
  EXPECT_TRUE(DeleteFile(path));
  FileClose(secondReader);
  FileClose(reader);
  // Checked after both handles are closed, since Windows may keep the name of a deleted file until
  // the last one goes.
  EXPECT_FALSE(fs::exists(dir_ / "q.txt"));
}

struct RefusalCase {
  const char* name;
  uint32_t code;
};

// WindowsScratch already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class RefusedNameTest : public WindowsScratch, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedNameTest, IsNeverOpened) {
  const std::string name = GetParam().name;
  // Names that begin with two backslashes are complete already, and the empty name must stay
  // empty: joined to the directory it would name that directory. The others are placed in the
  // scratch directory, where NUL is still a device.
  const std::string path = name.rfind("\\\\", 0) == 0 || name.empty() ? name : At(name);
  EXPECT_FALSE(CheckRegularFile(path));
  EXPECT_EQ(GetLastError(), GetParam().code);
}

// An extension does not make con.txt an ordinary name. Nothing here creates the pipe, yet it has
// to be reported as one.
INSTANTIATE_TEST_SUITE_P(Table, RefusedNameTest,
                         ::testing::Values(RefusalCase{"NUL", kErrorIsDevice},
                                           RefusalCase{"con.txt", kErrorIsDevice},
                                           RefusalCase{"COM1", kErrorIsDevice},
                                           RefusalCase{"\\\\.\\pipe\\sekuvo-none", kErrorIsFifo},
                                           RefusalCase{"\\\\.\\PhysicalDrive0", kErrorIsDevice},
                                           RefusalCase{"", kErrorPathNotFound}));

TEST_F(WindowsScratch, ADirectoryIsRefusedAsAFile) {
  fs::create_directories(dir_ / "sub");
  EXPECT_FALSE(CheckRegularFile(At("sub")));
  EXPECT_EQ(GetLastError(), kErrorIsDirectory);
}

TEST_F(WindowsScratch, AtomicWriteReplacesTheFileAndLeavesNothingBeside) {
  const std::string path = Place("status.ini", "old");
  ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
  std::string data;
  ASSERT_TRUE(ReadWholeFile(path, data));
  EXPECT_EQ(data, "new contents");
  // With true the copy refuses an existing target, so it succeeds once and then fails; with false,
  // further down, it overwrites.
  ASSERT_TRUE(CopyFile(path, At("copy.ini"), true));
  EXPECT_FALSE(CopyFile(path, At("copy.ini"), true));
  Place("other.ini", "other");
  ASSERT_TRUE(CopyFile(At("other.ini"), At("copy.ini"), false));
  ASSERT_TRUE(ReadWholeFile(At("copy.ini"), data));
  EXPECT_EQ(data, "other");
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix of temporary names.
    EXPECT_NE(Utf8(entry.path().filename()).rfind(".sekuvo", 0), 0u) << Utf8(entry.path());
    ++entries;
  }
  // These are status.ini, copy.ini and other.ini.
  EXPECT_EQ(entries, 3);
}

// The message built beside the export: held while it is written, renamed into place at the
// end; what a killed run left of the same pattern is removed, other names stay.
TEST_F(WindowsScratch, AFileBesideTheTargetIsHeldAndRenamedIntoPlace) {
  const std::string target = Place("NAARZEB.TXT", "old");
  const std::string leftover = Place(".sekuvo-0123ABCD.tmp", "left by a killed run");
  // Has the same prefix and extension as the leftover, so the clean-up must also look at the part
  // between them.
  const std::string otherName = Place(".sekuvo-notours.tmp", "someone else's");
  std::string path;
  ASSERT_TRUE(CreateFileBeside(target, path));
  EXPECT_FALSE(FileExists(leftover));
  EXPECT_TRUE(FileExists(otherName));
  EXPECT_EQ(ExtractFilePath(path), ExtractFilePath(target));
  EXPECT_EQ(ExtractFileName(path).rfind(".sekuvo-", 0), 0u);
  std::error_code failed;
  // The hold refuses deletion by others but not writing: the stream on the next line opens the
  // same file, and its text is what the target holds at the end.
  EXPECT_FALSE(fs::remove(PathOf(path), failed)) << "held by this run";
  std::ofstream(PathOf(path), std::ios::binary) << "new message";

  ASSERT_TRUE(PutFileInPlace(path, target));
  std::string data;
  ASSERT_TRUE(ReadWholeFile(target, data));
  EXPECT_EQ(data, "new message");
  // The file was moved rather than copied, so its temporary name is gone.
  EXPECT_FALSE(FileExists(path));
}

// A read-only file is never replaced, by any of the ways a file is put in place, whether or not
// the file system would let the rename through; the file keeps its contents.
TEST_F(WindowsScratch, AReadOnlyTargetIsNotReplaced) {
  const std::string target = Place("NAARZEB.TXT", "old");
  // The C runtime's chmod sets the file's read-only attribute.
  fs::permissions(PathOf(target), fs::perms::owner_write, fs::perm_options::remove);
  std::string beside;
  ASSERT_TRUE(CreateFileBeside(target, beside));

  EXPECT_FALSE(WriteFileAtomically(target, "new"));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(CopyFile(Place("other.txt", "other"), target, false));
  EXPECT_FALSE(PutFileInPlace(beside, target));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  std::string data;
  ASSERT_TRUE(ReadWholeFile(target, data));
  EXPECT_EQ(data, "old");
  DeleteFile(beside);
  fs::permissions(PathOf(target), fs::perms::owner_write, fs::perm_options::add);
}

// A system text ends without its full stop and fills no insert; the program's sentences end it
// and put the name in.
TEST(WindowsSystemTest, SystemTextsEndWithoutFullStopAndTakeTheirName) {
  EXPECT_NE(SystemErrorText(kErrorAccessDenied).back(), '.');
  const std::string badFormat = SystemErrorText(kErrorBadExeFormat);
  ASSERT_NE(badFormat.find("%1"), std::string::npos) << badFormat;
  EXPECT_EQ(WithNameInserted(badFormat, "X.DLL").find("%1"), std::string::npos);
  EXPECT_NE(WithNameInserted(badFormat, "X.DLL").find("X.DLL"), std::string::npos);
}

TEST_F(WindowsScratch, NonAsciiNamesSurviveTheWideCalls) {
  const std::string path = Place("café ü.txt", "x");
  EXPECT_TRUE(FileExists(path));
  uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(path, size));
  EXPECT_EQ(size, 1u);
  // A lone E9 is not UTF-8, where this letter is C3 A9. The name is refused as invalid instead of
  // being read in a code page.
  EXPECT_FALSE(FileExists(std::string("caf\xE9.txt")));
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
}

TEST(WindowsTempFilesTest, LiveInAPrivateFolderAndAreHeldUntilDeleted) {
  std::string dir, path;
  ASSERT_TRUE(GetTempPath(dir));
  // The path ends with a separator, which is cut off first because no file name would follow it.
  EXPECT_EQ(ExtractFileName(dir.substr(0, dir.size() - 1)), "sekuvo");
  ASSERT_TRUE(GetTempFileName(dir, "SKVtest", path));
  EXPECT_EQ(ExtractFilePath(path), dir);
  // Only the first three letters of the given prefix are required in the name.
  EXPECT_EQ(ExtractFileName(path).rfind("SKV", 0), 0u);
  EXPECT_EQ(ExtractFileExt(path), ".tmp");
  // Held by this run: another deletion than the program's own is refused.
  std::error_code failed;
  EXPECT_FALSE(fs::remove(PathOf(path), failed));
  EXPECT_TRUE(DeleteFile(path));
  EXPECT_FALSE(FileExists(path));
}

// Wine's own conversion takes both; Windows, and the program on every platform, refuse them.
TEST(WindowsTimeTest, NoLeapDayOutsideLeapYearsAndNothingPastTheLastFileTime) {
  // 2023 is not a leap year. The second time lies just past the largest signed 64-bit file time,
  // which falls at 02:48:05.4775807 on that day, so 478 milliseconds is already too late.
  for (const SystemTime& time :
       {test::MakeSystemTime(2023, 2, 29), test::MakeSystemTime(30828, 9, 14, 2, 48, 5, 478)}) {
    FileTime result = 0;
    EXPECT_FALSE(SystemTimeToFileTime(time, result)) << time.year;
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
}

TEST(WindowsSystemTest, CommandLineAndErrorTextsAreTheSystems) {
  const std::optional<std::string> commandLine = ProcessCommandLine();
  ASSERT_TRUE(commandLine.has_value());
  // Depends on the name of the test executable, so renaming that breaks this check.
  EXPECT_NE(commandLine->find("WindowsBackEnd_test"), std::string::npos);
  EXPECT_FALSE(SystemErrorText(kErrorFileNotFound).empty());
  EXPECT_EQ(SystemErrorText(kErrorIsDirectory), "It is a directory");
  EXPECT_FALSE(ProgramFileName().empty());
  EXPECT_EQ(ProgramOwnFolder(ProgramFileName()), ProgramDirectory());
}

}  // namespace
}  // namespace sekuvo::os

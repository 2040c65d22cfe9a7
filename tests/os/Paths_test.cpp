/*
 * Pins down path handling that works on text alone, and the calls that consult the disk. Table
 * rows feed the splitting and resolving functions, so a new case is one more row.
 * FindDirectoryEntry and GetShortPathName run against a scratch directory and report through a
 * boolean, an output string and GetLastError. The relative-path test changes the current
 * directory, which the whole process shares, and puts it back at its end.
 */
#include <gtest/gtest.h>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

struct PathCase {
  const char* input;
  const char* expected;
};

// GoogleTest finds this overload through the type's own namespace, so it has to stay beside
// PathCase. Without it a failed row would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.input) << " -> " << ::testing::PrintToString(c.expected);
}

class FullPathNameTest : public ::testing::TestWithParam<PathCase> {};

// A trailing slash survives, but resolving a dot component leaves none: /a/b/ stays as it is,
// while /a/b/.. drops b and gives /a. Going above the root stops there, so /../../x gives /x.
TEST_P(FullPathNameTest, ResolvesLexically) {
  EXPECT_EQ(FullPathName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Absolute, FullPathNameTest,
    ::testing::Values(PathCase{"/a/b/../c/./d", "/a/c/d"}, PathCase{"/", "/"}, PathCase{"/..", "/"},
                      PathCase{"/../../x", "/x"}, PathCase{"//a///b", "/a/b"},
                      PathCase{"/a/b/", "/a/b/"}, PathCase{"/a/b/..", "/a"}, PathCase{"/a/.", "/a"},
                      PathCase{"/a/b/../../..", "/"},
                      // Never touches the disk: a missing path resolves as well.
                      PathCase{"/no/such/dir/../file.txt", "/no/such/file.txt"}));

TEST(FullPathNameRelativeTest, IsTakenAgainstTheCurrentDirectory) {
  test::ScratchDir scratch;
  const std::string saved = GetCurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectory(scratch.Path()));
  // Read back from the system rather than taken from scratch.Path(), as the two spellings can
  // differ when a symbolic link is on the way.
  const std::string here = GetCurrentDirectory();
  EXPECT_EQ(FullPathName("x/../y.txt"), here + "/y.txt");
  EXPECT_EQ(FullPathName("."), here);
  EXPECT_EQ(FullPathName("sub/"), here + "/sub/");
  ASSERT_TRUE(SetCurrentDirectory(saved));
}

struct NamePartsCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
  const char* withKey;  // ChangeFileExt(path, ".key")
};

void PrintTo(const NamePartsCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.path);
}

class NamePartsTest : public ::testing::TestWithParam<NamePartsCase> {};

// The extension runs from the last dot of the last component, so /a/b.tar.gz has .gz and becomes
// /a/b.tar.key. The directory keeps its slash, which makes directory plus name equal to the whole
// path. With an empty name, as in /dir/, the new extension is simply appended.
TEST_P(NamePartsTest, SplitsTheLastComponentOnly) {
  const NamePartsCase& c = GetParam();
  EXPECT_EQ(ExtractFilePath(c.path), c.dir);
  EXPECT_EQ(ExtractFileName(c.path), c.name);
  EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  EXPECT_EQ(ChangeFileExt(c.path, ".key"), c.withKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamePartsTest,
    ::testing::Values(
        NamePartsCase{"/opt/sekuvo/bin/sekuvo", "/opt/sekuvo/bin/", "sekuvo", "",
                      "/opt/sekuvo/bin/sekuvo.key"},
        NamePartsCase{"/home/u/Sekuvo.exe", "/home/u/", "Sekuvo.exe", ".exe", "/home/u/Sekuvo.key"},
        // A dot in a directory name is not an extension.
        NamePartsCase{"/opt/app.d/sekuvo", "/opt/app.d/", "sekuvo", "", "/opt/app.d/sekuvo.key"},
        NamePartsCase{"/a/b.tar.gz", "/a/", "b.tar.gz", ".gz", "/a/b.tar.key"},
        NamePartsCase{"file.txt", "", "file.txt", ".txt", "file.key"},
        NamePartsCase{"/dir/", "/dir/", "", "", "/dir/.key"}));

TEST(IncludeTrailingPathDelimiterTest, AddsOnlyAMissingSeparator) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
}

TEST(IsDriveRootTest, OnlyTheRootDirectory) {
  EXPECT_TRUE(IsDriveRoot("/"));
  EXPECT_FALSE(IsDriveRoot("/tmp"));
  EXPECT_FALSE(IsDriveRoot(""));
}

TEST(FindDirectoryEntryTest, ReturnsTheNameAsStored) {
  test::ScratchDir scratch;
  scratch.WriteFile("Report.TXT", "x");
  std::string stored;
  ASSERT_TRUE(FindDirectoryEntry(scratch.Path(), "Report.TXT", stored));
  EXPECT_EQ(stored, "Report.TXT");
}

TEST(FindDirectoryEntryTest, MissingEntryOrDirectoryHasTheWindowsCode) {
  test::ScratchDir scratch;
  // A marker: the failed lookups below must leave the output alone.
  std::string stored = "unchanged";
  // Names are case-sensitive here: another case is another entry.
  scratch.WriteFile("Report.TXT", "x");
  EXPECT_FALSE(FindDirectoryEntry(scratch.Path(), "report.txt", stored));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(FindDirectoryEntry(scratch.At("missing"), "a.txt", stored));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  // A name with a separator is refused outright instead of being looked up in a subdirectory.
  EXPECT_FALSE(FindDirectoryEntry(scratch.Path(), "a/b", stored));
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
  EXPECT_EQ(stored, "unchanged");
}

TEST(GetShortPathNameTest, IsTheExistingPathItself) {
  test::ScratchDir scratch;
  const std::string file = scratch.WriteFile("A long file name.txt", "");
  std::string shortPath;
  ASSERT_TRUE(GetShortPathName(file, shortPath));
  EXPECT_EQ(shortPath, file);
  EXPECT_FALSE(GetShortPathName(scratch.At("missing.txt"), shortPath));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace sekuvo::os

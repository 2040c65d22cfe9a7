/*
 * Describes how ini text is read, edited and written back, first in memory with TIniText and then
 * on disk with TIniFile. Lookups ignore case and take the first section and key of a name, while
 * edits touch as few lines as possible, so many tests compare the complete text after a write.
 * Fixtures made by Windows programs check that the encoding survives a round trip. The disk tests
 * work in a scratch folder and show that each operation goes back to the file, and that a failed
 * write leaves the old content in place.
 */
#include "rtl/IniFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/Unicode.h"
#include "tests/rtl/support/StringListTexts.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

using Texts = std::vector<std::string>;

using test::TextsOf;

// A result status file as a calling program may leave it: its own sections, comments, a line
// before the first section and lines that are no key.
constexpr const char* kStatusFile =
    "; written by the questionnaire program\r\n"
    "orphan=before any section\r\n"
    "[Survey]\r\n"
    "Name = Kwartaal 3 \r\n"
    "\r\n"
    "[Status]\r\n"
    "SendDate=01022024\r\n"
    "  Canceled = 1\r\n"
    "not a key line\r\n"
    "; trailing comment of Status\r\n"
    "\r\n"
    "[Other]\r\n"
    "x=y\r\n";

TEST(TIniTextTest, SectionsAndKeysIgnoreCase) {
  const TIniText ini(kStatusFile);
  EXPECT_EQ(ini.ReadString("STATUS", "canceled", "?"), "1");
  EXPECT_EQ(ini.ReadString("status", "SENDDATE", "?"), "01022024");
  // Names passed by the caller are trimmed as well, not just those in the text.
  EXPECT_EQ(ini.ReadString(" Status ", " Canceled ", "?"), "1");
  EXPECT_EQ(ini.ReadString("Status", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Missing", "Canceled", "default"), "default");
}

TEST(TIniTextTest, ValuesAreTrimmedAndUnquoted) {
  // Blanks around the value go first, then one pair of equal quotes; blanks inside the quotes
  // stay. A lone quote or a mixed pair is no pair and is kept. The line is split at its first =,
  // so k=a=b gives a=b, and a semicolon after a value is part of the value.
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"k=plain", "plain"},
      {"k =  spaced out \t", "spaced out"},
      {"k=\"in double quotes\"", "in double quotes"},
      {"k='in single quotes'", "in single quotes"},
      {"k= \" quoted after blanks \" ", " quoted after blanks "},
      {"k=\"mixed'", "\"mixed'"},
      {"k=\"", "\""},
      {"k=\"\"", ""},
      {"k=", ""},
      {"k=a ; not a comment", "a ; not a comment"},
      {"k=a=b", "a=b"},
  };
  for (const auto& c : cases) {
    const TIniText ini(std::string("[S]\r\n") + c.line + "\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", "default"), c.value) << c.line;
  }
}

// A header without its closing bracket opens no section, so the key below [Broken still belongs to
// Good. A line that starts with = has no name and is not listed as a key.
TEST(TIniTextTest, MalformedLinesAndKeysOutsideSectionsAreIgnoredOnReading) {
  const TIniText ini(
      "outside=1\r\n"
      "[Good]\r\n"
      "novalue\r\n"
      "=only a value\r\n"
      "[Broken\r\n"
      "key=still in Good\r\n");
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(TextsOf(list), (Texts{"Good"}));
  ini.ReadSection("Good", list);
  EXPECT_EQ(TextsOf(list), (Texts{"key"}));
  EXPECT_EQ(ini.ReadString("Good", "key", ""), "still in Good");
  EXPECT_EQ(ini.ReadString("Good", "novalue", "default"), "default");
}

// Blocks with the same name are not merged: `only` stands in the second [a] block and is not
// found. A write follows the same rule as a read. It changes the first k line and keeps the file's
// spelling k, although the caller passed K.
TEST(TIniTextTest, FirstSectionAndFirstKeyOfANameCount) {
  TIniText ini(
      "[A]\r\n"
      "k=first\r\n"
      "K=second\r\n"
      "[a]\r\n"
      "k=other block\r\n"
      "only=in second block\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
  EXPECT_EQ(ini.ReadString("A", "only", "default"), "default");
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(TextsOf(list), (Texts{"A"}));
  ini.ReadSectionValues("a", list);
  EXPECT_EQ(TextsOf(list), (Texts{"k=first"}));

  ASSERT_TRUE(ini.WriteString("a", "K", "new"));
  EXPECT_EQ(ini.Text(),
            "[A]\r\n"
            "k=new\r\n"
            "K=second\r\n"
            "[a]\r\n"
            "k=other block\r\n"
            "only=in second block\r\n");
}

TEST(TIniTextTest, ListsSectionsKeysAndValuesInFileOrder) {
  const TIniText ini(kStatusFile);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(TextsOf(list), (Texts{"Survey", "Status", "Other"}));
  ini.ReadSection("status", list);
  EXPECT_EQ(TextsOf(list), (Texts{"SendDate", "Canceled"}));
  ini.ReadSectionValues("Survey", list);
  // The listed line is rebuilt from the trimmed name and value, so the blanks of "Name = Kwartaal
  // 3 " are gone.
  EXPECT_EQ(TextsOf(list), (Texts{"Name=Kwartaal 3"}));
  ini.ReadSection("Missing", list);
  // The list still held a line from the call before; a missing section must empty it rather than
  // leave old entries behind.
  EXPECT_EQ(list.Count(), 0);
}

// A file of many sections and keys, each name also repeated in other case: every list takes the
// first of each name. Such a file once took minutes, as each listed name was looked for among
// all the names before it.
TEST(TIniTextTest, FilesOfManyNamesAreListedWithTheFirstOfEach) {
  // With 20000 names a search through all earlier names would need about 200 million comparisons
  // for one list, so a return to that shows up as a very slow test.
  constexpr int kNames = 20000;
  std::string text = "[Keys]\r\n";
  for (int i = 0; i < kNames; ++i)
    text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < kNames; ++i) text += "KEY" + std::to_string(i) + "=later\r\n";
  for (int i = 0; i < kNames; ++i)
    text += "[s" + std::to_string(i) + "]\r\n[S" + std::to_string(i) + "]\r\n";
  const TIniText ini(text);

  TStringList list;
  ini.ReadSection("KEYS", list);
  ASSERT_EQ(list.Count(), kNames);
  EXPECT_EQ(list.Strings(kNames - 1), "key" + std::to_string(kNames - 1));
  ini.ReadSectionValues("keys", list);
  ASSERT_EQ(list.Count(), kNames);
  EXPECT_EQ(list.Strings(kNames - 1), "key19999=19999");
  // The repeated KEY12345 line further down holds "later", so this also proves that the first one
  // wins.
  EXPECT_EQ(ini.ReadString("Keys", "Key12345", ""), "12345");
  ini.ReadSections(list);
  // One more than the names, because [Keys] comes first. The last index is therefore 20000 and
  // holds s19999, in the spelling of its first header.
  ASSERT_EQ(list.Count(), kNames + 1);
  EXPECT_EQ(list.Strings(kNames), "s" + std::to_string(kNames - 1));
}

TEST(TIniTextTest, SectionAndValueExist) {
  const TIniText ini("[Keys]\r\nEmpty=\r\n[NoKeys]\r\n; only a comment\r\n");
  EXPECT_TRUE(ini.SectionExists("keys"));
  EXPECT_FALSE(ini.SectionExists("NoKeys"));  // a section counts when it has a key
  EXPECT_FALSE(ini.SectionExists("Missing"));
  // An empty value still counts as a value; only a missing key does not.
  EXPECT_TRUE(ini.ValueExists("Keys", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Keys", "Other"));
  EXPECT_FALSE(ini.ValueExists("Missing", "Empty"));
}

// The changed line is rewritten as a whole: "  Canceled = 1" loses its indentation and the blanks
// around =, but keeps the capital C of the file instead of the caller's spelling. Comments, blank
// lines and lines that are no key come back unchanged.
TEST(TIniTextTest, WritingAnExistingKeyKeepsEveryOtherLine) {
  TIniText ini(kStatusFile);
  ASSERT_TRUE(ini.WriteString("STATUS", "canceled", "0"));
  EXPECT_EQ(ini.Text(),
            "; written by the questionnaire program\r\n"
            "orphan=before any section\r\n"
            "[Survey]\r\n"
            "Name = Kwartaal 3 \r\n"
            "\r\n"
            "[Status]\r\n"
            "SendDate=01022024\r\n"
            "Canceled=0\r\n"
            "not a key line\r\n"
            "; trailing comment of Status\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=y\r\n");
}

// The new line goes directly below the last key, not to the end of the block. In Status it
// therefore stands above the line that is no key and the comment, and in Survey above the blank
// line that separates the sections.
TEST(TIniTextTest, NewKeyFollowsTheLastKeyOfItsSection) {
  TIniText ini(kStatusFile);
  ASSERT_TRUE(ini.WriteString("Status", "Receiptstring", "1234"));
  ASSERT_TRUE(ini.WriteString("Survey", "Period", "Q3"));
  EXPECT_EQ(ini.Text(),
            "; written by the questionnaire program\r\n"
            "orphan=before any section\r\n"
            "[Survey]\r\n"
            "Name = Kwartaal 3 \r\n"
            "Period=Q3\r\n"
            "\r\n"
            "[Status]\r\n"
            "SendDate=01022024\r\n"
            "  Canceled = 1\r\n"
            "Receiptstring=1234\r\n"
            "not a key line\r\n"
            "; trailing comment of Status\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=y\r\n");
}

// With no key to follow, the line goes above the comment, directly below the header.
TEST(TIniTextTest, NewKeyOfAnEmptySectionFollowsItsHeader) {
  TIniText ini("[Empty]\r\n; comment\r\n[Next]\r\nk=v\r\n");
  ASSERT_TRUE(ini.WriteString("empty", "Key", "value"));
  EXPECT_EQ(ini.Text(), "[Empty]\r\nKey=value\r\n; comment\r\n[Next]\r\nk=v\r\n");
}

TEST(TIniTextTest, NewSectionIsAppendedAtTheEnd) {
  // The missing line break has to be added first, or the new header would be glued to k=v and
  // become part of that value.
  TIniText ini("[First]\r\nk=v");  // no line break at the end
  ASSERT_TRUE(ini.WriteString("Status", "Canceled", "1"));
  EXPECT_EQ(ini.Text(), "[First]\r\nk=v\r\n[Status]\r\nCanceled=1\r\n");
  TIniText empty;
  ASSERT_TRUE(empty.WriteString("Status", "Canceled", "1"));
  EXPECT_EQ(empty.Text(), "[Status]\r\nCanceled=1\r\n");
}

TEST(TIniTextTest, LinesAreWrittenWithCrLf) {
  // A lone LF and a lone CR both end a line here. After a write the whole text uses CR LF,
  // including the lines that were not changed.
  TIniText ini("[S]\na=1\rb=2\n");
  EXPECT_EQ(ini.ReadString("S", "b", ""), "2");
  ASSERT_TRUE(ini.WriteString("S", "a", "3"));
  EXPECT_EQ(ini.Text(), "[S]\r\na=3\r\nb=2\r\n");
}

// The mark must not count as part of the first line, or [SekuvoCmd] would not be seen as a header.
// It is kept at the start when the text is written.
TEST(TIniTextTest, ByteOrderMarkBeforeTheFirstSection) {
  TIniText ini("\xEF\xBB\xBF[SekuvoCmd]\r\nFileToSecure=a.xml\r\n");
  EXPECT_EQ(ini.ReadString("SekuvoCmd", "FileToSecure", ""), "a.xml");
  ASSERT_TRUE(ini.WriteString("SekuvoCmd", "FileToSecure", "b.xml"));
  EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF[SekuvoCmd]\r\nFileToSecure=b.xml\r\n");
}

// ---- Files written by Windows programs ----------------------------------------------------

// A file of the Windows programs' own making (tests/fixtures/windows-text/make-fixtures.sh).
std::string Fixture(const std::string& name) {
  return sekuvo::test::ReadFileContents(std::string(SEKUVO_FIXTURES_DIR) + "/windows-text/" + name);
}

// `text` in `encoding`, without a mark: what a line adds to such a file.
std::string Encoded(const std::string& text, os::TextEncoding encoding) {
  // EncodeText puts a two-byte mark in front of UTF-16 text. It belongs at the start of a file,
  // not in the middle, so it is cut off for a line that is appended; ANSI text has no mark.
  const std::string bytes = *os::EncodeText(text, encoding);
  return encoding == os::TextEncoding::kAnsi ? bytes : bytes.substr(2);
}

struct WindowsFileCase {
  const char* file;  // made by WritePrivateProfileStringW
  os::TextEncoding encoding;
  const char* office;  // outside code page 1252, so not in the ANSI file
};

class IniOfWindowsPrograms : public ::testing::TestWithParam<WindowsFileCase> {};

// Values come out as UTF-8 whatever the file's encoding is. Text without any edit must equal the
// original bytes. Status is the last section and Canceled its last key, so a new key lands at the
// very end, and the expected file is the old bytes plus one encoded line.
TEST_P(IniOfWindowsPrograms, IsReadAsTheProfileFunctionsReadItAndWrittenBackInItsEncoding) {
  const WindowsFileCase& c = GetParam();
  const std::string bytes = Fixture(c.file);
  TIniText ini(bytes);
  EXPECT_EQ(ini.ReadString("Survey", "Name", ""), "Kwartaal 3 caf\xC3\xA9");
  EXPECT_EQ(ini.ReadString("Survey", "Price", ""), "\xE2\x82\xAC 12,50");
  EXPECT_EQ(ini.ReadString("Survey", "Office", "none"), c.office);
  EXPECT_EQ(ini.ReadString("Status", "Canceled", ""), "1");
  EXPECT_EQ(ini.Text(), bytes);

  ASSERT_TRUE(ini.WriteString("Status", "Receiptstring", "1234-ABCD"));
  EXPECT_EQ(ini.Text(), bytes + Encoded("Receiptstring=1234-ABCD\r\n", c.encoding));
}

INSTANTIATE_TEST_SUITE_P(
    EveryEncoding, IniOfWindowsPrograms,
    ::testing::Values(WindowsFileCase{"result-le.ini", os::TextEncoding::kUtf16Le, "\xE4\xB8\xAD"},
                      WindowsFileCase{"result-be.ini", os::TextEncoding::kUtf16Be, "\xE4\xB8\xAD"},
                      WindowsFileCase{"result-ansi.ini", os::TextEncoding::kAnsi, "none"}),
    [](const ::testing::TestParamInfo<WindowsFileCase>& row) {
      // Cuts the 7 characters of "result-" and the 4 of ".ini": result-le.ini has 13, which leaves
      // 2, "le". GoogleTest does not accept the hyphen or the dot in a test name.
      return std::string(row.param.file).substr(7, std::string(row.param.file).size() - 11);
    });

// The ANSI code page would turn the character into "?"; UTF-16 with its mark keeps it, and the
// profile functions read that as well.
TEST(TIniTextTest, AnAnsiFileGainingACharacterOutsideCodePage1252IsWrittenInUtf16) {
  TIniText ini(Fixture("result-ansi.ini"));
  ASSERT_TRUE(ini.WriteString("Survey", "Office", "\xE4\xB8\xAD"));
  // The complete file changes its encoding, not just the new line, so the accented name and the
  // euro sign have to be converted along with it.
  EXPECT_EQ(ini.Text(), *os::EncodeText("[Survey]\r\nName=Kwartaal 3 caf\xC3\xA9\r\n"
                                        "Price=\xE2\x82\xAC 12,50\r\nOffice=\xE4\xB8\xAD\r\n"
                                        "[Status]\r\nCanceled=1\r\n",
                                        os::TextEncoding::kUtf16Le));
}

// Each case would come back as something else. A line break would start a second line, S] would
// end the header early, and a=b would be split into key a with a value starting with b. A key
// starting with [ or ; would look like a header or a comment, and a blank key has no name. A
// refusal returns false and leaves the text as it was.
TEST(TIniTextTest, WritesThatWouldNotReadBackAreRefused) {
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "two\r\nlines"},
      {"S", "k", "line\nbreak"},
      {"S", "k\n[Other]", "v"},
      {"S\r\nx=1", "k", "v"},
      {"S]", "k", "v"},
      {"S", "a=b", "v"},
      {"S", "", "v"},
      {"S", "  ", "v"},
      {"S", "[k", "v"},
      {"S", ";k", "v"},
  };
  for (const auto& c : cases) {
    TIniText ini("[S]\r\nk=old\r\n");
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.Text(), "[S]\r\nk=old\r\n");
  }
}

// Unlike reading, erasing covers all blocks of the name; if the second [GONE] stayed, it would
// become the first and its keys would suddenly be visible. A block reaches to the next header, so
// its comment goes too. Erasing a missing section succeeds without a change.
TEST(TIniTextTest, EraseSectionRemovesEveryBlockOfThatName) {
  TIniText ini("[Keep]\r\na=1\r\n[Gone]\r\nb=2\r\n; its comment\r\n[keep2]\r\n[GONE]\r\nc=3\r\n");
  ASSERT_TRUE(ini.EraseSection("gone"));
  EXPECT_EQ(ini.Text(), "[Keep]\r\na=1\r\n[keep2]\r\n");
  ASSERT_TRUE(ini.EraseSection("Missing"));
  EXPECT_EQ(ini.Text(), "[Keep]\r\na=1\r\n[keep2]\r\n");
}

// All spellings have to go, because removing just k=1 would bring K=3 to light as the current
// value. The k of section T is not touched.
TEST(TIniTextTest, DeleteKeyRemovesEveryLineOfTheKey) {
  TIniText ini("[S]\r\nk=1\r\nother=2\r\nK=3\r\n[T]\r\nk=4\r\n");
  ASSERT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_FALSE(ini.ValueExists("S", "k"));
  EXPECT_EQ(ini.Text(), "[S]\r\nother=2\r\n[T]\r\nk=4\r\n");
}

TEST(TIniTextTest, IntegersAndSwitches) {
  // Both 0x1F and $1F are read as hexadecimal, 31. Text, an empty value, a missing key and
  // 99999999999, which does not fit in 32 bits, give the caller's default of -1. For switches any
  // number but 0 is true, and a word such as yes is no number, so it gives the default, whichever
  // that is.
  TIniText ini(
      "[N]\r\ndec=12\r\nneg=-3\r\nhex=0x1F\r\ndollar=$1F\r\ntext=abc\r\nempty=\r\n"
      "big=99999999999\r\nzero=0\r\ntwo=2\r\nyes=yes\r\n");
  const struct {
    const char* key;
    int expected;
  } numbers[] = {{"dec", 12},  {"neg", -3},   {"hex", 31}, {"dollar", 31},
                 {"text", -1}, {"empty", -1}, {"big", -1}, {"missing", -1}};
  for (const auto& c : numbers) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.expected) << c.key;
  EXPECT_FALSE(ini.ReadBool("N", "zero", true));
  EXPECT_TRUE(ini.ReadBool("N", "two", false));
  EXPECT_TRUE(ini.ReadBool("N", "yes", true));
  EXPECT_FALSE(ini.ReadBool("N", "yes", false));

  ASSERT_TRUE(ini.WriteInteger("N", "dec", -40));
  ASSERT_TRUE(ini.WriteBool("N", "zero", true));
  EXPECT_EQ(ini.ReadString("N", "dec", ""), "-40");
  // Switches are stored as digits, so true is written as 1.
  EXPECT_EQ(ini.ReadString("N", "zero", ""), "1");
}

// ---- Ini files on disk --------------------------------------------------------------------

class TIniFileTest : public ::testing::Test {
 protected:
  test::ScratchDir dir_;
};

TEST_F(TIniFileTest, MissingFileReadsAsEmptyAndIsCreatedByAWrite) {
  TIniFile ini(dir_.At("status.ini"));
  EXPECT_EQ(ini.ReadString("Status", "Canceled", "default"), "default");
  // Removing something from a missing file counts as success, since the wanted state already
  // holds, and must not leave an empty file behind.
  EXPECT_TRUE(ini.DeleteKey("Status", "Canceled"));
  EXPECT_TRUE(ini.EraseSection("Status"));
  EXPECT_FALSE(std::filesystem::exists(dir_.At("status.ini")));  // nothing to change

  ASSERT_TRUE(ini.WriteString("Status", "Canceled", "1"));
  EXPECT_EQ(dir_.ReadFile("status.ini"), "[Status]\r\nCanceled=1\r\n");
}

// Two objects on one path stand for two programs that share a file. Neither may keep an earlier
// copy of the text, or a write through one would undo a change made by the other.
TEST_F(TIniFileTest, EveryOperationSeesTheFileAsItIsNow) {
  dir_.WriteFile("shared.ini", "[S]\nk=1\n");
  TIniFile first(dir_.At("shared.ini"));
  TIniFile second(dir_.At("shared.ini"));
  EXPECT_EQ(second.ReadString("S", "k", ""), "1");
  ASSERT_TRUE(first.WriteString("S", "k", "2"));
  EXPECT_EQ(second.ReadString("S", "k", ""), "2");
  dir_.WriteFile("shared.ini", "[S]\r\nk=3\r\n");
  EXPECT_EQ(first.ReadString("S", "k", ""), "3");
  ASSERT_TRUE(second.EraseSection("S"));
  // The file remains, with no bytes, when its last section is erased.
  EXPECT_EQ(dir_.ReadFile("shared.ini"), "");
}

// The failure is reported by the return value, without an exception, and the missing folders are
// not created.
TEST_F(TIniFileTest, WriteIntoAMissingFolderFailsQuietly) {
  TIniFile ini(dir_.At("no/such/folder/status.ini"));
  EXPECT_FALSE(ini.WriteString("Status", "Canceled", "1"));
  EXPECT_FALSE(ini.WriteBool("Status", "Canceled", true));
  EXPECT_FALSE(std::filesystem::exists(dir_.At("no")));
}

// A folder stands where the file should be. Reading falls back to the default as for a missing
// file, but a write must tell the two apart: a missing file may be created, while one that cannot
// be read may hold content that would be lost.
TEST_F(TIniFileTest, WhatCannotBeReadIsNeverOverwritten) {
  dir_.MakeDirs("folder.ini");
  dir_.WriteFile("folder.ini/inside", "kept");
  TIniFile ini(dir_.At("folder.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  EXPECT_FALSE(ini.WriteString("S", "k", "v"));
  EXPECT_EQ(dir_.ReadFile("folder.ini/inside"), "kept");
}

// Files may not grow beyond a limit for the life of the object, and the signal that would
// end the process is ignored, so that writes simply fail. Works for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // The signal is ignored before the limit is lowered, so there is no moment in which a large
    // write could end the process.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Just the soft limit is lowered. The hard limit stays, because without special rights a
    // process could not raise it again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the limit and the handler a second time, possibly while another object
  // still relies on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(TIniFileTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = "[Status]\r\nCanceled=1\r\n; comment\r\n";
  dir_.WriteFile("status.ini", old);
  TIniFile ini(dir_.At("status.ini"));
  {
    // The old file has 33 bytes and fits in 64; the new text would need 249, so the write breaks
    // off. The braces end the limit before the checks below, as it applies to the whole process.
    FileSizeLimit limit(64);
    EXPECT_FALSE(ini.WriteString("Status", "Receiptstring", std::string(200, 'x')));
  }
  EXPECT_EQ(dir_.ReadFile("status.ini"), old);
  // The folder must hold nothing but the original, so a failed write may not leave a partly
  // written helper file either.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"status.ini"});
}

}  // namespace
}  // namespace sekuvo

/*
 * Loads version resources from fixture libraries, a driver, raw blocks and the running program,
 * and checks what TFileVersionInfo makes of them. A load sets the error code, the raw data, the
 * tree below RootBlock and the two lists, translations and string tables, so the tests look at
 * ErrorCode before trusting the rest. Damaged input is made by changing bytes in a fresh copy of a
 * good fixture and loading that. GetVersionSummary, which condenses one file into a small record,
 * is tested at the end.
 */
#include "platform/FVerInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/VersionResource.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

const std::string kFixtures = std::string(SEKUVO_FIXTURES_DIR) + "/version/";

// Binary mode matters because the tests patch bytes at fixed offsets, which newline translation
// would shift. A file that cannot be opened gives an empty string and no failure here; the
// callers' own checks must notice it.
std::string FixtureBytes(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The raw 32-bit block of the test library, as the system hands it over.
std::string WideBlock() {
  std::string block;
  // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. On
  // failure the callers go on with whatever the block holds.
  EXPECT_TRUE(os::GetFileVersionInfo(kFixtures + "proef32.dll", block));
  return block;
}

// Stores the low byte first: 0xFFF0 becomes F0 FF. Both offset and offset + 1 must lie inside the
// string, because the index operator does not check them.
void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// The project version of this build, as CMake records it in its cache.
std::string ProjectVersion() {
  std::ifstream cache(std::string(SEKUVO_BUILD_DIR) + "/CMakeCache.txt");
  const std::string prefix = "CMAKE_PROJECT_VERSION:STATIC=";
  for (std::string line; std::getline(cache, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // starts-with test.
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  // Empty when the cache or the entry is missing. The comparison with the program's version then
  // fails, since that text contains three dots.
  return {};
}

// The parameter is a fixture's file name. One set of expectations serves both libraries, so they
// must carry the same version resource.
class PeLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(PeLibrary, ReadsFixedInformationTranslationsAndStrings) {
  TFileVersionInfo info;
  info.LoadFromFile(kFixtures + GetParam());
  ASSERT_EQ(info.ErrorCode(), 0);
  EXPECT_EQ(info.FileName(), kFixtures + GetParam());
  EXPECT_EQ(info.Signature(), 0xFEEF04BDu);
  EXPECT_EQ(info.StrucVersion(), 0x00010000u);
  // Comparing arrays shows all four numbers in one failure message.
  EXPECT_EQ((std::array{info.FileMajor(), info.FileMinor(), info.FileRelease(), info.FileBuild()}),
            (std::array{5, 0, 2, 1}));
  EXPECT_EQ((std::array{info.ProductMajor(), info.ProductMinor(), info.ProductRelease(),
                        info.ProductBuild()}),
            (std::array{5, 3, 0, 0}));
  EXPECT_EQ(info.FileFlagsMask(), 0x3Fu);
  EXPECT_EQ(info.FileOS(), 0x00040004u);  // VOS_NT_WINDOWS32
  EXPECT_EQ(info.FileType(), 2u);         // VFT_DLL

  TFileVersionTranslations& translations = info.Translations();
  ASSERT_EQ(translations.Count(), 2);
  // The text is the language and then the code page, each as four hexadecimal digits: 0413 is the
  // language and 04E4 is 1252.
  EXPECT_EQ(translations[0].Text(), "041304E4");
  EXPECT_EQ(translations[0].Language(), 0x0413);
  EXPECT_EQ(translations[0].CodePage(), 1252);
  EXPECT_EQ(translations[1].Text(), "040904B0") << "written in lower case, read in upper case";
  // 1200 is 0x04B0, the second half of the entry's text. Language and code page must both match
  // within one entry: 1252 does occur, but only with language 0x0413, so the next search finds
  // nothing.
  EXPECT_EQ(translations.Find(0x0409, 1200), &translations[1]);
  EXPECT_EQ(translations.Find(0x0409, 1252), nullptr);

  TFileVersionStringBlocks& blocks = info.StringBlocks();
  ASSERT_EQ(blocks.Count(), 2);
  const TFileVersionStringBlock& dutch = blocks[0];
  EXPECT_EQ(dutch.Text(), "041304E4");
  EXPECT_EQ(dutch.GetString(vsCompanyName), "Proefbedrijf");
  EXPECT_EQ(dutch.GetString(vsFileDescription), "Proef Outlook MAPI");
  EXPECT_EQ(dutch.GetString(vsFileVersion), "5, 0, 2, 1");
  EXPECT_EQ(dutch.GetString(vsLegalCopyright), "\xC2\xA9 Proefbedrijf") << "UTF-16 to UTF-8";
  EXPECT_EQ(dutch.GetString(5), "") << "the first table has no OriginalFilename";
  ASSERT_EQ(dutch.Count(), 6);
  // Strings takes a position, GetString a kind. A name outside the known set gets the kind vsOther
  // but keeps its place, so it can be reached by position.
  EXPECT_EQ(dutch.Strings(5).Kind(), vsOther);
  EXPECT_EQ(dutch.Strings(5).Name(), "Vrije tekst");
  EXPECT_EQ(dutch.Strings(5).Value(), "eigen naam");
  EXPECT_EQ(dutch.Strings(5).Position(), 5);
  EXPECT_EQ(blocks[1].GetString(vsOriginalFilename), "proef.dll");
  EXPECT_EQ(blocks[1].GetString(vsFileVersion), "5.0.2.1");
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, PeLibrary,
                         ::testing::Values("proef32.dll", "proef64.dll"));

TEST(FileVersionInfo, TheQueryFunctionReadsTheSameStrings) {
  TFileVersionInfo info;
  // Set before the load, because it decides how the load collects the strings.
  info.SetUseQueryApi(true);
  info.LoadFromFile(kFixtures + "proef32.dll");
  ASSERT_EQ(info.ErrorCode(), 0);
  // The translations come from \VarFileInfo\Translation; only the known names can be asked.
  ASSERT_EQ(info.Translations().Count(), 2);
  EXPECT_EQ(info.Translations()[1].Text(), "040904B0");
  ASSERT_EQ(info.StringBlocks().Count(), 2);
  // One less than the six strings of the direct read: the free name Vrije tekst is not among the
  // known names, so it is not asked for.
  EXPECT_EQ(info.StringBlocks()[0].Count(), 5);
  EXPECT_EQ(info.StringBlocks()[0].GetString(vsLegalCopyright), "\xC2\xA9 Proefbedrijf");
  EXPECT_EQ(info.StringBlocks()[1].GetString(vsOriginalFilename), "proef.dll");
}

TEST(FileVersionInfo, ReadsThe16BitLayoutAndVirtualDeviceDrivers) {
  TFileVersionInfo block;
  block.LoadFromData(FixtureBytes("proef16.bin"));
  TFileVersionInfo driver;
  driver.LoadFromFile(kFixtures + "proef.vxd");
  // The driver wraps the same block that is loaded raw, so both objects must give identical
  // answers.
  for (TFileVersionInfo* info : {&block, &driver}) {
    ASSERT_EQ(info->ErrorCode(), 0);
    EXPECT_EQ(
        (std::array{info->FileMajor(), info->FileMinor(), info->FileRelease(), info->FileBuild()}),
        (std::array{4, 10, 3, 1998}));
    EXPECT_EQ(info->FileType(), 5u);  // VFT_VXD
    ASSERT_EQ(info->Translations().Count(), 1);
    EXPECT_EQ(info->Translations()[0].Text(), "040904E4");
    ASSERT_EQ(info->StringBlocks().Count(), 1);
    EXPECT_EQ(info->StringBlocks()[0].GetString(vsOriginalFilename), "PROEF.VXD");
    EXPECT_EQ(info->StringBlocks()[0].GetString(vsFileDescription), "Proef stuurprogramma");
  }
  // The bytes taken out of the driver must equal the bare block exactly, without padding or header
  // bytes around it.
  EXPECT_EQ(driver.Data(), FixtureBytes("proef16.bin"));
  EXPECT_NE(dynamic_cast<const TAnsiVersionBlock*>(driver.RootBlock()), nullptr);
}

TEST(FileVersionInfo, TheProgramsOwnBlockCarriesTheBuildsVersion) {
  TFileVersionInfo info;
  info.LoadFromFile(os::ProgramFileName());
  ASSERT_EQ(info.ErrorCode(), 0);
  EXPECT_NE(dynamic_cast<const TWideVersionBlock*>(info.RootBlock()), nullptr);
  const std::string version =
      std::to_string(info.FileMajor()) + "." + std::to_string(info.FileMinor()) + "." +
      std::to_string(info.FileRelease()) + "." + std::to_string(info.FileBuild());
  // The left side has four numbers, so the project version must be written with four parts as
  // well; a shorter one such as 1.0 would not match.
  EXPECT_EQ(version, ProjectVersion());
  // These product numbers and the 1.0 text below are fixed here and must be changed together with
  // the product version.
  EXPECT_EQ(info.ProductMajor(), 1);
  EXPECT_EQ(info.ProductMinor(), 0);
  ASSERT_EQ(info.Translations().Count(), 1);
  EXPECT_EQ(info.Translations()[0].Text(), "041304E4");
  ASSERT_EQ(info.StringBlocks().Count(), 1);
  const TFileVersionStringBlock& strings = info.StringBlocks()[0];
  EXPECT_EQ(strings.GetString(vsOriginalFilename), "sekuvo");
  EXPECT_EQ(strings.GetString(vsCompanyName), "Zebdal");
  EXPECT_EQ(strings.GetString(vsInternalName), "Sekuvo");
  EXPECT_EQ(strings.GetString(vsProductName), "Sekuvo");
  EXPECT_EQ(strings.GetString(vsProductVersion), "1.0");
  EXPECT_EQ(strings.GetString(vsFileVersion), ProjectVersion());
  EXPECT_EQ(strings.GetString(vsLegalCopyright), "\xC2\xA9 Zebdal");
  EXPECT_FALSE(strings.GetString(vsFileDescription).empty());

  TFileVersionInfo viaQuery;
  viaQuery.SetUseQueryApi(true);
  viaQuery.LoadFromFile(os::ProgramFileName());
  ASSERT_EQ(viaQuery.StringBlocks().Count(), 1);
  // The query route finds only known names, so equal counts mean that the program's table has no
  // free ones.
  EXPECT_EQ(viaQuery.StringBlocks()[0].Count(), strings.Count());
}

TEST(FileVersionInfo, FilesWithoutVersionResourceHaveEmptyLists) {
  test::ScratchDir dir;
  // Two bytes pass for the start of an MZ file but end long before the header field at 0x3C, which
  // must not be read past the end.
  dir.WriteFile("short.vxd", "MZ");
  struct Case {
    std::string file;
    int32_t error;
  };
  for (const Case& c : {Case{kFixtures + "other32.dll", os::kErrorResourceTypeNotFound},
                        Case{kFixtures + "proef.rc", os::kErrorResourceTypeNotFound},
                        Case{dir.At("short.vxd"), os::kErrorResourceTypeNotFound},
                        Case{dir.At("missing.dll"), os::kErrorFileNotFound}}) {
    TFileVersionInfo info;
    info.LoadFromFile(c.file);
    EXPECT_EQ(info.ErrorCode(), c.error) << c.file;
    // After a failed load the object can still be asked anything checked here: it answers with
    // zeros and empty lists and does not throw.
    EXPECT_EQ(info.DataSize(), 0) << c.file;
    EXPECT_EQ(info.Translations().Count(), 0) << c.file;
    EXPECT_EQ(info.StringBlocks().Count(), 0) << c.file;
    EXPECT_EQ(info.FileMajor(), 0) << c.file;
  }
}

TEST(FileVersionInfo, DamagedDriversHaveNoVersionResource) {
  const std::string driver = FixtureBytes("proef.vxd");
  struct Case {
    const char* what;
    size_t offset;
    char value;
  };
  test::ScratchDir dir;
  // The LE header of this fixture starts at 0x80, the offset kept at 0x3C. Changing that to 0x20
  // puts it inside the 64-byte MZ header. Byte 0xBB is the top one of a little-endian offset, so
  // 0x10 there means at least 0x10000000, far past the end. The entries from 0x200 on damage the
  // resource's own header.
  for (const Case& c :
       {Case{"no MZ", 0, 'N'}, Case{"LE header inside the MZ header", 0x3C, 0x20},
        Case{"no LE signature", 0x81, 'X'}, Case{"big-endian bytes", 0x82, 1},
        Case{"big-endian words", 0x83, 1}, Case{"resource table beyond the end", 0x80 + 0xBB, 0x10},
        Case{"resource table too small", 0x80 + 0xBC, 4}, Case{"no 0xFF before the type", 0x200, 0},
        Case{"not a version resource", 0x201, 6}, Case{"not number 1", 0x204, 2},
        Case{"resource larger than its table", 0x208, 0x7F}}) {
    // A new copy for each case, so that one fault alone must be enough for the refusal.
    std::string damaged = driver;
    damaged[c.offset] = c.value;
    dir.WriteFile("damaged.vxd", damaged);
    TFileVersionInfo info;
    info.LoadFromFile(dir.At("damaged.vxd"));
    EXPECT_EQ(info.ErrorCode(), os::kErrorResourceTypeNotFound) << c.what;
    EXPECT_EQ(info.DataSize(), 0) << c.what;
  }
}

TEST(FileVersionInfo, EveryTruncatedBlockGivesAnErrorCode) {
  for (const std::string& whole : {FixtureBytes("proef16.bin"), WideBlock()}) {
    ASSERT_GT(whole.size(), 100u);
    // Runs through each proper prefix, up to the one that lacks just the last byte. Length 0 has a
    // code of its own; the others are invalid data, even where the cut falls deep inside the
    // strings.
    for (size_t length = 0; length < whole.size(); ++length) {
      TFileVersionInfo info;
      info.LoadFromData(whole.substr(0, length));
      EXPECT_EQ(info.ErrorCode(), length == 0 ? os::kErrorNoData : os::kErrorInvalidData)
          << "length " << length;
      EXPECT_EQ(info.StringBlocks().Count(), 0);
    }
  }
}

TEST(FileVersionInfo, DamagedFixedInformation) {
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
    int32_t error;
  };
  // The 32-bit root: length, value length (52) at 2, the key, the fixed information at 40.
  for (const Case& c : {Case{"wrong signature", 40, 0x04BE, os::kErrorBadFormat},
                        Case{"wrong structure version", 46, 2, os::kErrorBadFormat},
                        Case{"no fixed information", 2, 0, os::kErrorCantRead},
                        Case{"fixed information too short", 2, 15, os::kErrorInvalidData},
                        Case{"root longer than the resource", 0, 0xFFFF, os::kErrorInvalidData},
                        Case{"root shorter than its header", 0, 4, os::kErrorInvalidData}}) {
    std::string block = WideBlock();
    PutWord(block, c.offset, c.value);
    TFileVersionInfo info;
    info.LoadFromData(block);
    EXPECT_EQ(info.ErrorCode(), c.error) << c.what;
    EXPECT_EQ(info.StringBlocks().Count(), 0) << c.what;
  }
}

TEST(FileVersionInfo, AChildBlockThatDoesNotFitEndsItsParentsList) {
  std::string block = WideBlock();
  TFileVersionInfo whole;
  whole.LoadFromData(block);
  // The undamaged block is parsed first to learn where the string starts. The pointer belongs to
  // the tree of whole, which therefore has to stay alive while the offset is read.
  const TVersionBlock* second =
      whole.RootBlock()->Find("StringFileInfo\\041304E4\\FileDescription");
  ASSERT_NE(second, nullptr);
  // The first word of a block is its length; 0xFFF0 claims 65520 bytes, more than its parent can
  // hold.
  PutWord(block, second->Offset(), 0xFFF0);

  TFileVersionInfo info;
  info.LoadFromData(block);
  ASSERT_EQ(info.ErrorCode(), 0);
  ASSERT_EQ(info.StringBlocks().Count(), 2);
  // FileDescription is the second string, so only CompanyName before it survives and the strings
  // after it are dropped. The next table is still found complete, so the damage stays within one
  // parent.
  ASSERT_EQ(info.StringBlocks()[0].Count(), 1);
  EXPECT_EQ(info.StringBlocks()[0].GetString(vsCompanyName), "Proefbedrijf");
  EXPECT_EQ(info.StringBlocks()[1].GetString(vsOriginalFilename), "proef.dll");
}

TEST(FileVersionInfo, QueryValueReportsWhatIsMissing) {
  TFileVersionInfo info;
  EXPECT_EQ(info.ErrorCode(), -1) << "before the first read";
  // QueryValue sets the error code itself, so the -1 from before the first read is replaced even
  // though nothing was loaded.
  EXPECT_EQ(info.QueryValue("\\"), nullptr);
  EXPECT_EQ(info.ErrorCode(), os::kErrorNoData);

  info.LoadFromFile(kFixtures + "proef32.dll");
  ASSERT_EQ(info.ErrorCode(), 0);
  const TVersionBlock* name = info.QueryValue("\\StringFileInfo\\040904b0\\originalfilename");
  ASSERT_NE(name, nullptr) << "paths are compared without case";
  EXPECT_EQ(name->ValueAsText(), "proef.dll");
  // Three outcomes differ here: a block with a value is returned, an absent name gives
  // kErrorNoMoreItems, and a block that exists only to hold others gives kErrorCantRead. Both
  // failures return null, so the code is needed to tell them apart.
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\CompanyName"), nullptr);
  EXPECT_EQ(info.ErrorCode(), os::kErrorNoMoreItems);
  EXPECT_EQ(info.QueryValue("\\StringFileInfo"), nullptr);
  EXPECT_EQ(info.ErrorCode(), os::kErrorCantRead) << "a block without value";

  EXPECT_EQ(info.RootBlock()->Key(), "VS_VERSION_INFO");
  EXPECT_EQ(info.RootBlock()->Find("stringfileinfo")->UpperKey(), "STRINGFILEINFO");
  // The count is one past the last valid index. Going out of range throws, unlike a search, which
  // returns null.
  EXPECT_THROW(info.RootBlock()->Items(info.RootBlock()->Count()), EListError);
  EXPECT_THROW(info.StringBlocks()[2], EListError);
}

TEST(FileVersionInfo, ALoadReplacesEverythingOfTheLastOne) {
  TFileVersionInfo info;
  info.LoadFromFile(kFixtures + "proef32.dll");
  ASSERT_EQ(info.StringBlocks().Count(), 2);
  // The second load fails, yet it must still clear what the first one left. Only the file name and
  // the error describe the new attempt.
  info.LoadFromFile(kFixtures + "other32.dll");
  EXPECT_NE(info.ErrorCode(), 0);
  EXPECT_EQ(info.FileName(), kFixtures + "other32.dll");
  EXPECT_EQ(info.FileMajor(), 0);
  EXPECT_EQ(info.Translations().Count(), 0);
  EXPECT_EQ(info.StringBlocks().Count(), 0);
  EXPECT_EQ(info.RootBlock(), nullptr);
}

TEST(FileVersionInfo, StringKindsIgnoreCase) {
  EXPECT_EQ(StringKindOf("CompanyName"), vsCompanyName);
  EXPECT_EQ(StringKindOf("originalfilename"), vsOriginalFilename);
  EXPECT_EQ(StringKindOf("OLESelfRegister"), 13);
  // The beginning of a known name is not enough; the whole name has to match.
  EXPECT_EQ(StringKindOf("OriginalFile"), vsOther);
}

TEST(GetVersionSummary, TakesNumbersAndStringsFromTheFirstTable) {
  struct Case {
    std::string file;
    int32_t versionFirst, versionSecond;
    std::string description;
  };
  // The first two files write the same version with commas and with dots, and both must give 5 and
  // 0. The third has a two-digit second number, which must come out as 12 and not as 1.
  for (const Case& c :
       {Case{kFixtures + "proef32.dll", 5, 0, "Proef Outlook MAPI"},      // "5, 0, 2, 1"
        Case{kFixtures + "dots32.dll", 5, 0, "Proef Outlook MAPI"},       // "5.0.2.1"
        Case{kFixtures + "second32.dll", 6, 12, "Proef Outlook MAPI"},    // "6, 12, 3, 4"
        Case{kFixtures + "proef.vxd", 4, 10, "Proef stuurprogramma"}}) {  // "4.10.3.1998"
    TVersionSummary summary;
    ASSERT_TRUE(GetVersionSummary(c.file, summary)) << c.file;
    EXPECT_EQ(summary.versionFirst, c.versionFirst) << c.file;
    EXPECT_EQ(summary.versionSecond, c.versionSecond) << c.file;
    EXPECT_EQ(summary.fileDescription, c.description) << c.file;
  }
  TVersionSummary summary;
  ASSERT_TRUE(GetVersionSummary(kFixtures + "proef32.dll", summary));
  EXPECT_EQ(summary.fileMajor, 5);
  EXPECT_EQ(summary.fileMinor, 0);
  EXPECT_EQ(summary.internalName, "proef");
}

TEST(GetVersionSummary, AFileWithoutVersionInformationGivesFalseAndNothing) {
  TVersionSummary summary;
  // A value left from earlier use. It must be 0 after the failed call, so a caller who reuses a
  // summary does not see the numbers of another file.
  summary.fileMajor = 9;
  EXPECT_FALSE(GetVersionSummary(kFixtures + "other32.dll", summary));
  EXPECT_EQ(summary.fileMajor, 0);
  EXPECT_EQ(summary.fileDescription, "");
}

}  // namespace
}  // namespace sekuvo

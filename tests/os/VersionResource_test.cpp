/*
 * Checks how the version resource block is read out of library files, using fixtures and altered
 * copies of them. The tests call GetFileVersionInfo, then compare the block or, after a refusal,
 * the code from GetLastError. The truncation and damage tests load a good library into a string,
 * cut it or patch it with PutDword, write it to a scratch directory and read that copy back. The
 * last test covers ReadFileBytes, which reads a range of a file.
 */
#include "os/VersionResource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/Resources.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

const std::string kFixtures = std::string(SEKUVO_FIXTURES_DIR) + "/version/";

// Shifts the bytes in from the highest offset down, since they lie low byte first: 80 00 00 00
// gives 0x80. Four bytes must exist at the offset, as the index is not checked.
uint32_t DwordOf(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// Overwrites four bytes in place, low byte first: 0xFFFF014C becomes 4C 01 FF FF.
void PutDword(std::string& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// The 32-bit layout begins with its length word, the value length, the type and the UTF-16 key.
void ExpectVersionBlock(const std::string& block) {
  // A failure here leaves this function only, before the fixed offsets below are read; the calling
  // test goes on.
  ASSERT_GT(block.size(), 40u);
  EXPECT_EQ(static_cast<uint8_t>(block[0]) | static_cast<uint8_t>(block[1]) << 8,
            static_cast<int>(block.size()));
  // The key is 15 UTF-16 characters, so 30 bytes from offset 6. The explicit length is needed
  // because the literal holds NUL bytes.
  EXPECT_EQ(block.substr(6, 30), std::string("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30));
}

TEST(VersionResource, ReadsTheBlockOfPe32AndPe32PlusLibraries) {
  std::string block32, block64;
  ASSERT_TRUE(GetFileVersionInfo(kFixtures + "proef32.dll", block32)) << GetLastError();
  ASSERT_TRUE(GetFileVersionInfo(kFixtures + "proef64.dll", block64)) << GetLastError();
  ExpectVersionBlock(block32);
  EXPECT_EQ(block32, block64) << "both libraries carry the resource of proef.rc";
}

TEST(VersionResource, FilesWithoutVersionResourceHaveNone) {
  struct Case {
    std::string file;
    uint32_t error;
  };
  for (const Case& c : {Case{kFixtures + "other32.dll", kErrorResourceTypeNotFound},
                        Case{kFixtures + "proef.rc", kErrorResourceTypeNotFound},
                        Case{kFixtures + "proef.vxd", kErrorResourceTypeNotFound},
                        Case{kFixtures + "missing.dll", kErrorFileNotFound},
                        Case{kFixtures + "missing/proef.dll", kErrorPathNotFound},
                        Case{kFixtures, kErrorAccessDenied}}) {
    std::string block = "unchanged";
    // Clears the code of the previous round, so that each refusal has to set its own.
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfo(c.file, block)) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
    EXPECT_EQ(block, "unchanged") << c.file;
  }
}

TEST(VersionResource, TheProgramsOwnFileGivesTheEmbeddedBlock) {
  std::string block;
  ASSERT_TRUE(GetFileVersionInfo(ProgramFileName(), block));
  EXPECT_EQ(block, FindOwnResource(kResourceTypeVersion, kVersionResourceId));

  // Recognised by its real path, also through a symbolic link.
  test::ScratchDir dir;
  const std::string link = dir.At("link-to-program");
  ASSERT_EQ(symlink(ProgramFileName().c_str(), link.c_str()), 0);
  std::string linked;
  ASSERT_TRUE(GetFileVersionInfo(link, linked));
  EXPECT_EQ(linked, block);
}

TEST(VersionResource, ATruncatedLibraryNeverReadsBeyondItsEnd) {
  std::string whole;
  ASSERT_TRUE(ReadWholeFile(kFixtures + "proef32.dll", whole));
  std::string block;
  ASSERT_TRUE(GetFileVersionInfo(kFixtures + "proef32.dll", block));
  test::ScratchDir dir;
  // Every length: the block comes out whole once the file holds it, else there is none.
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = dir.WriteFile("cut.dll", whole.substr(0, length));
    // New for each length, so that a block found in an earlier round cannot satisfy the
    // comparison.
    std::string found;
    if (GetFileVersionInfo(cut, found)) {
      EXPECT_EQ(found, block) << "length " << length;
    } else {
      EXPECT_EQ(GetLastError(), kErrorResourceTypeNotFound) << "length " << length;
    }
  }
}

TEST(VersionResource, DamagedHeadersMeanNoVersionResource) {
  std::string whole;
  ASSERT_TRUE(ReadWholeFile(kFixtures + "proef32.dll", whole));
  const uint32_t pe = DwordOf(whole, 0x3C);
  // The PE signature takes 4 bytes and the file header 20, hence 24.
  const size_t optionalHeader = pe + 24;
  // In a PE32 optional header the data directories start at 96, 8 bytes each, and resources are
  // the third. PE32+ starts them at 112, so this offset fits proef32.dll only.
  const size_t resourceDirectory = optionalHeader + 96 + 2 * 8;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  test::ScratchDir dir;
  for (const Case& c : {
           // Each patch replaces four bytes. This one writes 4E 5A, "NZ", at the start; the
           // section count case keeps the machine word 0x014C and sets the count behind it to
           // 0xFFFF.
           Case{"no MZ", 0, 0x00005A4E},
           Case{"PE header beyond the end", 0x3C, 0xFFFFFFF0},
           Case{"no PE signature", pe, 0x00004550 ^ 0x01},
           Case{"section count beyond the end", pe + 4, 0xFFFF014C},
           Case{"unknown optional header", optionalHeader, 0x0000010A},
           Case{"no resource directory", resourceDirectory, 0},
           Case{"resource directory outside every section", resourceDirectory, 0x7FFFFFF0},
       }) {
    std::string damaged = whole;
    PutDword(damaged, c.offset, c.value);
    const std::string file = dir.WriteFile("damaged.dll", damaged);
    std::string block;
    EXPECT_FALSE(GetFileVersionInfo(file, block)) << c.what;
    EXPECT_EQ(GetLastError(), kErrorResourceTypeNotFound) << c.what;
  }
}

TEST(VersionResource, ReadsRangesOfAFile) {
  test::ScratchDir dir;
  const std::string file = dir.WriteFile("bytes", "0123456789");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, 2, 5, bytes));
  EXPECT_EQ(bytes, "23456");
  // An empty range that starts exactly at the end, 10 + 0 = 10, is still inside the file.
  ASSERT_TRUE(ReadFileBytes(file, 10, 0, bytes));
  EXPECT_EQ(bytes, "");

  bytes = "unchanged";
  EXPECT_FALSE(ReadFileBytes(file, 8, 3, bytes));
  EXPECT_EQ(GetLastError(), kErrorHandleEof);
  // The offset plus one wraps round to 0, so a check on that sum alone would let this range
  // through.
  EXPECT_FALSE(ReadFileBytes(file, UINT64_MAX, 1, bytes));
  EXPECT_EQ(GetLastError(), kErrorHandleEof);
  EXPECT_EQ(bytes, "unchanged");
  EXPECT_FALSE(ReadFileBytes(dir.At("missing"), 0, 1, bytes));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace sekuvo::os

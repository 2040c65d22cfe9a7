/*
 * Checks the helpers that choose a private temporary directory and create files in it, and the one
 * that strips accelerator marks from captions. The fixture points TMPDIR at a scratch directory,
 * so the temp-file tests never meet a private directory left by an earlier run. The caption cases
 * are a plain table and touch no files.
 */
#include "platform/SKVUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

using test::ScopedEnv;
using test::ScratchDir;

class TempFilesTest : public ::testing::Test {
 protected:
  std::string PrivateDir() const { return dir_.At("sekuvo-" + std::to_string(getuid()) + "/"); }

  ScratchDir dir_;
  // Must stay below dir_, whose path initialises it. Destruction runs in reverse, so TMPDIR is
  // restored before the directory goes.
  ScopedEnv tmpdir_{"TMPDIR", dir_.Path()};
};

TEST_F(TempFilesTest, TemporaryDirectoryIsThePrivateOneWithSeparator) {
  EXPECT_EQ(GetTempDirectory(), PrivateDir());
  EXPECT_TRUE(std::filesystem::is_directory(PrivateDir()));
}

TEST_F(TempFilesTest, DirectoryOpenToOthersIsUnavailable) {
  dir_.MakeDirs("sekuvo-" + std::to_string(getuid()));
  ASSERT_EQ(chmod(PrivateDir().c_str(), 0777), 0);
  EXPECT_EQ(GetTempDirectory(), "");
  EXPECT_EQ(CreateTempFileName("SKV"), "");
}

TEST_F(TempFilesTest, TempFileNamesAreNewEmptyAndUnique) {
  const std::string first = CreateTempFileName("SKVLOG");
  const std::string second = CreateTempFileName("SKVLOG");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    const std::filesystem::path file(path);
    EXPECT_EQ(file.parent_path().string() + "/", PrivateDir());
    EXPECT_EQ(file.filename().string().substr(0, 3), "SKV");
    EXPECT_EQ(file.extension(), ".tmp");
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
  }
}

struct CaptionCase {
  const char* caption;
  const char* expected;
};

TEST(StripAccelerator, RemovesAmpersandsAndAFinalColon) {
  // Ampersands go even when doubled, but only one colon goes, and only at the very end: "Twee::"
  // keeps its first colon.
  const CaptionCase cases[] = {
      {"&Internet e-mailadres:", "Internet e-mailadres"},
      {"Opslaan a&ls...", "Opslaan als..."},
      {"&&Dubbel&&", "Dubbel"},
      {"Tijd: 10:30", "Tijd: 10:30"},
      {"Twee::", "Twee:"},
      {"&:", ""},
      {"", ""},
  };
  for (const CaptionCase& c : cases) {
    EXPECT_EQ(StripAccelerator(c.caption), c.expected) << c.caption;
  }
}

}  // namespace
}  // namespace sekuvo

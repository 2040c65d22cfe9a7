/*
 * Checks the functions that turn a path into an absolute one without dots or repeated separators.
 * The long and short forms demand that the whole path exists, while the made form accepts a
 * missing tail if its characters are valid. Failures are expected as EInOutError, whose text holds
 * the function's name and the path exactly as the caller gave it. Each test works on a small tree
 * that the fixture builds anew.
 */
#include "platform/SysPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/Exception.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::ScopedCurrentDir;
using test::ScratchDir;

// <base>/Existing/Sub, <base>/Existing/file.txt and a directory whose name holds characters that
// are invalid only in a part that does not exist yet.
class SysPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirs("Existing/Sub");
    dir_.MakeDirs("odd:name|here");
    dir_.WriteFile("Existing/file.txt", "x");
  }
  std::string At(const std::string& relative) const { return dir_.At(relative); }

  ScratchDir dir_;
};

TEST_F(SysPathsTest, LongFormOfExistingPaths) {
  EXPECT_EQ(SysGetLongPathName(At("Existing/file.txt")), At("Existing/file.txt"));
  EXPECT_EQ(SysGetLongPathName(At("Existing/./Sub/../file.txt")), At("Existing/file.txt"));
  EXPECT_EQ(SysGetLongPathName(dir_.Path() + "//Existing///Sub"), At("Existing/Sub"));
  // A trailing separator survives, so the result is not always the bare directory name.
  EXPECT_EQ(SysGetLongPathName(At("Existing/")), At("Existing/"));
  EXPECT_EQ(SysGetLongPathName(At("odd:name|here")), At("odd:name|here"));
  EXPECT_EQ(SysGetLongPathName("/"), "/");
  EXPECT_EQ(SysGetLongPathName("/.."), "/");
}

TEST_F(SysPathsTest, LongFormOfMissingPathRaisesWithThePath) {
  const std::string missing = At("Existing/missing.txt");
  EXPECT_EQ(MessageOf<EInOutError>([&] { SysGetLongPathName(missing); }),
            "SysGetLongPathName: Path not found: " + missing);
  EXPECT_EQ(MessageOf<EInOutError>([&] { SysGetLongPathName(""); }),
            "SysGetLongPathName: Path not found: ");
  // Here a regular file stands where a directory is needed. The system reports that differently
  // from a missing name, yet callers must get the same message.
  const std::string belowFile = At("Existing/file.txt/inner");
  EXPECT_EQ(MessageOf<EInOutError>([&] { SysGetLongPathName(belowFile); }),
            "SysGetLongPathName: Path not found: " + belowFile);
}

TEST_F(SysPathsTest, MadeLongFormKeepsTheMissingPart) {
  EXPECT_EQ(SysMakeLongPathName(At("Existing/New Folder/file.txt")),
            At("Existing/New Folder/file.txt"));
  // The dots are resolved although the last part is missing: Sub/.. falls away and new.log is
  // appended to Existing.
  EXPECT_EQ(SysMakeLongPathName(At("Existing/Sub/../new.log")), At("Existing/new.log"));
  EXPECT_EQ(SysMakeLongPathName(At("Existing/file.txt")), At("Existing/file.txt"));
  EXPECT_EQ(SysMakeLongPathName(At("odd:name|here/new.txt")), At("odd:name|here/new.txt"));
}

TEST_F(SysPathsTest, MadeLongFormRefusesInvalidCharactersInTheMissingPart) {
  // Each character is tried in a missing directory and in a missing last part, so checking just
  // one of the two would fail here.
  for (const char invalid : std::string("<>:\"|\\")) {
    const std::string path = At("Existing/New") + invalid + "Folder/file.txt";
    SCOPED_TRACE(path);
    EXPECT_EQ(MessageOf<EInOutError>([&] { SysMakeLongPathName(path); }),
              "SysMakeLongPathName: Path is invalid: " + path);
    const std::string inLastPart = At("Existing/new") + invalid + ".txt";
    EXPECT_EQ(MessageOf<EInOutError>([&] { SysMakeLongPathName(inLastPart); }),
              "SysMakeLongPathName: Path is invalid: " + inLastPart);
  }
  EXPECT_EQ(MessageOf<EInOutError>([&] { SysMakeLongPathName(""); }),
            "SysMakeLongPathName: Path is invalid: ");
}

TEST_F(SysPathsTest, RelativeNamesFollowTheCurrentDirectory) {
  {
    // The inner scope restores the old directory before the next change. Both objects also end
    // before the fixture's dir_, so the scratch directory is never current when it is removed.
    ScopedCurrentDir inExisting(At("Existing"));
    EXPECT_EQ(SysGetLongPathName("file.txt"), At("Existing/file.txt"));
    EXPECT_EQ(SysGetLongPathName("Sub/.."), At("Existing"));
    EXPECT_EQ(SysMakeLongPathName("../New/x.txt"), At("New/x.txt"));
    EXPECT_EQ(SysGetShortPathName("./file.txt"), At("Existing/file.txt"));
  }
  ScopedCurrentDir inSub(At("Existing/Sub"));
  // The name that resolved from Existing is missing from Sub, and the message keeps it relative as
  // passed.
  EXPECT_EQ(MessageOf<EInOutError>([] { SysGetLongPathName("file.txt"); }),
            "SysGetLongPathName: Path not found: file.txt");
}

TEST_F(SysPathsTest, ShortFormIsTheLongFormOfAnExistingPath) {
  EXPECT_EQ(SysGetShortPathName(At("Existing/Sub/../file.txt")), At("Existing/file.txt"));
  const std::string missing = At("Existing/New Folder");
  EXPECT_EQ(MessageOf<EInOutError>([&] { SysGetShortPathName(missing); }),
            "SysGetShortPathName: Path not found: " + missing);
}

}  // namespace
}  // namespace sekuvo

// Files opened by name: only regular files, never a wait on a pipe or device, size limits, and
// symbolic links followed under the protected-symlinks rule; writes through a link replace its
// target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

class SafeOpenTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch_;
};

std::string MakeFifo(const test::ScratchDir& dir) {
  const std::string path = dir.At("pipe");
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  return path;
}

std::string MakeSocket(const test::ScratchDir& dir) {
  const std::string path = dir.At("sock");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  return path;
}

// Each way of opening a file by name refuses what is not a regular file, at once.
TEST_F(SafeOpenTest, RefusesWhatIsNotARegularFile) {
  const struct {
    const char* kind;
    std::string path;
    uint32_t code;
  } cases[] = {
      {"directory", scratch_.Path(), kErrorIsDirectory},
      {"named pipe", MakeFifo(scratch_), kErrorIsFifo},
      {"device", "/dev/zero", kErrorIsDevice},
      {"socket", MakeSocket(scratch_), kErrorIsSocket},
  };
  const std::function<bool(const std::string&)> opens[] = {
      [](const std::string& path) {
        std::string data;
        return ReadWholeFile(path, data);
      },
      [](const std::string& path) {
        FileHandle handle = FileOpen(path, FileAccess::kRead, FileShare::kDenyNone);
        FileClose(handle);
        return handle != kInvalidFileHandle;
      },
      [](const std::string& path) {
        FileHandle handle = FileOpenAppend(path);
        FileClose(handle);
        return handle != kInvalidFileHandle;
      },
      [](const std::string& path) { return WriteFileAtomically(path, "data"); },
      [](const std::string& path) { return CheckRegularFile(path); },
  };
  for (const auto& c : cases) {
    for (const auto& open : opens) {
      EXPECT_FALSE(open(c.path)) << c.kind;
      EXPECT_EQ(GetLastError(), c.code) << c.kind;
    }
  }
}

TEST_F(SafeOpenTest, RefusesAFileAboveTheLimit) {
  const std::string file = scratch_.WriteFile("big.ini", std::string(100, 'x'));
  std::string data;
  EXPECT_TRUE(ReadWholeFile(file, data, 100));
  EXPECT_FALSE(ReadWholeFile(file, data, 99));
  EXPECT_EQ(GetLastError(), kErrorFileTooLarge);
  EXPECT_FALSE(CheckRegularFile(file, 99));
  EXPECT_TRUE(CheckRegularFile(file, 100));
}

TEST_F(SafeOpenTest, SameFileThroughLinks) {
  const std::string file = scratch_.WriteFile("opgave.xml", "x");
  const std::string hard = scratch_.At("hard.xml");
  const std::string soft = scratch_.At("soft.xml");
  ASSERT_EQ(link(file.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), soft.c_str()), 0);
  EXPECT_TRUE(SameFile(file, hard));
  EXPECT_TRUE(SameFile(soft, file));
  EXPECT_FALSE(SameFile(file, scratch_.WriteFile("other.xml", "x")));
  EXPECT_FALSE(SameFile(file, scratch_.At("missing.xml")));
}

// A write through a link replaces the link's target in the target's directory; the link stays.
TEST_F(SafeOpenTest, WritingThroughALinkReplacesItsTarget) {
  scratch_.MakeDirs("real");
  const std::string target = scratch_.WriteFile("real/status.ini", "old");
  const std::string link = scratch_.At("status.ini");
  ASSERT_EQ(symlink("real/status.ini", link.c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadFileContents(target), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.At("real")),
                          std::filesystem::directory_iterator()),
            1);
}

// Another user's link in a sticky directory that everybody may write is never followed, for
// reading or for writing; the link's target is untouched.
TEST_F(SafeOpenTest, RefusesAnotherUsersLinkInASharedDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const std::string shared = scratch_.At("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = scratch_.WriteFile("profile", "victim");
  const std::string link = shared + "/Sekuvo.log";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);

  std::string data;
  EXPECT_FALSE(ReadWholeFile(link, data));
  EXPECT_EQ(GetLastError(), kErrorUntrustedLink);
  EXPECT_EQ(FileOpenAppend(link), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), kErrorUntrustedLink);
  EXPECT_FALSE(WriteFileAtomically(link, "attack"));
  EXPECT_EQ(GetLastError(), kErrorUntrustedLink);
  EXPECT_EQ(test::ReadFileContents(victim), "victim");

  // The same link of the directory's owner is followed.
  ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
  EXPECT_TRUE(ReadWholeFile(link, data));
}

}  // namespace
}  // namespace sekuvo::os

// The tests' own session bus listens once it is made and is gone with the object.
#include "tests/support/SessionBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

bool Connects(const std::string& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

TEST(SessionBusTest, ListensOnceMadeAndEndsWithTheObject) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "D-Bus is not installed";
  const ScratchDir dir;
  {
    const SessionBus bus(dir.At("bus"));
    ASSERT_EQ(bus.Address(), "unix:path=" + dir.At("bus")) << bus.Report();
    EXPECT_TRUE(Connects(dir.At("bus")));
    EXPECT_THAT(bus.Report(), ::testing::HasSubstr("dbus-daemon running, listening"));
  }
  EXPECT_FALSE(Connects(dir.At("bus")));
}

}  // namespace
}  // namespace sekuvo::test

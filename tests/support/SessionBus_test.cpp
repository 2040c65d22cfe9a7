// The tests' own session bus listens once it is made, starts none of the machine's services on
// demand, and is gone with the object.
#include "tests/support/SessionBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/ChildProcess.h"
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
    const SessionBus bus(dir.Path());
    ASSERT_EQ(bus.Address(), "unix:path=" + dir.At("bus")) << bus.Report();
    EXPECT_TRUE(Connects(dir.At("bus")));
    EXPECT_THAT(bus.Report(), ::testing::HasSubstr("dbus-daemon running, listening"));
  }
  EXPECT_FALSE(Connects(dir.At("bus")));
}

// The machine's service files (the portals' among them) would start a service with the bus's
// environment, outside the test's session, whenever a program asks for its name: the bus lists
// only itself as startable, and a name of those files is unknown to it.
TEST(SessionBusTest, StartsNoneOfTheMachinesServices) {
  if (!std::filesystem::exists("/usr/bin/dbus-send")) GTEST_SKIP() << "D-Bus is not installed";
  const ScratchDir dir;
  const SessionBus bus(dir.Path());
  ASSERT_FALSE(bus.Address().empty()) << bus.Report();
  const auto call = [&](const std::vector<std::string>& message) {
    std::vector<std::string> args = {"/usr/bin/dbus-send", "--bus=" + bus.Address(),
                                     "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus"};
    args.insert(args.end(), message.begin(), message.end());
    return CommandOutput(args);
  };
  EXPECT_THAT(
      call({"org.freedesktop.DBus.ListActivatableNames"}),
      ::testing::MatchesRegex(
          "[[:space:]]*array \\[[[:space:]]*org.freedesktop.DBus[[:space:]]*\\][[:space:]]*"));
  // What a program asking for the Documents portal gets: an error, so no reply on standard
  // output.
  EXPECT_EQ(call({"org.freedesktop.DBus.StartServiceByName",
                  "string:org.freedesktop.portal.Documents", "uint32:0"}),
            "");
  // The session's runtime directory, which the portals and GLib want for the user alone.
  struct stat runtime {};
  ASSERT_EQ(stat(dir.At("run").c_str(), &runtime), 0);
  EXPECT_EQ(runtime.st_mode & 07777, 0700u);
}

}  // namespace
}  // namespace sekuvo::test

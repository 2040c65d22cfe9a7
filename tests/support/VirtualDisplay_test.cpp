// The tests' own X server: a client still connecting when the last other client leaves gets the
// display (an X server that resets then drops it, which tests saw as "Can't open display"), the
// server leaves no socket behind, and a server that cannot start says why, with its log.
#include "tests/support/VirtualDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;

// A connection to the display's socket that has not yet sent its connection setup.
int ConnectWithoutSetup(const std::string& display) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends the connection setup (little-endian, protocol 11.0, no authorization) and returns
// whether the server answered Success.
bool FinishSetup(int fd) {
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup)) {
    return false;
  }
  unsigned char answer = 0;
  return recv(fd, &answer, 1, 0) == 1 && answer == 1;
}

bool Connects(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return connected;
}

class VirtualDisplayServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  }
};

TEST_F(VirtualDisplayServer, AClientStillConnectingWhenTheLastOtherLeavesGetsTheDisplay) {
  const VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << display.Report();
  xcb_connection_t* other = xcb_connect(display.Name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const int starting = ConnectWithoutSetup(display.Name());
  ASSERT_GE(starting, 0);
  // Time for the server to accept the new connection before the other one leaves.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  xcb_disconnect(other);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(FinishSetup(starting)) << display.Report();
  close(starting);
  EXPECT_TRUE(display.Answers());
}

TEST_F(VirtualDisplayServer, EndsWithTheObjectAndLeavesNoSocket) {
  std::string socket;
  std::string made;
  {
    const VirtualDisplay display({"-screen", "0", "640x480x24"});
    ASSERT_FALSE(display.Name().empty()) << display.Report();
    EXPECT_TRUE(Connects(display.Name()));
    EXPECT_THAT(display.Report(), HasSubstr("X server on " + display.Name() + ": still answers"));
    socket = "/tmp/.X11-unix/X" + display.Name().substr(1);
    made = FileIdentity(socket);
  }
  // Another server may take the number at once and make a socket of its own there; and
  // someone else's tidying may have removed the file while the server ran (clients reach the
  // server by its abstract socket then), so that there is nothing left to look for.
  if (!made.empty()) {
    EXPECT_NE(FileIdentity(socket), made);
  }
}

TEST_F(VirtualDisplayServer, AServerThatCannotStartSaysWhyWithItsLog) {
  const VirtualDisplay display({"-no-such-option"});
  EXPECT_EQ(display.Name(), "");
  const std::string report = display.Report();
  EXPECT_THAT(report, HasSubstr("no X server could be started"));
  EXPECT_THAT(report, HasSubstr("attempt 3: Xvfb reported no display number (exit status"));
  EXPECT_THAT(report, HasSubstr("-no-such-option"));  // Xvfb's own complaint, from its log
}

}  // namespace
}  // namespace sekuvo::test

#include "os/Windows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "os/Files.h"
#include "os/Process.h"
#include "os/System.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

TEST(WindowsTest, NoDisplayHasNoWindows) {
  testing::ScopedEnv display("DISPLAY", "", true);
  EXPECT_TRUE(EnumTopLevelWindows().empty());
  EXPECT_EQ(FindTopLevelWindow("", ""), kNoWindow);
}

TEST(WindowsTest, UnreachableDisplayHasNoWindows) {
  testing::ScopedEnv display("DISPLAY", ":64999");
  EXPECT_TRUE(EnumTopLevelWindows().empty());
}

// A private X server (Xvfb) with one xmessage window, when both programs are installed.
class VirtualDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string xvfb, xmessage;
    if (!SearchPath("Xvfb", xvfb) || !SearchPath("xmessage", xmessage)) {
      GTEST_SKIP() << "Xvfb and xmessage are needed for this test";
    }
    for (int number = 140; number < 180 && !server_; ++number) TryServer(xvfb, number);
    if (!server_) GTEST_SKIP() << "no free display number for Xvfb";
    display_ = std::make_unique<testing::ScopedEnv>("DISPLAY", displayName_);
    window_ = ChildProcess::Start(
        xmessage, {"-name", "sekuvoProbe", "-title", "Sekuvo Probe Window", "probe"});
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    if (window_) window_->Kill();
    // Asked to stop, the server removes its lock file and socket; killed, it would leave them.
    if (server_ && kill(static_cast<pid_t>(server_->Id()), SIGTERM) == 0 && !server_->Wait(5000)) {
      server_->Kill();
    }
  }

  // Waits for a window to appear, for as long as a slow machine may need to start one.
  WindowHandle WaitForWindow(const std::string& className, const std::string& title) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (const WindowHandle found = FindTopLevelWindow(className, title)) return found;
      Sleep(50);
    }
    return kNoWindow;
  }

 private:
  // Starts Xvfb on `number` and keeps it when it is the server that owns that display.
  void TryServer(const std::string& xvfb, int number) {
    const std::string name = ":" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (FileExists(lock)) return;
    auto server = ChildProcess::Start(xvfb, {name, "-nolisten", "tcp"});
    if (!server) return;
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (server->Wait(50)) return;  // the display was taken after all
      const std::string owner = testing::ReadFileContents(lock);
      if (FileExists("/tmp/.X11-unix/X" + std::to_string(number)) &&
          std::stoul(owner.empty() ? "0" : owner) == server->Id()) {
        server_ = std::move(server);
        displayName_ = name;
        return;
      }
    }
    server->Kill();
  }

  std::unique_ptr<ChildProcess> server_;
  std::string displayName_;
  std::unique_ptr<testing::ScopedEnv> display_;
  std::unique_ptr<ChildProcess> window_;
};

TEST_F(VirtualDisplayTest, FindsTheWindowByTitleAndClassIgnoringCase) {
  const WindowHandle found = WaitForWindow("XMESSAGE", "sekuvo probe window");
  ASSERT_NE(found, kNoWindow);
  EXPECT_EQ(FindTopLevelWindow("", "Sekuvo Probe Window"), found);
  EXPECT_EQ(FindTopLevelWindow("Xmessage", ""), found);

  bool listed = false;
  for (const TopLevelWindow& window : EnumTopLevelWindows()) {
    if (window.handle != found) continue;
    listed = true;
    EXPECT_EQ(window.title, "Sekuvo Probe Window");
    EXPECT_EQ(window.className, "Xmessage");
  }
  EXPECT_TRUE(listed);
  // The whole title must match, and the class as well when one is given.
  EXPECT_EQ(FindTopLevelWindow("", "Sekuvo Probe"), kNoWindow);
  EXPECT_EQ(FindTopLevelWindow("EudoraMainWindow", "Sekuvo Probe Window"), kNoWindow);
}

}  // namespace
}  // namespace sekuvo::os

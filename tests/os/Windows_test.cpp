#include "os/Windows.h"

#include <gtest/gtest.h>

#include <memory>

#include "os/Files.h"
#include "os/Process.h"
#include "os/System.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::os {
namespace {

TEST(WindowsTest, NoDisplayHasNoWindows) {
  test::ScopedEnv display("DISPLAY", "", true);
  EXPECT_TRUE(EnumTopLevelWindows().empty());
  EXPECT_EQ(FindTopLevelWindow("", ""), kNoWindow);
}

TEST(WindowsTest, UnreachableDisplayHasNoWindows) {
  test::ScopedEnv display("DISPLAY", ":64999");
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
    ASSERT_FALSE(server_.Name().empty()) << server_.Report();
    display_ = std::make_unique<test::ScopedEnv>("DISPLAY", server_.Name());
    window_ = ChildProcess::Start(
        xmessage, {"-name", "sekuvoProbe", "-title", "Sekuvo Probe Window", "probe"});
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    if (window_) window_->Kill();
  }

  // Waits for a window to appear, for as long as a slow machine may need to start one.
  WindowHandle WaitForWindow(const std::string& className, const std::string& title) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (const WindowHandle found = FindTopLevelWindow(className, title)) return found;
      Sleep(50);
    }
    return kNoWindow;
  }

  const test::VirtualDisplay& Server() const { return server_; }

 private:
  test::VirtualDisplay server_;
  std::unique_ptr<test::ScopedEnv> display_;
  std::unique_ptr<ChildProcess> window_;
};

TEST_F(VirtualDisplayTest, FindsTheWindowByTitleAndClassIgnoringCase) {
  const WindowHandle found = WaitForWindow("XMESSAGE", "sekuvo probe window");
  ASSERT_NE(found, kNoWindow) << Server().Report();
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

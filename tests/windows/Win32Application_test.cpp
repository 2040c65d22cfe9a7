// The Win32 application object under Wine: posted messages wake the real message loop from any
// thread and are handed out inside a modal Windows loop, the wait for a worker ends with the
// worker, and the clipboard holds the text as the system's clipboard.
#include "ui/win32/Win32Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rtl/Thread.h"
// <windows.h> last: its macros would rename the program's own names in the headers above.
// clang-format off
#include "ui/win32/Win32Ui.h"
// clang-format on

namespace sekuvo {
namespace {

class Counter : public TMessageReceiver {
 public:
  std::vector<uint32_t> received;
  bool terminate = false;

  void HandleMessage(uint32_t message, uintptr_t, intptr_t) override {
    received.push_back(message);
    if (terminate) Application().Terminate();
  }
};

class Sleeper : public TThread {
 protected:
  void Execute() override { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
};

class Win32ApplicationTest : public ::testing::Test {
 protected:
  Win32ApplicationTest() {
    auto made = std::make_unique<TWin32Application>();
    application_ = made.get();
    SetApplication(std::move(made));
  }
  ~Win32ApplicationTest() override { SetApplication(nullptr); }

  TWin32Application* application_ = nullptr;
};

TEST_F(Win32ApplicationTest, APostFromAnotherThreadWakesTheLoop) {
  Counter receiver;
  receiver.terminate = true;
  std::thread poster([&] { Application().PostMessage(receiver, 7, 0, 0); });

  Application().Run(receiver);
  poster.join();

  EXPECT_EQ(receiver.received, std::vector<uint32_t>{7});
}

// A modal window's loop (a box, a dialog) hands out the program's messages.
TEST_F(Win32ApplicationTest, AModalLoopHandsOutPostedMessages) {
  Counter receiver;
  const TWin32Application::TModalLoop modal(*application_);
  std::thread poster([&] { Application().PostMessage(receiver, 9, 0, 0); });
  MSG message{};
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (receiver.received.empty() && GetTickCount64() < deadline) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
  }
  poster.join();

  EXPECT_EQ(receiver.received, std::vector<uint32_t>{9});
}

// The wait ends with the worker, not with its time limit; the program's messages wait meanwhile
// and are handed out by the next ProcessMessages.
TEST_F(Win32ApplicationTest, TheWaitForAWorkerEndsWithIt) {
  Counter receiver;
  Application().PostMessage(receiver, 3, 0, 0);
  Sleeper worker;
  worker.Start();
  const auto started = std::chrono::steady_clock::now();

  TWaitResult result = TWaitResult::kMessage;
  while (result != TWaitResult::kThreadEnded) {
    result = Application().MsgWaitForThread(worker, 60000);
  }
  worker.WaitFor();

  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_TRUE(receiver.received.empty());
  Application().ProcessMessages();
  EXPECT_EQ(receiver.received, std::vector<uint32_t>{3});
}

TEST_F(Win32ApplicationTest, TheClipboardHoldsTheText) {
  ASSERT_TRUE(Application().SetClipboardText("ontvangst@zebdal.example \xE2\x82\xAC"));

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(text, L"ontvangst@zebdal.example \u20AC");
}

}  // namespace
}  // namespace sekuvo

/*
 * Exercises the application's message queue, its thread wait and two small dialog helpers.
 * Messages are posted for a receiver and reach its HandleMessage later, from ProcessMessages or
 * Run; Recorder logs them so that a test can compare order and content. Handlers installed through
 * onMessage post, pump, terminate, destroy or throw from inside the loop. The wait tests use
 * HeldThread, which ends only after Release, to decide which event ends MsgWaitForThread.
 */
#include "rtl/Application.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "os/System.h"
#include "rtl/Exception.h"
#include "rtl/HeadlessApplication.h"

namespace sekuvo {
namespace {

struct Received {
  const TMessageReceiver* receiver;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  // Compares all four fields; two receivers are equal only if they are the same object.
  bool operator==(const Received&) const = default;
};

// Records what it receives into a shared log and runs an optional action for each message.
class Recorder : public TMessageReceiver {
 public:
  explicit Recorder(std::vector<Received>& log) : log_(log) {}
  std::function<void(uint32_t message, uintptr_t wParam)> onMessage;

  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    // Logged before the action runs, so a message whose handler throws or pumps further messages
    // is already in the log, in its proper place.
    log_.push_back(Received{this, message, wParam, lParam});
    if (onMessage) onMessage(message, wParam);
  }

 private:
  std::vector<Received>& log_;
};

constexpr uint32_t kStageMessage = 38690;

// Each test works on its own application, installed as the current one.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    auto application = std::make_unique<THeadlessApplication>(output_);
    // A plain pointer kept for the tests; the ownership passes to SetApplication on the next line.
    application_ = application.get();
    SetApplication(std::move(application));
  }
  // Installs a fresh application while output_, which the test's application was given, still
  // exists: members are destroyed only after this body.
  ~ApplicationTest() override { SetApplication(std::make_unique<THeadlessApplication>()); }

  std::ostringstream output_;
  TApplication* application_;
  std::vector<Received> log_;
};

TEST_F(ApplicationTest, CurrentApplicationIsTheOneSet) {
  EXPECT_EQ(&Application(), application_);
  EXPECT_FALSE(Application().CanShowWindows());
}

TEST_F(ApplicationTest, PostedMessagesAreHandledInOrder) {
  Recorder a(log_), b(log_);
  application_->PostMessage(a, kStageMessage, 5, 0);
  application_->PostMessage(b, kStageMessage, 6, 0);
  application_->PostMessage(a, 33295, 1, -1);
  // Posting alone must not call a handler.
  EXPECT_TRUE(log_.empty());
  application_->ProcessMessages();
  EXPECT_EQ(log_, (std::vector<Received>{
                      {&a, kStageMessage, 5, 0}, {&b, kStageMessage, 6, 0}, {&a, 33295, 1, -1}}));
}

// One call handles only what was queued when it began. Otherwise a handler that keeps posting to
// itself could hold the caller in ProcessMessages forever.
TEST_F(ApplicationTest, ProcessMessagesLeavesWhatHandlersPostForLater) {
  Recorder stage(log_);
  stage.onMessage = [&](uint32_t, uintptr_t wParam) {
    if (wParam == 3) application_->PostMessage(stage, kStageMessage, 1, 0);
  };
  application_->PostMessage(stage, kStageMessage, 3, 0);
  application_->ProcessMessages();
  ASSERT_EQ(log_.size(), 1u);
  application_->ProcessMessages();
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].wParam, 1u);
}

// The handler of message 1 pumps the queue while the outer call is still busy with it. Whichever
// call takes messages 2 to 4, each has to be handled exactly once and in order.
TEST_F(ApplicationTest, NestedProcessMessagesKeepsTheOrder) {
  Recorder receiver(log_);
  receiver.onMessage = [&](uint32_t, uintptr_t wParam) {
    if (wParam == 1) application_->ProcessMessages();
  };
  for (uintptr_t i = 1; i <= 4; ++i) application_->PostMessage(receiver, kStageMessage, i, 0);
  application_->ProcessMessages();
  std::vector<uintptr_t> order;
  for (const Received& r : log_) order.push_back(r.wParam);
  EXPECT_EQ(order, (std::vector<uintptr_t>{1, 2, 3, 4}));
}

TEST_F(ApplicationTest, RunHandlesMessagesUntilTerminate) {
  Recorder stage(log_);
  // The dispatcher's chain: each stage posts its successor, stage 1 ends the loop.
  stage.onMessage = [&](uint32_t, uintptr_t wParam) {
    if (wParam == 5) application_->PostMessage(stage, kStageMessage, 6, 0);
    if (wParam == 6) {
      application_->PostMessage(stage, kStageMessage, 1, 0);
      application_->PostMessage(stage, kStageMessage, 99, 0);
    }
    if (wParam == 1) application_->Terminate();
  };
  application_->PostMessage(stage, kStageMessage, 5, 0);
  application_->Run(stage);
  std::vector<uintptr_t> order;
  for (const Received& r : log_) order.push_back(r.wParam);
  // Message 99 was queued behind 1, but Terminate was called while 1 was being handled, so Run
  // returns without delivering it.
  EXPECT_EQ(order, (std::vector<uintptr_t>{5, 6, 1}));
  EXPECT_TRUE(application_->Terminated());
}

TEST_F(ApplicationTest, MessagesPostedFromAnotherThreadArriveInOrder) {
  constexpr uintptr_t kCount = 500;
  Recorder receiver(log_);
  receiver.onMessage = [&](uint32_t message, uintptr_t) {
    // The poster sends message 2 last, so by the time Run ends the 500 numbered ones have been
    // handled.
    if (message == 2) application_->Terminate();
  };
  std::thread poster([&] {
    for (uintptr_t i = 0; i < kCount; ++i) application_->PostMessage(receiver, 1, i, 0);
    application_->PostMessage(receiver, 2, 0, 0);
  });
  // The log has no lock. That works because the handlers run on the thread that calls Run, while
  // the poster only posts.
  application_->Run(receiver);
  poster.join();
  ASSERT_EQ(log_.size(), kCount + 1);
  for (uintptr_t i = 0; i < kCount; ++i) EXPECT_EQ(log_[i].wParam, i);
}

TEST_F(ApplicationTest, DestroyedReceiverTakesItsMessagesAlong) {
  Recorder kept(log_);
  auto gone = std::make_unique<Recorder>(log_);
  application_->PostMessage(*gone, kStageMessage, 2, 0);
  application_->PostMessage(kept, kStageMessage, 3, 0);
  application_->PostMessage(*gone, kStageMessage, 4, 0);
  // Has to remove both queued messages, which lie on either side of the kept one; delivering them
  // later would go through a dangling pointer.
  gone.reset();
  application_->ProcessMessages();
  EXPECT_EQ(log_, (std::vector<Received>{{&kept, kStageMessage, 3, 0}}));
}

TEST_F(ApplicationTest, RunEndsWhenTheMainReceiverIsDestroyed) {
  auto mainForm = std::make_unique<Recorder>(log_);
  Recorder other(log_);
  // The main receiver disappears while Run is still working with it. Nothing calls Terminate, so
  // without this rule Run would not return.
  other.onMessage = [&](uint32_t, uintptr_t) { mainForm.reset(); };
  application_->PostMessage(other, kStageMessage, 1, 0);
  application_->Run(*mainForm);
  EXPECT_EQ(mainForm, nullptr);
}

TEST_F(ApplicationTest, ExceptionFromAHandlerLeavesTheLoop) {
  Recorder receiver(log_);
  receiver.onMessage = [](uint32_t message, uintptr_t) {
    if (message == 1) throw Exception("stage failed");
  };
  application_->PostMessage(receiver, 1, 0, 0);
  application_->PostMessage(receiver, 2, 0, 0);
  EXPECT_THROW(application_->Run(receiver), Exception);
  ASSERT_EQ(log_.size(), 1u);
  // The message that threw is not delivered again, and the one behind it is still queued, so the
  // application can go on after the exception.
  application_->ProcessMessages();
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].message, 2u);
}

TEST_F(ApplicationTest, MessageTimeIsTheTickCountOfThePost) {
  EXPECT_EQ(application_->MessageTime(), 0u);
  Recorder receiver(log_);
  const uint32_t before = os::GetTickCount();
  application_->PostMessage(receiver, 1, 0, 0);
  const uint32_t after = os::GetTickCount();
  application_->ProcessMessages();
  // Handling starts after `after` was read. The upper bound therefore tells the time of the post
  // from the time of handling.
  EXPECT_GE(application_->MessageTime(), before);
  EXPECT_LE(application_->MessageTime(), after);
}

// A thread that runs until the test lets it end.
class HeldThread : public TThread {
 public:
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex and tested by the wait's predicate, so a Release that comes before
      // Execute starts waiting is not lost.
      released_ = true;
    }
    changed_.notify_all();
  }

 protected:
  void Execute() override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return released_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

TEST_F(ApplicationTest, MsgWaitForThreadReportsTimeoutMessageAndEnd) {
  HeldThread thread;
  thread.Start();
  EXPECT_EQ(application_->MsgWaitForThread(thread, 10), TWaitResult::kTimeout);
  Recorder receiver(log_);
  application_->PostMessage(receiver, 1, 0, 0);
  EXPECT_EQ(application_->MsgWaitForThread(thread, 10), TWaitResult::kMessage);
  // Empties the queue, so that the last wait has only the end of the thread to report.
  application_->ProcessMessages();
  thread.Release();
  ASSERT_TRUE(thread.WaitFor());
  EXPECT_EQ(application_->MsgWaitForThread(thread, 10), TWaitResult::kThreadEnded);
}

TEST_F(ApplicationTest, ThreadThatEndsWakesTheWait) {
  HeldThread thread;
  thread.Start();
  // The release may come before or during the wait; the result has to be the same in both cases.
  std::thread releaser([&thread] { thread.Release(); });
  // Without the wake-up this wait would last for days.
  EXPECT_EQ(application_->MsgWaitForThread(thread, 0x10000000), TWaitResult::kThreadEnded);
  releaser.join();
  thread.WaitFor();
}

TEST_F(ApplicationTest, MessageWakesTheWait) {
  HeldThread thread;
  thread.Start();
  Recorder receiver(log_);
  std::thread poster([&] { application_->PostMessage(receiver, 1, 0, 0); });
  // The thread is still held here, so only the posted message can end the wait.
  EXPECT_EQ(application_->MsgWaitForThread(thread, 0x10000000), TWaitResult::kMessage);
  poster.join();
  application_->ProcessMessages();
  // Needed before WaitFor, which would otherwise wait for a thread that cannot end.
  thread.Release();
  thread.WaitFor();
}

// Only the button kind in the low bits counts; icon and modality flags are ignored. MB_ICONERROR |
// MB_SYSTEMMODAL is 0x10 + 0x1000 = 4112, with kind 0, which is MB_OK.
TEST(MessageBoxKindsTest, FirstButtonOfEachKind) {
  const struct {
    uint32_t flags;
    int first;
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNO, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE, IDCANCEL},
      {MB_ICONERROR | MB_SYSTEMMODAL, IDOK},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstButtonOf(c.flags), c.first) << c.flags;
  EXPECT_EQ(MB_ICONERROR | MB_SYSTEMMODAL, 4112u);
}

TEST(FileFilterTest, PairsOfDescriptionAndPatterns) {
  const auto filters =
      ParseFileFilter("Beveiligde ZEB-vragenlijsten (*.txt)|*.txt|Alle bestanden (*.*)|*.*");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "Beveiligde ZEB-vragenlijsten (*.txt)");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*.*"});

  // Splitting at "|" gives five parts. The first two form a filter, whose patterns are split at
  // ";", trimmed, and stripped of the empty one at the end. "Zonder patroon" has an empty pattern
  // list and "Half" has no partner, so both are dropped.
  const auto several = ParseFileFilter("Tekst|*.txt; *.xml;|Zonder patroon||Half");
  ASSERT_EQ(several.size(), 1u);
  EXPECT_EQ(several[0].patterns, (std::vector<std::string>{"*.txt", "*.xml"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
}

}  // namespace
}  // namespace sekuvo

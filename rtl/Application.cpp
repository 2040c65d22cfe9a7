#include "rtl/Application.h"

#include <chrono>

#include "os/System.h"
#include "rtl/HeadlessApplication.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// The current application. Never destroyed at exit, so that receivers and threads that end
// late still find a valid (if empty) registry.
struct Registry {
  // Lock order: this mutex first, then the application's own. Code that holds the application's
  // mutex must not come back to the registry.
  std::mutex mutex;
  std::unique_ptr<TApplication> current;
};

Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

void WakeCurrentApplication() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.current) registry.current->WakeUp();
}

}  // namespace

// Only the low four bits select the kind: flags 0x24 (a question icon with yes and no) mask to 4
// and give IDYES. Unlisted kinds give IDOK.
int FirstButtonOf(uint32_t flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

// Splits at every bar, then reads the parts in twos: "Text|*.txt;*.md|All" gives one entry with
// two patterns, and the unpaired "All" is dropped. An empty filter gives an empty result.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<TFileFilter> result;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter entry{parts[i], {}};
    for (size_t start = 0; start <= parts[i + 1].size();) {
      const size_t semicolon = parts[i + 1].find(';', start);
      const size_t end = semicolon == std::string::npos ? parts[i + 1].size() : semicolon;
      std::string pattern = Trim(std::string_view(parts[i + 1]).substr(start, end - start));
      if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
      start = end + 1;
    }
    if (!entry.patterns.empty()) result.push_back(std::move(entry));
  }
  return result;
}

// Reads the registry directly, so that destroying a receiver never creates an application. Holding
// the lock keeps the application from being replaced during the discard.
TMessageReceiver::~TMessageReceiver() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.current) registry.current->DiscardMessages(*this);
}

// ---- TApplication -------------------------------------------------------------------------

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  TitleChanged();
}

void TApplication::PostMessage(TMessageReceiver& receiver, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbering and queueing under one lock keeps the queue in ascending order, which lets
    // TakeMessage judge by the front message alone.
    queue_.push_back(
        Message{nextSequence_++, &receiver, message, wParam, lParam, os::GetTickCount()});
  }
  WakeUp();
}

std::optional<TApplication::Message> TApplication::TakeMessage(uint64_t postedBefore) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty() || queue_.front().sequence >= postedBefore) return std::nullopt;
  Message message = queue_.front();
  queue_.pop_front();
  return message;
}

void TApplication::Dispatch(const Message& message) {
  messageTime_ = message.time;
  message.receiver->HandleMessage(message.message, message.wParam, message.lParam);
}

void TApplication::ProcessMessages() {
  uint64_t postedBefore = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit stops handlers that post from prolonging this call: with 5 here, messages up to 4
    // are handled and a newly posted 5 stays queued.
    postedBefore = nextSequence_;
  }
  while (const auto message = TakeMessage(postedBefore)) Dispatch(*message);
}

void TApplication::Run(TMessageReceiver& mainReceiver) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mainReceiver_ = &mainReceiver;
  }
  struct ForgetMainReceiver {
    TApplication& application;
    ~ForgetMainReceiver() {
      std::lock_guard<std::mutex> lock(application.mutex_);
      application.mainReceiver_ = nullptr;
    }
  } forget{*this};
  for (;;) {
    std::optional<Message> message;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A stop requested from outside ends the loop too; what was still to come is dropped.
      wakeUp_.wait(lock, [this] { return terminated_ || os::StopRequested() || !queue_.empty(); });
      if (terminated_ || os::StopRequested()) return;
      message = queue_.front();
      queue_.pop_front();
    }
    Dispatch(*message);
  }
}

void TApplication::Terminate() {
  // Nothing resets this flag, so a later Run on the same object returns at once.
  terminated_ = true;
  WakeUp();
}

TWaitResult TApplication::MsgWaitForThread(const TThread& thread, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  wakeUp_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [this, &thread] { return thread.Finished() || !queue_.empty(); });
  // A finished thread takes precedence over a waiting message.
  if (thread.Finished()) return TWaitResult::kThreadEnded;
  return queue_.empty() ? TWaitResult::kTimeout : TWaitResult::kMessage;
}

bool TApplication::MessagesWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

void TApplication::DiscardMessages(const TMessageReceiver& receiver) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(queue_,
                  [&receiver](const Message& message) { return message.receiver == &receiver; });
    // Removing messages makes no wait condition true, so only the main receiver's end needs the
    // wake-up below.
    if (mainReceiver_ != &receiver) return;
    mainReceiver_ = nullptr;
    terminated_ = true;
  }
  WakeUp();
}

void TApplication::WakeUp() {
  // Taking the lock orders this wake-up after any check a waiter made before it slept.
  std::lock_guard<std::mutex> lock(mutex_);
  wakeUp_.notify_all();
}

// ---- The current application --------------------------------------------------------------

TApplication& Application() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (!registry.current) {
    registry.current = std::make_unique<THeadlessApplication>();
    SetWakeMainThread(&WakeCurrentApplication);
  }
  return *registry.current;
}

void SetApplication(std::unique_ptr<TApplication> application) {
  Registry& registry = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    // After the swap the parameter holds the previous application, or null if there was none.
    registry.current.swap(application);
    SetWakeMainThread(&WakeCurrentApplication);
  }
  // The previous application goes outside the lock: receivers it still knows may be destroyed
  // with it and come back to the registry.
  application.reset();
}

}  // namespace sekuvo

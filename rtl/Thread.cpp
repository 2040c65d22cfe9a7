/*
 * Start launches Run on a new std::thread; Run calls Execute, keeps an exception that escapes it,
 * sets finished_ and then signals WaitFor and the wake function. mutex_ guards the stored
 * exception and orders finished_ with the signal. thread_ stays joinable from Start until WaitFor
 * or the destructor joins or detaches it.
 */
#include "rtl/Thread.h"

#include <chrono>

namespace sekuvo {
namespace {

// Initialised before main, on the thread that starts the program.
const std::thread::id kMainThreadId = std::this_thread::get_id();

std::atomic<void (*)()> wakeMainThread{nullptr};

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == kMainThreadId; }

void SetWakeMainThread(void (*wake)()) { wakeMainThread = wake; }

TThread::~TThread() {
  if (!thread_.joinable()) return;
  Terminate();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  // After WaitFor has joined, thread_ is no longer joinable, so finished_ is what bars a second
  // start.
  if (thread_.joinable() || finished_) throw EThread("Thread cannot be started twice");
  thread_ = std::thread(&TThread::Run, this);
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    fatalException_ = std::current_exception();
  }
  {
    // Although finished_ is atomic, it changes under the mutex; otherwise WaitFor could test it,
    // miss the notification and sleep on.
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  finishedSignal_.notify_all();
  if (auto* wake = wakeMainThread.load()) wake();
}

bool TThread::WaitFor(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return finished_;
  if (thread_.get_id() == std::this_thread::get_id()) {
    throw EThread("Cannot wait for a thread from within itself");
  }
  const auto ended = [this] { return finished_.load(); };
  if (timeoutMs == kInfinite) {
    finishedSignal_.wait(lock, ended);
  } else if (!finishedSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
    return false;
  }
  // Execute has returned; what is left of the thread ends at once.
  thread_.join();
  return true;
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fatalException_;
}

}  // namespace sekuvo

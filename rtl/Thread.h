// The class library's thread class, on std::thread.
//
// A TThread runs its Execute once on a thread of its own after Start. The object is owned by
// whoever created it and must outlive Execute: the owner calls WaitFor (after Terminate, if
// Execute needs it) before destroying a started thread. The destructor only joins a thread
// whose Execute has returned; by the time it runs, a derived class is already gone. An
// exception that escapes Execute ends the thread and is kept in FatalException. Start, WaitFor and
// the destructor are for the owning thread; Terminate, Terminated, Finished and ReturnValue may be
// called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "rtl/Exception.h"

namespace sekuvo {

// Misuse of a thread object: starting it twice, waiting for a thread from within itself.
class EThread : public Exception {
  using Exception::Exception;
};

class TThread {
 public:
  // WaitFor without a time limit (the Windows INFINITE).
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs Execute on a new thread; EThread when the thread was started before.
  void Start();
  // Waits up to `timeoutMs` for Execute to return; true when it has. False at once for a thread
  // that was never started. EThread when called from the thread itself.
  bool WaitFor(uint32_t timeoutMs = kInfinite);

  // Asks Execute to stop; Execute looks at Terminated and returns on its own.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // True once Execute has returned (or thrown).
  bool Finished() const { return finished_; }
  // The thread's result, set by Execute; 0 unless it sets one.
  int32_t ReturnValue() const { return returnValue_; }
  // The exception that escaped Execute, or null.
  std::exception_ptr FatalException() const;

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(int32_t value) { returnValue_ = value; }

 private:
  void Run();

  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable finishedSignal_;
  std::exception_ptr fatalException_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int32_t> returnValue_{0};
};

// True on the thread that started the program (the class library's MainThreadID).
bool IsMainThread();

// Called on a thread's own stack whenever a TThread finishes, after Finished turned true, so
// that a main thread waiting for messages can look at its threads again (the class library's
// WakeMainThread). The application object installs it; null removes it. Any thread.
void SetWakeMainThread(void (*wake)());

}  // namespace sekuvo

#include "securedoc/WriteBackPacer.h"

#include <system_error>

#include "os/Errors.h"

namespace sekuvo {

// ---- TBackgroundSync ----------------------------------------------------------------------

bool TBackgroundSync::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (failure_ == 0) return true;
  os::SetLastError(failure_);
  return false;
}

void TBackgroundSync::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    requested_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread: the final sync does all.
  }
}

void TBackgroundSync::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stop_; });
    if (stop_) return;
    requested_ = false;
    lock.unlock();
    const bool synced = os::FileSync(handle_);
    const uint32_t code = synced ? 0 : os::GetLastError();
    lock.lock();
    if (failure_ == 0) failure_ = code;
  }
}

// ---- TWriteBackPacer ----------------------------------------------------------------------

void TWriteBackPacer::Wrote(int64_t count) {
  if (count > 0) written_ += count;
  if (written_ - writeBackFrom_ >= kWriteBackPiece) {
    StartWriteBack(writeBackFrom_, written_ - writeBackFrom_);
    writeBackFrom_ = written_;
  }
  if (written_ - syncedUpTo_ >= kSyncPiece) {
    RequestSync();
    syncedUpTo_ = written_;
  }
}

void TWriteBackPacer::StartWriteBack(int64_t offset, int64_t length) {
  os::StartFileWriteBack(handle_, offset, length);
}

}  // namespace sekuvo

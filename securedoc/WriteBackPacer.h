// Paces a growing file's way to the disk, so that the sync before the file is put in place or
// named has little left to wait for: the journal's commit of a large file at once is slow on a
// busy disk. While the file grows, the kernel's write-back of what was written is started with
// every mebibyte, and the file is synced every 16 MiB on a thread of its own.
//
// TBackgroundSync is that thread; TWriteBackPacer tells it when, and starts the write-back. Both
// are used by the one thread that writes the file; only the syncs run on the thread of
// TBackgroundSync. Neither owns the file: its owner keeps it open until Finish has returned or
// the pacer is gone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "os/Files.h"

namespace sekuvo {

// Syncs an open file to the disk on a thread of its own whenever asked, so that the writer never
// waits for the disk. The thread starts with the first request.
class TBackgroundSync {
 public:
  explicit TBackgroundSync(os::FileHandle handle) : handle_(handle) {}
  ~TBackgroundSync() { Stop(); }
  TBackgroundSync(const TBackgroundSync&) = delete;
  TBackgroundSync& operator=(const TBackgroundSync&) = delete;

  // Asks for one more sync of what was written so far. Only a help: when no thread can be
  // started, nothing happens and the final sync does all.
  void Request();
  // Waits for a sync under way and ends the thread; the file stays open. No request after it.
  // False, with the system's error as the last error, when a sync failed: the disk refused
  // what was written, and a later sync through another handle need not say so again.
  bool Stop();

 private:
  void Work();

  const os::FileHandle handle_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stop_ = false;
  uint32_t failure_ = 0;  // the error of the first failed sync
  std::thread thread_;
};

// Counts what is written to a file from its start and asks for its write-back and its syncs
// along the way.
class TWriteBackPacer {
 public:
  // How much new data may wait in the page cache before its write-back is started, and how much
  // may wait for a sync.
  static constexpr int64_t kWriteBackPiece = int64_t{1} << 20;
  static constexpr int64_t kSyncPiece = int64_t{16} << 20;

  explicit TWriteBackPacer(os::FileHandle handle) : handle_(handle), sync_(handle) {}
  virtual ~TWriteBackPacer() = default;
  TWriteBackPacer(const TWriteBackPacer&) = delete;
  TWriteBackPacer& operator=(const TWriteBackPacer&) = delete;

  // `count` more bytes reached the file at its end (nothing for a failed write's -1).
  void Wrote(int64_t count);
  // Ends the background syncs before the file's final sync; TBackgroundSync::Stop's result.
  bool Finish() { return sync_.Stop(); }

 protected:
  // What the pacer asks for; a test sees the requests here.
  virtual void StartWriteBack(int64_t offset, int64_t length);
  virtual void RequestSync() { sync_.Request(); }

 private:
  const os::FileHandle handle_;
  int64_t written_ = 0;
  int64_t writeBackFrom_ = 0;  // where the bytes begin whose write-back is not started yet
  int64_t syncedUpTo_ = 0;     // what the last background sync was asked for
  TBackgroundSync sync_;
};

}  // namespace sekuvo

// How far the securing of a questionnaire has come, and the user's request to stop it.
//
// The converter runs on a worker thread and reads the questionnaire and writes the secured text
// through TProgressStream, which counts the bytes and, once the user asked to stop, fails the
// next transfer with ESecureCancelled. The user-interface thread reads the percentage and asks
// to stop; the counters are atomic, so any thread may use a TSecureProgress.
#pragma once

#include <atomic>
#include <cstdint>

#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

// The securing was stopped at the user's request.
class ESecureCancelled : public Exception {
  using Exception::Exception;
};

class TSecureProgress {
 public:
  // The questionnaire's size in bytes; 0 (nothing known yet) shows 0 percent.
  void SetInputSize(uint64_t size) { inputSize_ = size; }

  void AddRead(int32_t count) { read_ += static_cast<uint64_t>(count); }
  void AddWritten(int32_t count) { written_ += static_cast<uint64_t>(count); }
  // 0 to 99 while the work runs: reading and enciphering the questionnaire is most of it,
  // writing out the secured text (about 1.8 times its size) the rest.
  int Percent() const;

  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

 private:
  std::atomic<uint64_t> inputSize_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic<uint64_t> written_{0};
  std::atomic<bool> cancelled_{false};
};

// A stream over another that counts what is read from it and written to it into `progress`,
// and raises ESecureCancelled "Securing cancelled" once the securing was cancelled.
// Borrows both.
class TProgressStream final : public TStream {
 public:
  TProgressStream(TStream& inner, TSecureProgress& progress) : inner_(inner), progress_(progress) {}

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return inner_.Size(); }
  void SetSize(int64_t newSize) override { inner_.SetSize(newSize); }

 private:
  void StopWhenCancelled() const;

  TStream& inner_;
  TSecureProgress& progress_;
};

}  // namespace sekuvo

#include "task/SKVProgress.h"

#include <algorithm>

namespace sekuvo {
namespace {

// The secured text is the questionnaire Base64-encoded twice, with line breaks: about 1.8 times
// its size. Reading and enciphering take about nine tenths of the time.
constexpr double kOutputPerInput = 1.8;
constexpr double kInputShare = 0.9;

}  // namespace

int TSecureProgress::Percent() const {
  const uint64_t inputSize = inputSize_;
  if (inputSize == 0) return 0;
  const double size = static_cast<double>(inputSize);
  const double input = std::min(1.0, static_cast<double>(read_) / size);
  const double output = std::min(1.0, static_cast<double>(written_) / (size * kOutputPerInput));
  const double done = kInputShare * input + (1.0 - kInputShare) * output;
  return std::clamp(static_cast<int>(done * 100.0), 0, 99);
}

void TProgressStream::StopWhenCancelled() const {
  if (progress_.Cancelled()) throw ESecureCancelled("Securing cancelled");
}

int32_t TProgressStream::Read(void* buffer, int32_t count) {
  StopWhenCancelled();
  const int32_t read = inner_.Read(buffer, count);
  progress_.AddRead(read);
  return read;
}

int32_t TProgressStream::Write(const void* buffer, int32_t count) {
  StopWhenCancelled();
  const int32_t written = inner_.Write(buffer, count);
  progress_.AddWritten(written);
  return written;
}

int64_t TProgressStream::Seek(int64_t offset, TSeekOrigin origin) {
  return inner_.Seek(offset, origin);
}

}  // namespace sekuvo

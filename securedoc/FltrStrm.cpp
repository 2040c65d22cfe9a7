/*
 * Gathers written bytes in a fixed buffer and passes them to a borrowed target through three
 * overridable steps: a header once, data on each pass that has bytes waiting, and a trailer once
 * at the end. A step reports how many bytes it consumed from the front, and the rest waits.
 * CopyFrom drives the whole sequence from a source stream; after plain Write calls, Flush(true) or
 * FinishOnDestroy must run the trailer.
 */
#include "securedoc/FltrStrm.h"

#include <algorithm>
#include <cstring>

namespace sekuvo {

namespace {
constexpr int32_t kTransferBlock = 4096;
}  // namespace

TOutputBuffer::TOutputBuffer(int32_t capacity, TStream& target)
    : buffer_(new uint8_t[static_cast<size_t>(capacity)]()), capacity_(capacity), target_(target) {}

// The buffer held the plain questionnaire or key bytes on their way.
TOutputBuffer::~TOutputBuffer() { SecureZero(buffer_.get(), static_cast<size_t>(capacity_)); }

int32_t TOutputBuffer::ProcessHeader(uint8_t*, int32_t) { return 0; }

int32_t TOutputBuffer::ProcessData(uint8_t* data, int32_t count) {
  return target_.Write(data, count);
}

int32_t TOutputBuffer::ProcessTrailer(uint8_t*, int32_t) { return 0; }

// The member pointer still dispatches virtually, so a derived stage's override runs. If a step
// consumes 8 of 10 waiting bytes, the last 2 move to the front and count_ becomes 2.
int32_t TOutputBuffer::StepCall(int32_t (TOutputBuffer::*step)(uint8_t*, int32_t)) {
  const int32_t consumed = (this->*step)(buffer_.get(), count_);
  if (consumed != 0) {
    count_ -= consumed;
    if (count_ > 0)
      std::memmove(buffer_.get(), buffer_.get() + consumed, static_cast<size_t>(count_));
  }
  return consumed;
}

int32_t TOutputBuffer::ProcessingPass() {
  int32_t total = 0;
  if (!headerDone_) {
    // Set before the call, so that a header step that raises is not run a second time.
    headerDone_ = true;
    total = StepCall(&TOutputBuffer::ProcessHeader);
  }
  if (count_ > 0) total += StepCall(&TOutputBuffer::ProcessData);
  return total;
}

int32_t TOutputBuffer::Write(const void* data, int32_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  int32_t taken = 0;
  while (count - taken > 0) {
    const int32_t n = std::min(count - taken, capacity_ - count_);
    std::memcpy(buffer_.get() + count_, bytes + taken, static_cast<size_t>(n));
    count_ += n;
    taken += n;
    // A full buffer that a pass cannot shrink has no room for another byte, so the loop stops and
    // the caller may get a short count.
    if (count_ == capacity_ && ProcessingPass() == 0) break;
  }
  return taken;
}

int32_t TOutputBuffer::Flush(bool final) {
  ProcessingPass();
  if (final && !trailerDone_) {
    trailerDone_ = true;
    StepCall(&TOutputBuffer::ProcessTrailer);
  }
  return count_;
}

int64_t TOutputBuffer::CopyFrom(TStream& source, int64_t count) {
  std::unique_ptr<uint8_t[]> block;
  struct TWipe {
    std::unique_ptr<uint8_t[]>& block;
    ~TWipe() {
      if (block) SecureZero(block.get(), kTransferBlock);
    }
  } wipe{block};
  try {
    block = std::make_unique<uint8_t[]>(kTransferBlock);
    int64_t total = 0;
    int32_t got = 0;
    int32_t taken = 0;
    bool lastWriteTook = true;
    do {
      const int32_t wanted =
          (count < 0 || count > kTransferBlock) ? kTransferBlock : static_cast<int32_t>(count);
      got = source.Read(block.get(), wanted);
      taken = 0;
      lastWriteTook = true;
      while (taken < got && lastWriteTook) {
        const int32_t n = Write(block.get() + taken, got - taken);
        taken += n;
        lastWriteTook = n > 0;
      }
      total += taken;
      // A negative count stays as it is and copies until the source ends; 10000 is asked for as
      // 4096, 4096 and 1808 when reads and writes are complete.
      if (count > 0) count -= taken;
    } while (got > 0 && count != 0 && lastWriteTook);
    // Gives bytes that were not accepted back to the source: with 4096 read and 4000 taken, it
    // steps back 96.
    if (taken < got) source.Seek(taken - got, TSeekOrigin::soCurrent);
    Flush(false);
    const int32_t left = Flush(true);
    if (left > 0) {
      source.Seek(-left, TSeekOrigin::soCurrent);
      Clear();
    }
    return total;
  } catch (const Exception& e) {
    throw EOutputBuffer("In outputbuffer: " + e.Message(), e.UserText());
  } catch (const std::exception& e) {
    throw EOutputBuffer(std::string("In outputbuffer: ") + e.what());
  }
}

// Belongs in the destructor of the class that overrides the steps: once the base destructor runs,
// the virtual calls reach only the base versions. The target must still exist.
void TOutputBuffer::FinishOnDestroy() noexcept {
  if (trailerDone_) return;
  try {
    Flush(true);
  } catch (...) {
    // A destructor reports nothing; the owner that needs the trailer finishes explicitly.
  }
}

TPointerStream::TPointerStream(void* memory, int64_t size) { SetPointer(memory, size); }

int32_t TPointerStream::Write(const void* buffer, int32_t count) {
  // The memory never grows: with a size of 10 and the position at 8, a write of 5 bytes stores 2
  // and returns 2.
  if (position_ < 0 || count < 0) return 0;
  const int64_t room = Size() - position_;
  if (room <= 0) return 0;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, room));
  std::memcpy(static_cast<uint8_t*>(Memory()) + position_, buffer, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TNullOutputStream::Read(void*, int32_t) { return 0; }

// Reports full success, so a writer that checks for short writes carries on.
int32_t TNullOutputStream::Write(const void*, int32_t count) { return std::max(count, 0); }

}  // namespace sekuvo

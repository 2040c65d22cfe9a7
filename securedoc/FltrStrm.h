// The output filter chain: the base of every byte-transforming stage, and two small streams.
//
// A stage (TOutputBuffer) collects the bytes pushed into it with Write, or pulled through it
// with CopyFrom, in a buffer of its own. Whenever the buffer is full, or the caller flushes, the
// held bytes are offered to three steps that a subclass overrides: a header step (once, before
// any data), a data step (every pass) and a trailer step (once, at the end). A step returns how
// many bytes it consumed from the front; the rest stays buffered, in order, ahead of the bytes
// that arrive later. A stage that works in fixed units (3, 8 or 24 bytes) thus leaves its
// remainder for the next pass without bookkeeping of its own.
//
// A stage writes its product to a target stream that it borrows and never frees. Because a base
// class destructor cannot reach the overridden steps, every concrete stage calls
// FinishOnDestroy() from its own destructor when it wants to emit its trailer on destruction.
//
// TPointerStream is a stream over a memory block that the caller owns; TNullOutputStream takes
// and discards everything (the target of digest stages).
//
// Stage buffers and the transfer block of CopyFrom are wiped when they are released.
//
// A stage belongs to the thread that created it; nothing here is safe for concurrent use.
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

// Raised by CopyFrom: "In outputbuffer: " followed by the message of the failure inside.
class EOutputBuffer : public Exception {
  using Exception::Exception;
};

class TOutputBuffer : public TObject {
 public:
  ~TOutputBuffer() override;
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;

  // The unit in which the stage takes its input (1 byte unless a subclass says otherwise).
  virtual int32_t BlockSize() const { return 1; }

  // Takes bytes into the stage, processing whenever the buffer is full. Returns the number
  // taken: `count` unless a pass consumed nothing (0 for a count of 0 or less).
  int32_t Write(const void* data, int32_t count);

  // Runs a processing pass; with `final` also the trailer step (once in the stage's life) and
  // then returns the number of bytes that even the trailer left unconsumed. Without `final` the
  // result is of no use.
  int32_t Flush(bool final);

  // Drops the held bytes.
  void Clear() { count_ = 0; }

  // Gives the stage up after a failure: drops the held bytes and marks it finished, so that
  // its destruction writes nothing more.
  void Abandon() {
    count_ = 0;
    headerDone_ = trailerDone_ = true;
  }

  // Pulls up to `count` bytes (all up to the end for a negative count) from `source` through
  // the stage, then finishes the stage. Bytes not taken are pushed back into the source by
  // seeking. Returns the number of bytes taken. Any failure of the source or a step surfaces as
  // EOutputBuffer "In outputbuffer: " + the inner message.
  virtual int64_t CopyFrom(TStream& source, int64_t count);

  bool HeaderDone() const { return headerDone_; }
  bool TrailerDone() const { return trailerDone_; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 protected:
  // Allocates a zero-filled buffer of `capacity` bytes; `target` is borrowed.
  TOutputBuffer(int32_t capacity, TStream& target);

  // The steps, called with the start of the buffer and the number of bytes held; each returns
  // the number of bytes consumed from the front. The base header and trailer consume nothing;
  // the base data step writes the bytes to the target and returns what the target accepted.
  virtual int32_t ProcessHeader(uint8_t* data, int32_t count);
  virtual int32_t ProcessData(uint8_t* data, int32_t count);
  virtual int32_t ProcessTrailer(uint8_t* data, int32_t count);

  // Flush(true) unless the stage is finished already; for destructors, so it never lets an
  // exception escape.
  void FinishOnDestroy() noexcept;

  TStream& Target() const { return target_; }

 private:
  int32_t StepCall(int32_t (TOutputBuffer::*step)(uint8_t*, int32_t));
  int32_t ProcessingPass();

  std::unique_ptr<uint8_t[]> buffer_;
  int32_t count_ = 0;
  int32_t capacity_;
  TStream& target_;
  bool headerDone_ = false;
  bool trailerDone_ = false;
};

// A stream over a fixed memory block owned by the caller; it never resizes or frees the block.
// Writes are clipped at the end of the block.
class TPointerStream : public TCustomMemoryStream {
 public:
  TPointerStream(void* memory, int64_t size);
  int32_t Write(const void* buffer, int32_t count) override;
};

// A stream without memory that discards whatever it is given: Write reports every byte as
// written and the position stays 0; Read delivers nothing.
class TNullOutputStream : public TPointerStream {
 public:
  TNullOutputStream() : TPointerStream(nullptr, 0) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
};

}  // namespace sekuvo

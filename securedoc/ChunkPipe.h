// A stream of bytes put through one transformation on a thread of its own.
//
// TChunkPipeline cuts the bytes written to it into chunks, has a worker thread transform each
// chunk in place (the cipher of the secure document), and hands the transformed chunks back,
// in order, to an output function on the writing thread. So the writing thread (reading the
// questionnaire, hashing, encoding, writing the result) and the transformation run side by
// side; at most a fixed number of chunks is on its way at once, so memory does not grow with
// the input, and the writer waits only when the worker is that far behind.
//
// A failure of the transformation stops the worker and is raised again, unchanged, on the
// writing thread by the next Write or Drain. Destroying the pipeline stops the worker after
// the chunk it is busy with and joins it; chunk buffers are wiped when they are released. The
// transformation runs on the worker only, the output and every member function on the thread
// that created the pipeline.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pubkey/SecureBytes.h"

namespace sekuvo {

class TChunkPipeline {
 public:
  // Transforms one chunk in place; it may change the chunk's size.
  using TTransform = std::function<void(TSecureBytes& chunk)>;
  using TOutput = std::function<void(const uint8_t* data, size_t size)>;

  // Chunks of `chunkSize` bytes, at most `chunksOnTheWay` of them between Write and the output.
  TChunkPipeline(TTransform transform, TOutput output, size_t chunkSize, size_t chunksOnTheWay);
  ~TChunkPipeline();
  TChunkPipeline(const TChunkPipeline&) = delete;
  TChunkPipeline& operator=(const TChunkPipeline&) = delete;

  // Takes the bytes; full chunks go to the worker, and the chunks it has finished meanwhile
  // go to the output.
  void Write(const uint8_t* data, size_t size);
  // Sends the last, partial chunk and returns once every byte written has been transformed and
  // handed to the output.
  void Drain();

 private:
  void Submit();
  // Hands the finished chunks to the output; with `wait`, waits for one first.
  void HandOut(bool wait);
  void Work();

  const TTransform transform_;
  const TOutput output_;
  const size_t chunkSize_;
  const size_t chunksOnTheWay_;
  TSecureBytes filling_;
  size_t onTheWay_ = 0;  // chunks submitted and not yet handed out

  std::mutex mutex_;
  std::condition_variable workWaiting_;
  std::condition_variable workDone_;
  std::deque<TSecureBytes> waiting_;   // for the worker, in order
  std::deque<TSecureBytes> finished_;  // for the output, in order
  std::vector<TSecureBytes> spare_;    // emptied chunks, reused for filling
  std::exception_ptr failure_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace sekuvo

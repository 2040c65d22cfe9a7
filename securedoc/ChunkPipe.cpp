/*
 * Write gathers bytes in filling_, Submit queues each chunk in waiting_, Work transforms them one
 * by one into finished_, and HandOut passes them to the output on the calling thread. mutex_
 * guards the three queues, failure_ and stop_; filling_ and onTheWay_ are touched by the writing
 * thread alone. Without a final Drain, a partial chunk and chunks still queued never reach the
 * output.
 */
#include "securedoc/ChunkPipe.h"

#include <algorithm>
#include <utility>

namespace sekuvo {

TChunkPipeline::TChunkPipeline(TTransform transform, TOutput output, size_t chunkSize,
                               size_t chunksOnTheWay)
    : transform_(std::move(transform)),
      output_(std::move(output)),
      chunkSize_(chunkSize),
      chunksOnTheWay_(std::max<size_t>(chunksOnTheWay, 1)),
      worker_(&TChunkPipeline::Work, this) {}

TChunkPipeline::~TChunkPipeline() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  workWaiting_.notify_one();
  worker_.join();
}

void TChunkPipeline::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t n = std::min(size, chunkSize_ - filling_.size());
    filling_.append(data, n);
    data += n;
    size -= n;
    // With chunks of 65536 bytes, writing 150000 bytes into an empty buffer submits two chunks and
    // leaves 18928 bytes in filling_.
    if (filling_.size() == chunkSize_) Submit();
  }
  HandOut(false);
}

void TChunkPipeline::Drain() {
  if (!filling_.empty()) Submit();
  while (onTheWay_ > 0) HandOut(true);
}

void TChunkPipeline::Submit() {
  while (onTheWay_ >= chunksOnTheWay_) HandOut(true);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  ++onTheWay_;
  workWaiting_.notify_one();
}

void TChunkPipeline::HandOut(bool wait) {
  std::deque<TSecureBytes> ready;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) workDone_.wait(lock, [this] { return !finished_.empty() || failure_; });
    // failure_ is never cleared, so later calls raise it again, and chunks finished before the
    // failure are not handed out.
    if (failure_) std::rethrow_exception(failure_);
    // Taking the whole queue at once lets the output run without the lock, so the worker is not
    // held up.
    ready.swap(finished_);
  }
  for (TSecureBytes& chunk : ready) {
    output_(chunk.data(), chunk.size());
    --onTheWay_;
    chunk.resize(0);
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(chunk));
  }
}

void TChunkPipeline::Work() {
  for (;;) {
    TSecureBytes chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workWaiting_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      // Stopping takes precedence over chunks still waiting.
      if (stop_) return;
      chunk = std::move(waiting_.front());
      waiting_.pop_front();
    }
    try {
      transform_(chunk);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
      workDone_.notify_one();
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(chunk));
    }
    workDone_.notify_one();
  }
}

}  // namespace sekuvo

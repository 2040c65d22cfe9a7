/*
 * Manages one block of key memory with a used size and a capacity. The sizing constructor, assign
 * and append all go through resize, which calls Reserve only when the capacity is too small.
 * Destruction and move assignment release the block through clear, and a moved-from buffer is left
 * empty and usable.
 */
#include "pubkey/SecureBytes.h"

#include <cstring>
#include <utility>

#include "os/System.h"
#include "rtl/Classes.h"

namespace sekuvo {

TSecureBytes::TSecureBytes(size_t size) { resize(size); }

TSecureBytes::TSecureBytes(const void* data, size_t size) { assign(data, size); }

TSecureBytes::~TSecureBytes() { clear(); }

TSecureBytes::TSecureBytes(const TSecureBytes& other) { assign(other.data_, other.size_); }

TSecureBytes& TSecureBytes::operator=(const TSecureBytes& other) {
  // assign starts by wiping the present bytes, so assigning a buffer to itself would lose its
  // contents.
  if (this != &other) assign(other.data_, other.size_);
  return *this;
}

TSecureBytes::TSecureBytes(TSecureBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TSecureBytes& TSecureBytes::operator=(TSecureBytes&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void TSecureBytes::resize(size_t size) {
  if (size > capacity_) Reserve(size);
  if (size > size_) {
    std::memset(data_ + size_, 0, size - size_);
  } else if (size < size_) {
    SecureZero(data_ + size, size_ - size);
  }
  size_ = size;
}

void TSecureBytes::clear() {
  if (data_ != nullptr) {
    SecureZero(data_, capacity_);
    os::FreeKeyMemory(data_, capacity_);
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void TSecureBytes::assign(const void* data, size_t size) {
  // Wipes the old bytes but keeps the block for reuse, so the data must not point into this
  // buffer.
  resize(0);
  append(data, size);
}

void TSecureBytes::append(const void* data, size_t size) {
  // Returning here keeps a null pointer with size 0 away from memcpy.
  if (size == 0) return;
  const size_t oldSize = size_;
  resize(oldSize + size);
  std::memcpy(data_ + oldSize, data, size);
}

// Moves the bytes into a larger block and wipes the old one.
void TSecureBytes::Reserve(size_t capacity) {
  // Grows by at least half: from 16 bytes, a request for 17 allocates 24 and a request for 40
  // allocates 40.
  const size_t grown = capacity_ + capacity_ / 2;
  const size_t newCapacity = grown > capacity ? grown : capacity;
  auto* block = static_cast<uint8_t*>(os::AllocateKeyMemory(newCapacity));
  if (size_ != 0) std::memcpy(block, data_, size_);
  if (data_ != nullptr) {
    SecureZero(data_, capacity_);
    os::FreeKeyMemory(data_, capacity_);
  }
  data_ = block;
  capacity_ = newCapacity;
}

}  // namespace sekuvo

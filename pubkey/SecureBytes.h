// A byte buffer for key material that wipes itself.
//
// TSecureBytes is a growable byte vector whose memory is overwritten with zeros
// (SecureZero) before it is released: on destruction, on clearing and whenever a resize
// moves or shrinks it. Its bytes live on pages of their own, locked in memory (kept out of
// swap) where the system allows it and left out of core dumps. Use it wherever key bytes live
// (DES keys, the key bundle, the wrapped key and its hexadecimal text, the RSA block). The
// buffer owns its bytes; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sekuvo {

class TSecureBytes {
 public:
  TSecureBytes() = default;
  explicit TSecureBytes(size_t size);  // zero-filled
  TSecureBytes(const void* data, size_t size);
  ~TSecureBytes();

  TSecureBytes(const TSecureBytes& other);
  TSecureBytes& operator=(const TSecureBytes& other);
  TSecureBytes(TSecureBytes&& other) noexcept;
  TSecureBytes& operator=(TSecureBytes&& other) noexcept;

  // New bytes are zero; bytes cut off are wiped.
  void resize(size_t size);
  // Wipes and releases the bytes.
  void clear();
  void assign(const void* data, size_t size);
  void append(const void* data, size_t size);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t& operator[](size_t index) { return data_[index]; }
  uint8_t operator[](size_t index) const { return data_[index]; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  std::span<uint8_t> span() { return {data_, size_}; }
  std::span<const uint8_t> span() const { return {data_, size_}; }

 private:
  void Reserve(size_t capacity);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace sekuvo

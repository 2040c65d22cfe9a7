// Small helpers shared by the POSIX implementation of the os layer: an owned file
// descriptor and the translation of a failed call on a path into the thread's last error.
// Internal to os/posix; any thread may use them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace sekuvo::os::posix {

// A file descriptor owned by this object and closed with it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership and returns the descriptor.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor now; false (errno set) when close reports an error.
  bool close();

 private:
  int fd_ = -1;
};

// Sets the last error from errno after a call on `path` failed. A missing entry is
// kErrorPathNotFound when its directory is missing too, kErrorFileNotFound otherwise, as on
// Windows. Returns the code.
uint32_t SetLastErrorForPath(const std::string& path);

// Sets the last error to `code` and returns false, for the many "fail with" exits.
bool Fail(uint32_t code);

}  // namespace sekuvo::os::posix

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

// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01 (the Unix epoch), and the
// FILETIME ticks of one second.
inline constexpr int64_t kUnixEpochSeconds = 11644473600;
inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;

// A Unix time (seconds and nanoseconds) as a FILETIME; times before 1601 become 0.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

// Sets the last error from errno after a call on `path` failed. A missing entry is
// kErrorPathNotFound when its directory is missing too, kErrorFileNotFound otherwise, as on
// Windows. Returns the code.
uint32_t SetLastErrorForPath(const std::string& path);

// Sets the last error to `code` and returns false, for the many "fail with" exits.
bool Fail(uint32_t code);
// Sets the last error from errno and returns false.
bool FailFromErrno();

// Creates a new file <dir><stem><8 hex digits>.tmp exclusively (O_EXCL, never through a
// symbolic link) with `mode`, trying fresh random numbers while the name is taken. `dir` ends
// in a separator or is empty for the current directory. On success `fd` holds the open file
// (read and write) and `path` its name.
bool CreateUniqueFile(const std::string& dir, const std::string& stem, unsigned mode, UniqueFd& fd,
                      std::string& path);

}  // namespace sekuvo::os::posix

/*
 * Closes owned descriptors exactly once and turns errno into the last error, with bool helpers
 * that let a caller set the error and return false in one statement.
 */
#include "os/posix/PosixSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/Errors.h"
#include "os/Files.h"

namespace sekuvo::os::posix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() { close(); }

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  // A close interrupted by a signal has still released the descriptor on Linux; never retry.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 || errno == EINTR;
}

uint32_t SetLastErrorForPath(const std::string& path) {
  // The stat below can overwrite errno, so it is saved here and restored for the caller.
  const int savedErrno = errno;
  uint32_t code = ErrorFromErrno(savedErrno);
  if (savedErrno == ENOENT) {
    const std::string dir = ExtractFilePath(path);
    struct stat info {};
    if (stat(dir.empty() ? "." : dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      code = kErrorPathNotFound;
    }
  }
  SetLastError(code);
  errno = savedErrno;
  return code;
}

uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  // Checked first because a negative sum would wrap in the unsigned cast. Unix time 0 gives
  // 116444736000000000.
  if (seconds < -kUnixEpochSeconds) return 0;
  return static_cast<uint64_t>(seconds + kUnixEpochSeconds) *
             static_cast<uint64_t>(kFileTimeTicksPerSecond) +
         static_cast<uint64_t>(nanoseconds / 100);
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailFromErrno() {
  SetLastErrorFromErrno();
  return false;
}

}  // namespace sekuvo::os::posix

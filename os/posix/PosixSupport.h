// Small helpers shared by the POSIX implementation of the os layer: an owned file
// descriptor and the translation of a failed call on a path into the thread's last error.
// Internal to os/posix; any thread may use them.
#pragma once

#include <cstdint>
#include <functional>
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

// Calls `make` on fresh names <dir><stem><8 hex digits>.tmp while it fails because the name is
// taken (errno EEXIST); `make` returns false with errno set on failure. On success `path` holds
// the name used.
bool MakeUniquelyNamed(const std::string& dir, const std::string& stem,
                       const std::function<bool(const std::string&)>& make, std::string& path);

// Creates a new file <dir><stem><8 hex digits>.tmp exclusively (O_EXCL, never through a
// symbolic link) with `mode`, trying fresh random numbers while the name is taken. `dir` ends
// in a separator or is empty for the current directory. On success `fd` holds the open file
// (read and write) and `path` its name.
bool CreateUniqueFile(const std::string& dir, const std::string& stem, unsigned mode, UniqueFd& fd,
                      std::string& path);

// The path with every symbolic link in it resolved, made absolute first (lexically). A link is
// followed only where the kernel's protected-symlinks rule allows it, applied here whatever the
// machine's setting: never a link of another user in a sticky directory that others may write,
// unless that user owns the directory (kErrorUntrustedLink). A missing last component is kept
// as it is, so that the result can name a file still to be made.
bool ResolveTrustedPath(const std::string& path, std::string& resolved);

// The code that refuses an entry of this kind for reading or writing as a file, or 0 for a
// regular file.
uint32_t NotRegularFileError(unsigned mode);

// Opens `path` (through trusted links only, see above) as a regular file: never waits on a named
// pipe or device, refuses anything but a regular file with its own code, and refuses one larger
// than `maxSize` bytes (kErrorFileTooLarge). `flags` are open(2) flags (O_CREAT with `createMode`
// makes a missing file). Invalid on failure, with the last error set.
UniqueFd OpenRegularFile(const std::string& path, int flags, uint64_t maxSize,
                         unsigned createMode = 0600);

// Temporary files made by this process stay locked until they are deleted, so that a later run
// removes them only once this one has ended. Forgets (and unlocks) the file at `path`.
void ReleaseTemporaryFile(const std::string& path);
// Creates a new file <dir><stem><8 hex digits>.tmp as CreateUniqueFile does, mode 0600, held
// like a temporary file until it is deleted or this process ends.
bool CreateHeldFile(const std::string& dir, const std::string& stem, std::string& path);
// The first time in this process for `dir` and `stem`: removes the files <stem><8 hex
// digits>.tmp in `dir` that this user owns and no process holds, the leftovers of killed runs.
void RemoveUnheldFilesOnce(const std::string& dir, const std::string& stem);

}  // namespace sekuvo::os::posix

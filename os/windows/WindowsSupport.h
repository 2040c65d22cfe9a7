// Small helpers shared by the Windows implementation of the os layer: the conversion between
// the program's UTF-8 text and the wide text of the Win32 calls, an owned handle, and the
// translation of a failed call into the thread's last error. Internal to os/windows; any thread
// may use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "os/Files.h"
#include "os/windows/Win32.h"

namespace sekuvo::os::windows {

// UTF-8 to the wide text of the Win32 calls. False with kErrorInvalidName when `text` is not
// well-formed UTF-8 (or holds a zero byte, which no Win32 name can carry): a name that cannot
// be converted exactly is never passed on changed.
bool ToWide(std::string_view text, std::wstring& wide);
// Wide text to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string ToUtf8(std::wstring_view wide);

// A kernel handle owned by this object and closed with it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle();

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle now; false (system error set) when the close fails.
  bool close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Sets the last error to `code` and returns false, for the many "fail with" exits.
bool Fail(uint32_t code);
// Takes the system's last error (::GetLastError) into the thread's last error and returns false.
bool FailFromSystem();

// FILETIME and the program's 64-bit FileTime.
inline FileTime FromFiletime(const FILETIME& time) {
  return static_cast<FileTime>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}
inline FILETIME ToFiletime(FileTime time) {
  return {static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(time >> 32)};
}

// A Win32 call that fills a wide buffer and returns the length it needs (with the closing zero)
// when the buffer is too small, else the length written (without it), as GetCurrentDirectoryW,
// GetTempPathW and GetFullPathNameW do. Empty with the last error set when the call fails.
template <typename Call>
bool CallForWideText(Call call, std::wstring& text) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return FailFromSystem();
    if (length < buffer.size()) {
      buffer.resize(length);
      text = std::move(buffer);
      return true;
    }
    buffer.assign(length, L'\0');
  }
}

// Opens `path` as a regular file with CreateFileW (`access`, `share` and `disposition` as
// there): a directory, a device (CON, NUL, COM1, "\\.\" names) or a named pipe is refused with
// its own code before anything is opened where the name shows it, and after opening by the
// handle's type otherwise; a file larger than `maxSize` bytes is refused with
// kErrorFileTooLarge. Invalid on failure, with the last error set.
UniqueHandle OpenRegularFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                             uint64_t maxSize);

// The share modes of an ordinary open: others may read, write, rename and delete the file
// meanwhile, as POSIX allows.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Creates a new file "<dir><stem><8 random hexadecimal digits>.tmp" (CREATE_NEW, so never an
// existing one) with `access`, `share` and `attributes`, and returns its handle and path.
// Invalid on failure, with the last error set.
UniqueHandle CreateUniquelyNamedFile(const std::string& dir, const std::string& stem, DWORD access,
                                     DWORD share, DWORD attributes, std::string& path);

// Temporary files made by this process are held open until they are deleted, so that a later
// run removes them only once this one has ended. Forgets (and closes) the hold on `path`.
void ReleaseTemporaryFile(const std::string& path);
// Holds the existing file `path` as a temporary file of this process.
bool HoldFile(const std::string& path);
// Makes a new hidden file named as CreateUniquelyNamedFile does and holds it like a temporary
// file.
bool CreateHeldFile(const std::string& dir, const std::string& stem, std::string& path);
// The first call for a directory in this process removes the files of CreateHeldFile's pattern
// for `stem` there that no process holds any more.
void RemoveUnheldFilesOnce(const std::string& dir, const std::string& stem);

}  // namespace sekuvo::os::windows

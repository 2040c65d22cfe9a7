// Files opened for the version-resource reader on Windows (os/VersionResource.cpp): the same
// PE reader as on POSIX reads another file's block from its own bytes, so that a file's version
// block is the same on every platform. The system's GetFileVersionInfoW would give a larger
// block with room for its own conversions, and would load the file as a module to do so.

#include <algorithm>
#include <string>

#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::Fail;

// A regular file open for reading, read in ranges that are checked against its size.
class FileReader {
 public:
  bool Open(const std::string& path) {
    std::wstring wide;
    if (!windows::ToWide(path, wide)) return false;
    file_ = windows::UniqueHandle(CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.valid()) return windows::FailFromSystem();
    if (!GetFileInformationByHandle(file_.get(), &info_)) return windows::FailFromSystem();
    if (info_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(kErrorAccessDenied);
    size_ = uint64_t{info_.nFileSizeHigh} << 32 | info_.nFileSizeLow;
    return true;
  }

  // False with kErrorHandleEof when the range reaches past the end of the file.
  bool Read(uint64_t offset, size_t count, std::string& bytes) const {
    if (offset > size_ || count > size_ - offset) return Fail(kErrorHandleEof);
    std::string result(count, '\0');
    size_t done = 0;
    while (done < count) {
      OVERLAPPED at{};
      const uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1 << 20));
      if (!ReadFile(file_.get(), result.data() + done, want, &got, &at)) {
        return windows::FailFromSystem();
      }
      if (got == 0) return Fail(kErrorHandleEof);
      done += got;
    }
    bytes = std::move(result);
    return true;
  }

  // True when both readers have the same file open, whatever names they were opened by.
  bool SameFileAs(const FileReader& other) const {
    return info_.dwVolumeSerialNumber == other.info_.dwVolumeSerialNumber &&
           info_.nFileIndexHigh == other.info_.nFileIndexHigh &&
           info_.nFileIndexLow == other.info_.nFileIndexLow;
  }

 private:
  windows::UniqueHandle file_;
  BY_HANDLE_FILE_INFORMATION info_{};
  uint64_t size_ = 0;
};

bool IsProgramFile(const FileReader& file) {
  FileReader program;
  return program.Open(ProgramFileName()) && file.SameFileAs(program);
}

}  // namespace

bool WithFileRanges(const std::string& fileName, const FileRangeUse& use) {
  FileReader file;
  if (!file.Open(fileName)) return false;
  const auto read = [&file](uint64_t offset, size_t count, std::string& bytes) {
    return file.Read(offset, count, bytes);
  };
  return use(read, IsProgramFile(file));
}

}  // namespace sekuvo::os

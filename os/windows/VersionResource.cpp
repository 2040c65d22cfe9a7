// Files opened for the version-resource reader on Windows (os/VersionResource.cpp): the same
// PE reader as on POSIX reads another file's block from its own bytes, so that a file's version
// block is the same on every platform. The system's GetFileVersionInfoW would give a larger
// block with room for its own conversions, and would load the file as a module to do so.

#include <algorithm>
#include <memory>
#include <string>

#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::Fail;

class FileReader : public RangeFile {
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

  uint64_t Size() const override { return size_; }

  int64_t ReadSome(uint64_t offset, size_t count, char* data) const override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1 << 20));
    if (!ReadFile(file_.get(), data, want, &got, &at)) {
      windows::FailFromSystem();
      return -1;
    }
    return got;
  }

  bool IsProgramFile() const override {
    FileReader program;
    return program.Open(ProgramFileName()) && SameFileAs(program);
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

}  // namespace

std::unique_ptr<RangeFile> OpenRangeFile(const std::string& fileName) {
  auto file = std::make_unique<FileReader>();
  if (!file->Open(fileName)) return nullptr;
  return file;
}

}  // namespace sekuvo::os

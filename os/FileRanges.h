// A file opened for the version-resource reader (os/VersionResource.cpp), read in ranges by the
// PE reader (formats/PeResources.h). Each back end renders the opening, the reading and the
// question whether it is the program's own file; os/VersionResource.cpp does the rest once.
// A RangeFile belongs to its caller; any thread may open one and use its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sekuvo::os {

// A regular file open for reading at any offset.
class RangeFile {
 public:
  virtual ~RangeFile() = default;

  // The file's size in bytes, when it was opened.
  virtual uint64_t Size() const = 0;

  // Reads some of the `count` (> 0) bytes from byte `offset` into `data`: how many, 0 at the end
  // of the file, or -1 with the code of the failed read as the thread's last error.
  virtual int64_t ReadSome(uint64_t offset, size_t count, char* data) const = 0;

  // True when the file is the running program's own, whatever name it was opened by.
  virtual bool IsProgramFile() const = 0;
};

// Given by each back end: `fileName` open as a regular file, or null with the code of the file
// access as the thread's last error (kErrorAccessDenied for a directory).
std::unique_ptr<RangeFile> OpenRangeFile(const std::string& fileName);

}  // namespace sekuvo::os

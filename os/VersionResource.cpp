// The version resource of a file: the program's own block as compiled in, another file's read
// from its own bytes, on every platform alike (the back end only opens the file).
#include "os/VersionResource.h"

#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Resources.h"

namespace sekuvo::os {
namespace {

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

}  // namespace

bool GetFileVersionInfo(const std::string& fileName, std::string& block) {
  return WithFileRanges(fileName, [&](const FileRangeReader& read, bool isProgramFile) {
    if (isProgramFile) {
      const auto own = FindOwnResource(kResourceTypeVersion, kVersionResourceId);
      if (!own) return Fail(kErrorResourceTypeNotFound);
      block = *own;
      return true;
    }
    return ReadPeVersionResource(read, block) || Fail(kErrorResourceTypeNotFound);
  });
}

bool ReadFileBytes(const std::string& fileName, uint64_t offset, size_t count, std::string& bytes) {
  return WithFileRanges(
      fileName, [&](const FileRangeReader& read, bool) { return read(offset, count, bytes); });
}

}  // namespace sekuvo::os

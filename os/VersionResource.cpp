// The version resource of a file: the program's own block as compiled in, another file's read
// from its own bytes, on every platform alike (the back end only opens the file).
#include "os/VersionResource.h"

#include <memory>
#include <string>
#include <utility>

#include "formats/PeResources.h"
#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Resources.h"

namespace sekuvo::os {
namespace {

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

// `count` bytes of `file` from byte `offset` in `bytes`; false with kErrorHandleEof when the
// range reaches past the end of the file, or with the code of the failed read.
bool ReadRange(const RangeFile& file, uint64_t offset, size_t count, std::string& bytes) {
  if (offset > file.Size() || count > file.Size() - offset) return Fail(kErrorHandleEof);
  std::string result(count, '\0');
  for (size_t done = 0; done < count;) {
    const int64_t got = file.ReadSome(offset + done, count - done, result.data() + done);
    if (got < 0) return false;
    if (got == 0) return Fail(kErrorHandleEof);
    done += static_cast<size_t>(got);
  }
  bytes = std::move(result);
  return true;
}

// Opens `fileName` and hands `use` its reader and whether it is the running program's own file;
// returns what `use` returns, or false with the code of the file access.
template <typename Use>
bool WithFileRanges(const std::string& fileName, const Use& use) {
  const std::unique_ptr<RangeFile> file = OpenRangeFile(fileName);
  if (!file) return false;
  const FileRangeReader read = [&file](uint64_t offset, size_t count, std::string& bytes) {
    return ReadRange(*file, offset, count, bytes);
  };
  return use(read, file->IsProgramFile());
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

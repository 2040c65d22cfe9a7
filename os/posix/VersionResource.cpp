// Files opened for the version-resource reader on POSIX (os/VersionResource.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

namespace {

using posix::Fail;
using posix::UniqueFd;

// A regular file open for reading, read in ranges that are checked against its size.
class FileReader {
 public:
  bool Open(const std::string& path) {
    fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid()) {
      posix::SetLastErrorForPath(path);
      return false;
    }
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return posix::FailFromErrno();
    if (!S_ISREG(info.st_mode)) return Fail(kErrorAccessDenied);
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
  }

  // False with kErrorHandleEof when the range reaches past the end of the file.
  bool Read(uint64_t offset, size_t count, std::string& bytes) const {
    if (offset > size_ || count > size_ - offset) return Fail(kErrorHandleEof);
    std::string result(count, '\0');
    size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd_.get(), result.data() + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return posix::FailFromErrno();
      if (got == 0) return Fail(kErrorHandleEof);
      done += static_cast<size_t>(got);
    }
    bytes = std::move(result);
    return true;
  }

 private:
  UniqueFd fd_;
  uint64_t size_ = 0;
};

bool IsProgramFile(const std::string& fileName) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(fileName.c_str(), nullptr),
                                                   &std::free);
  return real && ProgramFileName() == real.get();
}

}  // namespace

bool WithFileRanges(const std::string& fileName, const FileRangeUse& use) {
  FileReader file;
  if (!file.Open(fileName)) return false;
  const auto read = [&file](uint64_t offset, size_t count, std::string& bytes) {
    return file.Read(offset, count, bytes);
  };
  return use(read, IsProgramFile(fileName));
}

}  // namespace sekuvo::os

// Files opened for the version-resource reader on POSIX (os/VersionResource.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "os/Errors.h"
#include "os/FileRanges.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

namespace {

using posix::Fail;
using posix::UniqueFd;

class FileReader : public RangeFile {
 public:
  explicit FileReader(std::string path) : path_(std::move(path)) {}

  bool Open() {
    fd_ = UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid()) {
      posix::SetLastErrorForPath(path_);
      return false;
    }
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return posix::FailFromErrno();
    if (!S_ISREG(info.st_mode)) return Fail(kErrorAccessDenied);
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
  }

  uint64_t Size() const override { return size_; }

  int64_t ReadSome(uint64_t offset, size_t count, char* data) const override {
    ssize_t got = 0;
    do {
      got = ::pread(fd_.get(), data, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) posix::FailFromErrno();
    return got;
  }

  // The program's own file is recognised by the real path of the name it was opened by.
  bool IsProgramFile() const override {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path_.c_str(), nullptr),
                                                     &std::free);
    return real && ProgramFileName() == real.get();
  }

 private:
  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<RangeFile> OpenRangeFile(const std::string& fileName) {
  auto file = std::make_unique<FileReader>(fileName);
  return file->Open() ? std::move(file) : nullptr;
}

}  // namespace sekuvo::os

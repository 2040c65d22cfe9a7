// Files opened for appending, for logs that several processes share.
#include <fcntl.h>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

FileHandle FileOpenAppend(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    posix::SetLastErrorForPath(path);
    return kInvalidFileHandle;
  }
  return fd;
}

}  // namespace sekuvo::os

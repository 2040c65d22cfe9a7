// Files opened for appending, for logs that several processes share.
#include <fcntl.h>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

FileHandle FileOpenAppend(const std::string& path) {
  posix::UniqueFd fd =
      posix::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, kNoSizeLimit, 0600);
  return fd.valid() ? fd.release() : kInvalidFileHandle;
}

}  // namespace sekuvo::os

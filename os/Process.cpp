// What starting and waiting for a program means on every platform; the back ends start it.
#include "os/Process.h"

#include "os/Errors.h"
#include "os/Files.h"

namespace sekuvo::os {

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& workingDirectory) {
  if (program.empty()) {
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  if (!workingDirectory.empty() && !DirectoryExists(workingDirectory)) {
    SetLastError(kErrorDirectory);
    return nullptr;
  }
  return Spawn(program, arguments, workingDirectory);
}

std::optional<uint32_t> ChildProcess::ExitCode() {
  Collect(false);
  return exitCode_;
}

}  // namespace sekuvo::os

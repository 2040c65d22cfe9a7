// The version resource of a file, as the system's GetFileVersionInfo gives it.
//
// For the running program's own file the block is the one compiled into the executable; for a
// Windows executable or library (a PE file) it is read from the file's own bytes; other files
// have none. Functions report failure through their result and the thread's last error
// (os/Errors.h) and never throw. Any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sekuvo::os {

// The raw version resource (type 16, the first name and language) of `fileName` in `block`.
// The program's own file is recognised by its real path. Failure: the code of the file access
// (kErrorFileNotFound, kErrorAccessDenied, ...), or kErrorResourceTypeNotFound when the file is
// not a PE file, is damaged, or carries no version resource.
bool GetFileVersionInfo(const std::string& fileName, std::string& block);

// `count` bytes of `fileName` from byte `offset` in `bytes`. Fails with kErrorHandleEof when
// the file ends before them, or with the code of the file access.
bool ReadFileBytes(const std::string& fileName, uint64_t offset, size_t count, std::string& bytes);

}  // namespace sekuvo::os

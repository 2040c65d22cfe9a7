// One read or one write on a file handle with the platform's own call: the piece under
// FileRead and FileWrite (os/Files.h), which move whole counts in such pieces the same way on
// every platform. Internal to the os layer; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/Files.h"

namespace sekuvo::os {

// The largest piece asked for in one call.
inline constexpr size_t kMaxTransferPiece = size_t{1} << 30;

// Moves at most `size` bytes, retrying a call that a signal interrupted. Returns the count
// moved: 0 at the end of the data for a read, or when the device takes no more for a write;
// -1 on failure with the last error set.
int64_t ReadPiece(FileHandle handle, void* buffer, size_t size);
int64_t WritePiece(FileHandle handle, const void* buffer, size_t size);

}  // namespace sekuvo::os

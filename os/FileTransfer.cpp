// Whole reads and writes on file handles, in pieces of the platform's own calls.
#include "os/FileTransfer.h"

#include "os/Errors.h"
#include "os/Files.h"

namespace sekuvo::os {
namespace {

size_t PieceSize(int64_t remaining) {
  const auto left = static_cast<uint64_t>(remaining);
  return left < kMaxTransferPiece ? static_cast<size_t>(left) : kMaxTransferPiece;
}

}  // namespace

int64_t FileRead(FileHandle handle, void* buffer, int64_t count) {
  if (count < 0) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  auto* bytes = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t got = ReadPiece(handle, bytes + done, PieceSize(count - done));
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t FileWrite(FileHandle handle, const void* buffer, int64_t count) {
  if (count < 0) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t put = WritePiece(handle, bytes + done, PieceSize(count - done));
    if (put <= 0) {
      if (put == 0) SetLastError(kErrorDiskFull);
      // Bytes already written are reported as a short write.
      return done > 0 ? done : -1;
    }
    done += put;
  }
  return done;
}

}  // namespace sekuvo::os

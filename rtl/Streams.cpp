// The streams of rtl/Classes.h: the base operations, memory streams and file handle streams.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "os/Errors.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

// Memory streams may hold key material: every block is zeroed before it is released. The
// zeros are written by memset at its full speed, and the empty assembly statement that may read
// the memory keeps the compiler from leaving the writes out. (A byte at a time through a
// volatile pointer took a quarter of the mail-store scan's time in the fuzzing build.)
void SecureZero(void* memory, size_t count) {
  if (count == 0) return;
  std::memset(memory, 0, count);
  __asm__ __volatile__("" : : "r"(memory) : "memory");
}

namespace {

constexpr int64_t kMemoryDelta = 0x2000;  // memory streams grow in blocks of 8 KiB
constexpr int32_t kCopyBufferSize = 0x10000;

// The result fits in 32 bits because the callers pass limits of at most the largest int32_t. This
// lets 64-bit sizes be moved through Read and Write, which take 32-bit counts.
int32_t ChunkOf(int64_t remaining, int64_t limit) {
  return static_cast<int32_t>(std::min(remaining, limit));
}

int WhenceOf(TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      return 0;
    case TSeekOrigin::soCurrent:
      return 1;
    case TSeekOrigin::soEnd:
      return 2;
  }
  return 0;
}

}  // namespace

// ---- TStream ------------------------------------------------------------------------------

int64_t TStream::Size() {
  // The size is found by seeking to the end, which relies on Seek returning the new position. The
  // old position is restored afterwards, so callers see no movement.
  const int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

// A stream that cannot change its size ignores the request, as the class library does.
void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // Read may return fewer bytes than asked for. This wrapper turns any shortfall into an
  // exception, for callers that cannot go on with part of the data.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// A count of 0 or less means the whole source: it is rewound and its full size is copied. A
// positive count copies from the source's current position. Either way the data goes to this
// stream's current position, and chunks written before an exception stay written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  std::vector<unsigned char> buffer(static_cast<size_t>(ChunkOf(count, kCopyBufferSize)));
  // Declared after the buffer, so it is destroyed first and wipes the bytes while they still
  // exist. Being a destructor, it also runs when ReadBuffer or WriteBuffer throws.
  struct Wiper {
    std::vector<unsigned char>& bytes;
    ~Wiper() { SecureZero(bytes.data(), bytes.size()); }
  } wiper{buffer};
  while (count > 0) {
    const int32_t chunk = ChunkOf(count, kCopyBufferSize);
    source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    count -= chunk;
  }
  return total;
}

// ---- TCustomMemoryStream ------------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
  // Only the pointer and the logical size change here. Releasing an earlier block and keeping
  // capacity_ in step is up to the caller.
  memory_ = memory;
  size_ = size;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
  // Seek does not limit the position, so it can lie before the start or past the end. Both cases
  // read as end of data.
  if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
  const int32_t moved = ChunkOf(size_ - position_, count);
  std::memcpy(buffer, static_cast<const unsigned char*>(memory_) + position_,
              static_cast<size_t>(moved));
  position_ += moved;
  return moved;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      // No bounds are applied here. Read and Write check for a negative position, and a position
      // past the end is allowed so that a later write can extend the stream.
      position_ = offset;
      break;
    case TSeekOrigin::soCurrent:
      position_ += offset;
      break;
    case TSeekOrigin::soEnd:
      position_ = size_ + offset;
      break;
  }
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  const auto* bytes = static_cast<const unsigned char*>(memory_);
  // Works straight from the block and leaves position_ alone, so the whole content is saved
  // wherever the stream stands. The loop exists because WriteBuffer takes a 32-bit count; an empty
  // stream writes nothing.
  for (int64_t done = 0; done < size_;) {
    const int32_t chunk = ChunkOf(size_ - done, std::numeric_limits<int32_t>::max());
    stream.WriteBuffer(bytes + done, chunk);
    done += chunk;
  }
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TMemoryStream ------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() {
  // The wipe covers the full capacity, not just the size, and must come before the block is freed.
  SecureZero(Memory(), static_cast<size_t>(capacity_));
  std::free(Memory());
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
  // Rounds up to a whole number of blocks; the mask works because kMemoryDelta is a power of two.
  // A request for 1 byte gives 8192, and 8193 gives 16384. Zero stays zero, which releases the
  // block.
  if (newCapacity > 0) newCapacity = (newCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  if (newCapacity == capacity_) return;
  void* block = nullptr;
  if (newCapacity > 0) {
    block = std::calloc(static_cast<size_t>(newCapacity), 1);
    // Thrown before the old block is touched, so pointer, size and capacity still agree if
    // allocation fails.
    if (block == nullptr) throw EStreamError("Out of memory while expanding memory stream");
    if (Memory() != nullptr) {
      std::memcpy(block, Memory(), static_cast<size_t>(std::min(Size(), newCapacity)));
    }
  }
  // The old block is wiped rather than reallocated, so no copy of its bytes stays behind.
  SecureZero(Memory(), static_cast<size_t>(capacity_));
  std::free(Memory());
  capacity_ = newCapacity;
  // Size() still gives the old size at this point, so growing keeps it and shrinking below it cuts
  // it to the new capacity.
  SetPointer(block, std::min(Size(), newCapacity));
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (position_ < 0 || count <= 0) return 0;
  const int64_t oldSize = Size();
  const int64_t end = position_ + count;
  // A write that stays inside the existing content changes neither size nor capacity. With size 10
  // and position 8, writing 4 bytes gives an end of 12 and extends the stream by 2.
  if (end > oldSize) {
    if (end > capacity_) SetCapacity(end);
    // Memory() must be fetched after SetCapacity, which may have replaced the block.
    auto* bytes = static_cast<unsigned char*>(Memory());
    // A write behind the end leaves zeros in the gap, never older bytes of the block.
    if (position_ > oldSize) SecureZero(bytes + oldSize, static_cast<size_t>(position_ - oldSize));
    SetPointer(bytes, end);
  }
  std::memcpy(static_cast<unsigned char*>(Memory()) + position_, buffer,
              static_cast<size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  const int64_t oldSize = Size();
  const int64_t oldPosition = position_;
  // The tail that is cut off is wiped at once, because the block may keep the same rounded
  // capacity and then is not released by SetCapacity.
  if (newSize < oldSize) {
    SecureZero(static_cast<unsigned char*>(Memory()) + newSize,
               static_cast<size_t>(oldSize - newSize));
  }
  SetCapacity(newSize);
  auto* bytes = static_cast<unsigned char*>(Memory());
  if (newSize > oldSize) SecureZero(bytes + oldSize, static_cast<size_t>(newSize - oldSize));
  SetPointer(bytes, newSize);
  // The position moves only when it would lie past the new end; growing leaves it where it was.
  if (oldPosition > newSize) position_ = newSize;
}

void TMemoryStream::Clear() {
  // Wipes and frees the block through SetCapacity, which returns at once if there is none.
  SetCapacity(0);
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t count = stream.Size();
  // Sizing the stream first lets the loop read straight into the block without growing it. The
  // stream's own position is kept unless it lies past the new size, so it is not rewound for the
  // caller.
  SetSize(count);
  auto* bytes = static_cast<unsigned char*>(Memory());
  for (int64_t done = 0; done < count;) {
    const int32_t chunk = ChunkOf(count - done, std::numeric_limits<int32_t>::max());
    stream.ReadBuffer(bytes + done, chunk);
    done += chunk;
  }
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Overwrites the content with zeros but keeps the block, the size and the position.
void TMemoryStream::Wipe() { SecureZero(Memory(), static_cast<size_t>(capacity_)); }

// ---- THandleStream ------------------------------------------------------------------------

int32_t THandleStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t moved = os::FileRead(handle_, buffer, count);
  // A failed read is reported as 0 bytes, the same as end of file; ReadBuffer turns that into
  // EReadError when data was required.
  return moved < 0 ? 0 : static_cast<int32_t>(moved);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t moved = os::FileWrite(handle_, buffer, count);
  return moved < 0 ? 0 : static_cast<int32_t>(moved);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  return os::FileSeek(handle_, offset, WhenceOf(origin));
}

// Leaves the position at the new end, as setting the end of a Windows file does.
void THandleStream::SetSize(int64_t newSize) {
  if (!os::FileTruncate(handle_, newSize)) RaiseLastOSError();
  Seek(newSize, TSeekOrigin::soBeginning);
}

// ---- TFileStream --------------------------------------------------------------------------

namespace {

std::string FileErrorMessage(const char* pattern, const std::string& fileName) {
  std::string message = Format(pattern, {fileName});
  // The reason comes from the last system error, so this has to be called before another system
  // call can replace that error.
  const std::string reason = os::SystemErrorText(os::GetLastError());
  if (!reason.empty()) message += ". " + reason;
  return message;
}

bool AccessOf(uint16_t mode, os::FileAccess& access) {
  // The low four bits of the mode select the access and the next four, read by ShareOf, the
  // sharing. A value outside the known ones returns false and leaves the output unset.
  switch (mode & 0x000F) {
    case fmOpenRead:
      access = os::FileAccess::kRead;
      return true;
    case fmOpenWrite:
      access = os::FileAccess::kWrite;
      return true;
    case fmOpenReadWrite:
      access = os::FileAccess::kReadWrite;
      return true;
    default:
      return false;
  }
}

bool ShareOf(uint16_t mode, os::FileShare& share) {
  switch (mode & 0x00F0) {
    case fmShareCompat:
      share = os::FileShare::kCompat;
      return true;
    case fmShareExclusive:
      share = os::FileShare::kExclusive;
      return true;
    case fmShareDenyWrite:
      share = os::FileShare::kDenyWrite;
      return true;
    case fmShareDenyRead:
      share = os::FileShare::kDenyRead;
      return true;
    case fmShareDenyNone:
      share = os::FileShare::kDenyNone;
      return true;
    default:
      return false;
  }
}

os::FileHandle OpenFileForStream(const std::string& fileName, uint16_t mode) {
  // All bits of fmCreate must be set, and this is tested before the access and share bits, which
  // are not looked at when creating.
  if ((mode & fmCreate) == fmCreate) {
    const os::FileHandle handle = os::FileCreate(fileName);
    if (handle == os::kInvalidFileHandle) {
      throw EFCreateError(FileErrorMessage("Cannot create file %s", fileName));
    }
    return handle;
  }
  os::FileAccess access{};
  os::FileShare share{};
  os::FileHandle handle = os::kInvalidFileHandle;
  if (AccessOf(mode, access) && ShareOf(mode, share)) {
    handle = os::FileOpen(fileName, access, share);
  } else {
    // No system call was made for a bad mode, so the error is set by hand; otherwise the message
    // would quote some earlier failure.
    os::SetLastError(os::kErrorInvalidParameter);
  }
  if (handle == os::kInvalidFileHandle) {
    throw EFOpenError(FileErrorMessage("Cannot open file %s", fileName));
  }
  return handle;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, os::FileHandle opened)
    : THandleStream(opened != os::kInvalidFileHandle ? opened : OpenFileForStream(fileName, mode)),
      fileName_(fileName) {}

TFileStream::~TFileStream() {
  if (handle_ != os::kInvalidFileHandle) os::FileClose(handle_);
}

}  // namespace sekuvo

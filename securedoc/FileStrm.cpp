/*
 * Moves document bytes between callers and disk files through a write buffer or a read-ahead
 * buffer. On the writing side, Write gathers bytes and Flush passes them to the virtual
 * WriteToFile; Read, Seek and SetSize flush first, so that the file's own position agrees with
 * what the caller has written. The temporary and replacement streams first make a file, then hand
 * its name or open handle down the constructor chain. Their destructor discards waiting bytes and
 * deletes the file unless PutInPlace succeeded, which is therefore the last call on a replacement
 * stream.
 */
#include "securedoc/FileStrm.h"

#include <algorithm>
#include <cstring>

#include "os/Errors.h"
#include "os/Files.h"
#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

uint16_t FileModeOf(TFileAccessMode access, TFileShareMode share) {
  static constexpr uint16_t kShare[] = {fmShareCompat, fmShareExclusive, fmShareDenyWrite,
                                        fmShareDenyRead, fmShareDenyNone};
  // The share mode is used as an index, so the table must keep the order of TFileShareMode:
  // fsmDenyWrite has the value 2 and picks fmShareDenyWrite.
  const uint16_t shareBits = kShare[share];
  switch (access) {
    case famCreate:
      return fmCreate;
    case famRead:
      return fmOpenRead | shareBits;
    case famWrite:
      return fmOpenWrite | shareBits;
    case famReadWrite:
      return fmOpenReadWrite | shareBits;
  }
  return fmOpenRead | shareBits;
}

// ---- TStreamBuffer ------------------------------------------------------------------------

TStreamBuffer::TStreamBuffer(int32_t size)
    : data_(new uint8_t[static_cast<size_t>(std::max(size, 1))]),
      size_(static_cast<size_t>(std::max(size, 1))) {}

// The buffer held secured or plain questionnaire data.
TStreamBuffer::~TStreamBuffer() { SecureZero(data_.get(), used_); }

// ---- TBufferedFileStream ------------------------------------------------------------------

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, TFileAccessMode access,
                                         TFileShareMode share, int32_t bufferSize,
                                         os::FileHandle opened)
    : TFileStream(fileName, FileModeOf(access, share), opened),
      writeBuffer_(bufferSize),
      failureTextId_(kSFileNotWritable),
      failureName_(fileName) {}

void TBufferedFileStream::SetWriteFailureText(uint32_t textId, std::string name) {
  failureTextId_ = textId;
  failureName_ = std::move(name);
}

TBufferedFileStream::~TBufferedFileStream() {
  try {
    Flush();
  } catch (...) {
    // Nothing can be reported from a destructor; owners that must know call Flush first.
  }
}

int32_t TBufferedFileStream::WriteToFile(const void* buffer, int32_t count) {
  return THandleStream::Write(buffer, count);
}

// Each round copies what fits, and Flush either empties a full buffer or raises, so the next round
// has room again. With a buffer of 8 bytes, 6 waiting and 12 to write, the rounds copy 2, 8 and 2
// bytes, flush twice and leave 2 waiting. If an earlier failure left the buffer full, the first
// round copies nothing and tries the flush again.
int32_t TBufferedFileStream::Write(const void* buffer, int32_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t copied = 0;
  while (copied < count) {
    const int32_t n = std::min(count - copied, BufferSize() - waiting_);
    std::memcpy(writeBuffer_.data() + waiting_, bytes + copied, static_cast<size_t>(n));
    waiting_ += n;
    // Noted before the flush can reset waiting_: the wipe on release must cover the highest fill
    // the buffer has had, not just the bytes still waiting.
    writeBuffer_.NoteUsed(static_cast<size_t>(waiting_));
    copied += n;
    if (waiting_ == BufferSize()) Flush();
  }
  return std::max(count, 0);
}

int32_t TBufferedFileStream::Flush() {
  if (waiting_ == 0) return 0;
  // From the destructor this is the base's own write, as meant: the derived streams have flushed
  // or dropped their bytes by then.
  // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall)
  const int32_t written = std::clamp(WriteToFile(writeBuffer_.data(), waiting_), 0, waiting_);
  // The clamp turns a negative error result into 0, so a failed write drops nothing from the
  // buffer.
  waiting_ -= written;
  if (waiting_ > 0) {
    // Taken at once, before building the message can replace the system's last error.
    const uint32_t code = os::GetLastError();
    // The unwritten tail moves to the front so that a later flush continues in order: with 10
    // waiting and 4 written, bytes 4 to 9 move to the start and waiting_ is 6.
    std::memmove(writeBuffer_.data(), writeBuffer_.data() + written, static_cast<size_t>(waiting_));
    // The stream's own text is for the log; the user reads which file and why, in words.
    throw EInOutError(
        "TBufferedFileStream: Flush failed: " + FileName() + ": " + os::SystemErrorText(code), code,
        Format(LoadResString(failureTextId_), {failureName_, FileErrorReason(code)}));
  }
  return written;
}

int32_t TBufferedFileStream::Read(void* buffer, int32_t count) {
  Flush();
  return TFileStream::Read(buffer, count);
}

// Even a position query flushes, because the file's position lags behind the caller's by the
// waiting bytes.
int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  Flush();
  return TFileStream::Seek(offset, origin);
}

// Flushing afterwards would be too late: bytes written after a truncation could make the file grow
// again.
void TBufferedFileStream::SetSize(int64_t newSize) {
  Flush();
  TFileStream::SetSize(newSize);
}

// ---- TTemporaryFileStream -----------------------------------------------------------------

TTemporaryFileStream::TExistingFile TTemporaryFileStream::NewTemporaryFile(
    const std::string& prefix) {
  const std::string dir = GetTempDirectory();
  if (!dir.empty()) {
    // Named after the directory in messages: the file itself has no name.
    const os::FileHandle unnamed = os::CreateUnnamedFileBeside(dir + prefix.substr(0, 3));
    if (unnamed != os::kInvalidFileHandle) return {dir, unnamed};
  }
  std::string name = CreateTempFileName(prefix);
  if (name.empty()) throw EFCreateError(TempFileFailureText(prefix));
  // The handle member keeps its default, kInvalidFileHandle, which marks the file as a named one
  // for the constructor and the destructor.
  return {std::move(name)};
}

TTemporaryFileStream::TTemporaryFileStream(const std::string& prefix)
    : TTemporaryFileStream(NewTemporaryFile(prefix)) {
  // An unnamed file built beside a target gets no prefix, and ReadablePath takes the empty prefix
  // as the sign to refuse it a name.
  if (unnamed_) namePrefix_ = prefix;
  // The user knows a temporary file by the temporary directory it fills.
  SetWriteFailureText(kSTempDirUnusable, GetTempDirectory());
}

TTemporaryFileStream::TTemporaryFileStream(const TExistingFile& file)
    : TBufferedFileStream(file.name, famReadWrite, fsmDenyWrite, kBufferSize, file.unnamed),
      unnamed_(file.unnamed != os::kInvalidFileHandle) {}

// Nothing is flushed here, so another opener sees only the bytes that have already reached the
// file; call Flush first when it needs them all. Once a name has been given, later calls return
// the same one.
std::string TTemporaryFileStream::ReadablePath() const {
  if (!unnamed_) return FileName();
  if (givenName_.empty()) {
    if (namePrefix_.empty()) {
      os::SetLastError(os::kErrorInvalidParameter);
      return {};
    }
    os::NameUnnamedFile(handle_, GetTempDirectory(), namePrefix_, givenName_);
  }
  return givenName_;
}

// Runs before the base destructor, which would otherwise flush the waiting bytes. An unnamed file
// must not be deleted through FileName(): that is the temporary directory or, for a replacement
// stream, the very target that was to be replaced.
TTemporaryFileStream::~TTemporaryFileStream() {
  if (keepFile_) return;
  DropWaiting();  // the file goes away: its unwritten bytes need no write
  // A file without a name goes with its handle, unless it was given one.
  if (!unnamed_) os::DeleteFile(FileName());
  if (!givenName_.empty()) os::DeleteFile(givenName_);
}

// ---- TReplacementFileStream ---------------------------------------------------------------

// A file without a name beside `target` where the file system allows it, else a hidden one.
TTemporaryFileStream::TExistingFile TReplacementFileStream::NewFileBeside(
    const std::string& target) {
  const os::FileHandle unnamed = os::CreateUnnamedFileBeside(target);
  if (unnamed != os::kInvalidFileHandle) return {target, unnamed};
  std::string name;
  if (!os::CreateFileBeside(target, name)) {
    throw EFCreateError("Cannot create a file beside " + target + ". " +
                        os::SystemErrorText(os::GetLastError()));
  }
  return {name};
}

TReplacementFileStream::TReplacementFileStream(const std::string& target)
    : TTemporaryFileStream(NewFileBeside(target)), target_(target), pacer_(handle_) {
  // The user knows the file by the export's name, not by the hidden one.
  SetWriteFailureText(kSFileNotWritable, target_);
}

// Called from Flush, so the pacer hears of writes of up to 1 MiB, not of each small Write.
int32_t TReplacementFileStream::WriteToFile(const void* buffer, int32_t count) {
  const int32_t written = TTemporaryFileStream::WriteToFile(buffer, count);
  pacer_.Wrote(written);
  return written;
}

// The order matters: the buffer is emptied, the pacer finishes while the handle is open, and only
// then does the file take the target's name. If Flush raises, none of this has begun and the
// destructor still discards the new file.
bool TReplacementFileStream::PutInPlace() {
  Flush();
  bool placed = pacer_.Finish();
  // A file without a name is given one through its open handle; a named one is renamed once
  // it is closed.
  if (placed && Unnamed()) placed = os::PutUnnamedFileInPlace(handle_, target_);
  // Closing may overwrite the error left by a failed step above, so it is saved and put back for
  // the caller.
  const uint32_t code = os::GetLastError();
  os::FileClose(handle_);
  handle_ = os::kInvalidFileHandle;
  os::SetLastError(code);
  if (placed && !Unnamed()) placed = os::PutFileInPlace(FileName(), target_);
  if (placed) KeepFile();
  return placed;
}

// ---- TInputBufferedFileStream -------------------------------------------------------------

TInputBufferedFileStream::TInputBufferedFileStream(const std::string& fileName,
                                                   TFileAccessMode access, TFileShareMode share,
                                                   int32_t bufferSize)
    : TFileStream(fileName, FileModeOf(access, share)), readBuffer_(bufferSize) {}

TInputBufferedFileStream::~TInputBufferedFileStream() = default;

// Equal positions mean that nothing is read ahead. The file's own position does not move, so a
// caller that needs the logical position must take it first.
void TInputBufferedFileStream::DropReadAhead() { readPos_ = fillEnd_ = 0; }

// After a block of 4096 bytes is read from the start and 100 are delivered, the file stands at
// 4096 and the result is 4096 - 3996 = 100.
int64_t TInputBufferedFileStream::LogicalPosition() {
  return TFileStream::Seek(0, TSeekOrigin::soCurrent) - static_cast<int64_t>(fillEnd_ - readPos_);
}

// A request may span several fills: with a 4096-byte buffer and an 8192-byte file, a first request
// for 5000 bytes takes 4096 from one block and 904 from the next, leaving 3192 for later calls.
int32_t TInputBufferedFileStream::Read(void* buffer, int32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t delivered = 0;
  while (delivered < count) {
    if (readPos_ == fillEnd_) {
      DropReadAhead();
      const int32_t got =
          TFileStream::Read(readBuffer_.data(), static_cast<int32_t>(readBuffer_.size()));
      if (got <= 0) break;
      fillEnd_ = static_cast<size_t>(got);
      readBuffer_.NoteUsed(fillEnd_);
    }
    const size_t n = std::min(static_cast<size_t>(count - delivered), fillEnd_ - readPos_);
    std::memcpy(out + delivered, readBuffer_.data() + readPos_, n);
    readPos_ += n;
    delivered += static_cast<int32_t>(n);
    if (readPos_ == fillEnd_) DropReadAhead();
  }
  return delivered;
}

int64_t TInputBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == TSeekOrigin::soCurrent && offset == 0) return LogicalPosition();
  int64_t target = offset;
  // A relative move counts from the logical position: at 100 with the file at 4096, an offset of
  // 20 leads to 120, not 4116.
  if (origin == TSeekOrigin::soCurrent) target += LogicalPosition();
  DropReadAhead();
  if (origin == TSeekOrigin::soEnd) return TFileStream::Seek(offset, TSeekOrigin::soEnd);
  return TFileStream::Seek(target, TSeekOrigin::soBeginning);
}

// Measures by moving to the end and then back to the file's own position, not the logical one, so
// the read-ahead stays valid.
int64_t TInputBufferedFileStream::Size() {
  const int64_t filePosition = TFileStream::Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = TFileStream::Seek(0, TSeekOrigin::soEnd);
  TFileStream::Seek(filePosition, TSeekOrigin::soBeginning);
  return size;
}

int32_t TInputBufferedFileStream::Write(const void* buffer, int32_t count) {
  // Must precede DropReadAhead; otherwise the bytes would land after the block read ahead instead
  // of where the caller stopped reading.
  const int64_t position = LogicalPosition();
  DropReadAhead();
  TFileStream::Seek(position, TSeekOrigin::soBeginning);
  return std::max(TFileStream::Write(buffer, count), 0);
}

void TInputBufferedFileStream::SetSize(int64_t newSize) {
  DropReadAhead();
  // Unlike Write, this does not return to the old logical position but moves the file to the new
  // size.
  TFileStream::Seek(newSize, TSeekOrigin::soBeginning);
  TFileStream::SetSize(newSize);
}

}  // namespace sekuvo

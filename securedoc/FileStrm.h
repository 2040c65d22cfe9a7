// The file streams through which the secure-document pipeline touches the disk.
//
// TBufferedFileStream collects writes in a buffer of its own and writes the file only in whole
// buffers, before a read, seek or size change, on Flush and on destruction; position and size
// queries therefore see every byte written so far. TTemporaryFileStream is such a stream over a
// new file in the private temporary directory, deleted with the stream; TReplacementFileStream
// one over a new file beside the file it is to replace. TInputBufferedFileStream
// reads ahead in blocks and keeps a logical position (the file's position minus what was read
// ahead and not yet delivered).
//
// Access and share modes map to the class library's file modes; sharing is held with advisory
// locks between cooperating processes. Each stream owns its file and is used by one thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Classes.h"
#include "securedoc/WriteBackPacer.h"

namespace sekuvo {

enum TFileAccessMode { famCreate, famRead, famWrite, famReadWrite };
enum TFileShareMode { fsmCompat, fsmExclusive, fsmDenyWrite, fsmDenyRead, fsmDenyNone };

// The class library's file mode for an access and a share mode; famCreate ignores the sharing.
uint16_t FileModeOf(TFileAccessMode access, TFileShareMode share);

// A stream's buffer of a fixed size. It is not filled when it is made, so that the pages a small
// file never reaches are never touched, and it wipes on release the bytes that were used.
class TStreamBuffer {
 public:
  explicit TStreamBuffer(int32_t size);
  ~TStreamBuffer();
  TStreamBuffer(const TStreamBuffer&) = delete;
  TStreamBuffer& operator=(const TStreamBuffer&) = delete;

  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }
  // The first `count` bytes have held data.
  void NoteUsed(size_t count) { used_ = std::max(used_, count); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_;
  size_t used_ = 0;
};

class TBufferedFileStream : public TFileStream {
 public:
  // Opens or creates `fileName` (EFCreateError / EFOpenError as the file stream raises them).
  // `opened`: as for TFileStream.
  TBufferedFileStream(const std::string& fileName, TFileAccessMode access, TFileShareMode share,
                      int32_t bufferSize, os::FileHandle opened = os::kInvalidFileHandle);
  // Writes the waiting bytes (a failure here is lost, so callers that must know call Flush);
  // the buffer is wiped.
  ~TBufferedFileStream() override;

  // Buffers the bytes, flushing each time the buffer becomes full; returns `count`.
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  // Writes the waiting bytes with one write and returns the number written. When the file takes
  // only part of them, the rest stays buffered and EInOutError "TBufferedFileStream: Flush
  // failed" is raised, followed by the file's name and the system's reason; its user text names
  // the file (SetWriteFailureText) and the reason in the program's language.
  int32_t Flush();

  int32_t BufferSize() const { return static_cast<int32_t>(writeBuffer_.size()); }
  int32_t Waiting() const { return waiting_; }

 protected:
  // The one place where the buffered bytes reach the file.
  virtual int32_t WriteToFile(const void* buffer, int32_t count);
  // What the user reads when the file takes no more: the text `textId`, with `name` and the
  // reason in words in place of its two %s. By default the file's name in SFileNotWritable.
  void SetWriteFailureText(uint32_t textId, std::string name);
  // Forgets the waiting bytes (for a file that is about to be deleted).
  void DropWaiting() { waiting_ = 0; }

 private:
  TStreamBuffer writeBuffer_;
  int32_t waiting_ = 0;  // bytes at the front of writeBuffer_ not yet in the file
  uint32_t failureTextId_;
  std::string failureName_;
};

// A buffered stream (1 MiB, read and write, others may read) over a new, empty file in the
// private temporary directory; the file is deleted when the stream is destroyed. The file has
// no name where the system offers such files (Linux: O_TMPFILE), so that a run killed while it
// holds the file leaves nothing behind; it gets a name only when another opener needs one
// (ReadablePath). Elsewhere it is uniquely named from the start. A named file is held until it
// is deleted, and the next run removes what a killed one left.
class TTemporaryFileStream : public TBufferedFileStream {
 public:
  static constexpr int32_t kBufferSize = 1048576;

  // `prefix`: its first three characters start the name of a named file. EFCreateError
  // "Cannot create file %s" when no temporary file can be made.
  explicit TTemporaryFileStream(const std::string& prefix);
  ~TTemporaryFileStream() override;

  // The file was made without a name in a directory.
  bool Unnamed() const { return unnamed_; }
  // A name under which another opener reads the file while the stream is open: FileName() for
  // a named file; a file made without a name is given one now in the temporary directory
  // (os::NameUnnamedFile), removed with the stream. Empty with the system's error when it
  // cannot be (a file built beside an export is read only by becoming it).
  std::string ReadablePath() const;

 protected:
  struct TExistingFile {
    std::string name;
    // The file's open handle when it has no name (`name` then names it in messages only), else
    // kInvalidFileHandle.
    os::FileHandle unnamed = os::kInvalidFileHandle;
  };
  // Over a new, empty file made by the caller, deleted with the stream as above; a file without
  // a name goes when its handle is closed.
  explicit TTemporaryFileStream(const TExistingFile& file);
  // The file has become another file's contents and stays when the stream goes.
  void KeepFile() { keepFile_ = true; }

 private:
  static TExistingFile NewTemporaryFile(const std::string& prefix);

  bool keepFile_ = false;
  bool unnamed_ = false;
  // For a file made without a name in the temporary directory: the prefix of the name it is
  // given when one is needed, and that name once given (a name given on a query of the stream,
  // which does not change what the stream holds).
  std::string namePrefix_;
  mutable std::string givenName_;
};

// A temporary stream over a new file beside `target`, that becomes `target` once complete: by a
// rename in the same directory, not a copy. The file has no name until it is complete where the
// file system allows it (os::CreateUnnamedFileBeside), so that a run killed while it is written
// leaves nothing; elsewhere it is a hidden file (os::CreateFileBeside). While the file
// grows, its way to the disk is paced (TWriteBackPacer), so that putting it in place has little
// left to sync. Deleted with the stream unless it was put in place.
class TReplacementFileStream final : public TTemporaryFileStream {
 public:
  // EFCreateError "Cannot create file %s" when the directory takes no new file.
  explicit TReplacementFileStream(const std::string& target);

  const std::string& Target() const { return target_; }
  // Writes the waiting bytes (EInOutError as Flush raises it), closes the file and puts it in
  // place as Target(), replacing an existing file atomically and on the disk when this returns
  // true. False with the system's last error when it cannot; the stream is closed either way.
  bool PutInPlace();

 protected:
  int32_t WriteToFile(const void* buffer, int32_t count) override;

 private:
  static TExistingFile NewFileBeside(const std::string& target);

  std::string target_;
  // Declared last: destroyed first, before the file is closed.
  TWriteBackPacer pacer_;
};

// A file stream with a read-ahead buffer.
class TInputBufferedFileStream : public TFileStream {
 public:
  // Creates the file for famCreate, otherwise opens it ("Cannot create file %s" /
  // "Cannot open file %s").
  TInputBufferedFileStream(const std::string& fileName, TFileAccessMode access,
                           TFileShareMode share, int32_t bufferSize);
  // Wipes the read-ahead.
  ~TInputBufferedFileStream() override;

  // Delivers up to `count` bytes, refilling the read-ahead from the file in whole buffers;
  // fewer at the end of the file or after a read error.
  int32_t Read(void* buffer, int32_t count) override;
  // Write, Seek and SetSize act on the file at the logical position and drop the read-ahead;
  // a position query (offset 0 from the current position) keeps it.
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

 private:
  void DropReadAhead();
  int64_t LogicalPosition();

  TStreamBuffer readBuffer_;
  size_t readPos_ = 0;  // next byte to deliver
  size_t fillEnd_ = 0;  // end of the bytes read ahead
};

}  // namespace sekuvo

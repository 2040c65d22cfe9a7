// The class library's root object, byte streams and string lists.
//
// Streams move bytes; positions and sizes are 64-bit, single transfers are counted in 32-bit
// signed integers as in the original class library. A stream is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Files.h"
#include "rtl/Exception.h"

namespace sekuvo {

// Root of the classes whose objects a string list can hold.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Overwrites `count` bytes with zeros in a way the compiler cannot leave out: for memory that
// held key material or other secrets, before it is reused or released.
void SecureZero(void* memory, size_t count);

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Transfers up to `count` bytes; returns the number moved (0 at the end or on failure).
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  // Size by seeking to the end and back, unless a stream knows better.
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);

  // Read or write exactly `count` bytes; EReadError "Stream read error" /
  // EWriteError "Stream write error" otherwise.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies `count` bytes of `source` from its current position; count 0 copies the whole
  // source from its beginning. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a block of memory that the stream does not grow.
class TCustomMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void* Memory() const { return memory_; }
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

 protected:
  void SetPointer(void* memory, int64_t size);
  int64_t position_ = 0;

 private:
  void* memory_ = nullptr;
  int64_t size_ = 0;
};

// A growing stream in memory, owning its block.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int32_t Write(const void* buffer, int32_t count) override;
  void SetSize(int64_t newSize) override;
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // Overwrites the whole block with zeros (for key material) before the next reuse or release.
  void Wipe();

 private:
  void SetCapacity(int64_t newCapacity);
  int64_t capacity_ = 0;
};

// A stream over an operating-system file handle, which it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(os::FileHandle handle) : handle_(handle) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Truncates or extends the file; EOSError when the system refuses.
  void SetSize(int64_t newSize) override;
  os::FileHandle Handle() const { return handle_; }

 protected:
  os::FileHandle handle_;
};

// File open modes of the class library: one access value or'ed with one share value, or
// fmCreate alone (create or truncate, then open for reading and writing).
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A stream over a file it opens and owns. Failures: EFCreateError "Cannot create file %s",
// EFOpenError "Cannot open file %s" (the system's text appended after ". ").
class TFileStream : public THandleStream {
 public:
  // `opened`, when valid: a file already open, which the stream takes over instead of opening
  // `fileName`; the name then only names it.
  TFileStream(const std::string& fileName, uint16_t mode,
              os::FileHandle opened = os::kInvalidFileHandle);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// An ordered list of strings, each with an optional attached object. Items of the form
// name=value are reached by name. Look-up and sorting ignore case unless CaseSensitive is set;
// duplicates are kept. With OwnsObjects the list deletes attached objects it drops.
class TStringList : public TObject {
 public:
  TStringList() = default;
  ~TStringList() override;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Items by index; EListError "List index out of bounds (%d)" outside 0..Count-1.
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& text);
  TObject* Objects(int index) const;
  void SetObjects(int index, TObject* object);

  int Add(const std::string& text);
  int AddObject(const std::string& text, TObject* object);
  void Insert(int index, const std::string& text);
  void InsertObject(int index, const std::string& text, TObject* object);
  void Delete(int index);
  void Clear();
  void Exchange(int index1, int index2);

  int IndexOf(const std::string& text) const;
  int IndexOfName(const std::string& name) const;
  int IndexOfObject(const TObject* object) const;

  // The part before the first "=" (empty when there is none) and the part after it.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  // The value of the first item named `name`; empty when there is none.
  std::string Values(const std::string& name) const;
  // Sets the first item named `name` (adds name=value when there is none; an empty value
  // deletes the item).
  void SetValues(const std::string& name, const std::string& value);

  // Sorts the items (stable, without case unless CaseSensitive).
  void Sort();
  // The items joined, each followed by CR LF; SetText splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(const std::string& text);
  void Assign(const TStringList& other);  // copies texts and object pointers, not ownership

  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value) { caseSensitive_ = value; }
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

  // Compares two strings the way this list does (with or without case).
  int CompareStrings(const std::string& a, const std::string& b) const;

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;
  void Release(Item& item);

  std::vector<Item> items_;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
};

}  // namespace sekuvo

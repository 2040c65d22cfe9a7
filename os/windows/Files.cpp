// Files and directories on Windows: existence, deletion, renaming, whole-file reads, the copy
// and the atomic write that never leave a half-written target, sizes and times.
//
// A file the user relies on is replaced whole: the new contents go to a new file beside it,
// are flushed to the disk (FlushFileBuffers) and renamed over the target with MoveFileExW
// (replacing, written through), which the file system does in one step. A read-only target is
// refused, as Windows refuses it.
#include "os/Files.h"

#include <cstdio>
#include <cwchar>
#include <functional>
#include <new>
#include <string>

#include "os/Errors.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::UniqueHandle;

constexpr size_t kReadBufferSize = size_t{64} * 1024;
// The files that become their target by a rename (the atomic writes' and the export's):
// ".sekuvo-<8 hex digits>.tmp", hidden. What a killed run left of them is removed by the first
// such file a later run makes in that directory; a file still open refuses the deletion.
constexpr const char* kBesideStem = ".sekuvo-";

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  return GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) != 0 ||
         windows::FailFromSystem();
}

// A new file beside `target`, open for writing and shared with nobody until it is complete.
UniqueHandle CreateSibling(const std::string& target, std::string& path) {
  const std::string dir = ExtractFilePath(target);
  windows::RemoveUnheldFilesOnce(dir, kBesideStem);
  return windows::CreateUniquelyNamedFile(dir, kBesideStem, GENERIC_READ | GENERIC_WRITE, 0,
                                          FILE_ATTRIBUTE_HIDDEN, path);
}

bool DeletePath(const std::string& path) {
  std::wstring wide;
  return windows::ToWide(path, wide) && DeleteFileW(wide.c_str()) != 0;
}

// Fills a new sibling of `target` through `fill`, flushes it and renames it over `target`.
// On any failure the sibling is removed and `target` is as it was.
bool ReplaceThroughSibling(const std::string& target, const std::function<bool(FileHandle)>& fill) {
  std::string sibling;
  UniqueHandle file = CreateSibling(target, sibling);
  if (!file.valid()) return false;
  const auto handle = reinterpret_cast<FileHandle>(file.get());
  const bool replaced =
      fill(handle) && FileSync(handle) && file.close() && MoveFileReplacing(sibling, target);
  if (!replaced) {
    const uint32_t code = GetLastError();
    file.close();
    DeletePath(sibling);
    SetLastError(code);
  }
  return replaced;
}

bool WriteAll(FileHandle handle, const char* data, size_t size) {
  return FileWrite(handle, data, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
}

// The identity of an open file: its volume and its number there.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  // No access to the contents is needed, and the file may be open in any way elsewhere.
  UniqueHandle file(CreateFileW(wide.c_str(), 0, windows::kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.valid() && GetFileInformationByHandle(file.get(), &info) != 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return Attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const std::string& path) {
  // The hold on a temporary file of this run would keep it from being deleted.
  windows::ReleaseTemporaryFile(path);
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  return DeleteFileW(wide.c_str()) != 0 || windows::FailFromSystem();
}

bool CreateDirectory(const std::string& path) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  return CreateDirectoryW(wide.c_str(), nullptr) != 0 || windows::FailFromSystem();
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  std::wstring source, target;
  if (!windows::ToWide(from, source) || !windows::ToWide(to, target)) return false;
  // A read-only file is not replaced: Windows refuses the rename, Wine lets it through, and the
  // user's flag must hold either way.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return windows::Fail(kErrorAccessDenied);
  }
  // A temporary file of this run that is put into place is no longer held.
  windows::ReleaseTemporaryFile(from);
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         windows::FailFromSystem();
}

bool CreateFileBeside(const std::string& target, std::string& path) {
  const std::string dir = ExtractFilePath(target);
  windows::RemoveUnheldFilesOnce(dir, kBesideStem);
  return windows::CreateHeldFile(dir, kBesideStem, path);
}

// The hold is given up for the rename (it does not share deletion) and taken again when the
// rename fails, so that the file stays this run's until it deletes it.
bool PutFileInPlace(const std::string& path, const std::string& target) {
  UniqueHandle file = windows::OpenRegularFile(path, GENERIC_WRITE, windows::kShareAll,
                                               OPEN_EXISTING, kNoSizeLimit);
  if (!file.valid() || !FileSync(reinterpret_cast<FileHandle>(file.get())) || !file.close()) {
    return false;
  }
  if (MoveFileReplacing(path, target)) return true;
  const uint32_t code = GetLastError();
  windows::HoldFile(path);
  SetLastError(code);
  return false;
}

bool PutNewFileInPlace(const std::string& path, const std::string& target) {
  UniqueHandle file = windows::OpenRegularFile(path, GENERIC_WRITE, windows::kShareAll,
                                               OPEN_EXISTING, kNoSizeLimit);
  if (!file.valid() || !FileSync(reinterpret_cast<FileHandle>(file.get())) || !file.close()) {
    return false;
  }
  windows::ReleaseTemporaryFile(path);
  std::wstring source, wide;
  if (windows::ToWide(path, source) && windows::ToWide(target, wide) &&
      MoveFileExW(source.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  windows::FailFromSystem();
  const uint32_t code = GetLastError();
  windows::HoldFile(path);
  SetLastError(code);
  return false;
}

// The system copies the bytes (CopyFileExW). A target that is replaced gets the copy under a
// new name beside it first, which is flushed and renamed over it.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  if (!CheckRegularFile(from)) return false;
  std::wstring source;
  if (!windows::ToWide(from, source)) return false;
  const auto copyTo = [&](const std::string& target) {
    std::wstring wide;
    return windows::ToWide(target, wide) &&
           (CopyFileExW(source.c_str(), wide.c_str(), nullptr, nullptr, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS) != 0 ||
            windows::FailFromSystem());
  };
  if (failIfExists) return copyTo(to);
  std::string sibling;
  UniqueHandle reserved = CreateSibling(to, sibling);
  if (!reserved.valid()) return false;
  // The name is taken; the system's copy makes the file anew under it.
  reserved.close();
  DeletePath(sibling);
  std::wstring wideSibling;
  bool copied = copyTo(sibling) && windows::ToWide(sibling, wideSibling);
  if (copied) {
    UniqueHandle written(CreateFileW(wideSibling.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    copied = (written.valid() && FlushFileBuffers(written.get())) || windows::FailFromSystem();
    copied = copied && written.close() && MoveFileReplacing(sibling, to);
  }
  if (!copied) {
    const uint32_t code = GetLastError();
    DeletePath(sibling);
    SetLastError(code);
  }
  return copied;
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  if (DirectoryExists(path)) return windows::Fail(kErrorIsDirectory);
  return ReplaceThroughSibling(
      path, [&](FileHandle handle) { return WriteAll(handle, data.data(), data.size()); });
}

bool CheckRegularFile(const std::string& path, uint64_t maxSize) {
  return windows::OpenRegularFile(path, GENERIC_READ, windows::kShareAll, OPEN_EXISTING, maxSize)
      .valid();
}

bool SameFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool firstExists = FileIdentity(first, a);
  const bool secondExists = FileIdentity(second, b);
  if (firstExists || secondExists) {
    return firstExists && secondExists && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  std::wstring firstName, secondName;
  return windows::ToWide(FullPathName(first), firstName) &&
         windows::ToWide(FullPathName(second), secondName) &&
         CompareStringOrdinal(firstName.c_str(), -1, secondName.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The mutex is named after the directory's full name in upper case, so that every spelling of
// the directory meets the same one.
FileHandle LockDirectoryOf(const std::string& path) {
  std::wstring dir;
  if (!windows::ToWide(ExtractFilePath(FullPathName(path)), dir)) return kInvalidFileHandle;
  CharUpperBuffW(dir.data(), static_cast<DWORD>(dir.size()));
  uint64_t hash = 14695981039346656037ULL;
  for (const wchar_t c : dir) hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ULL;
  wchar_t name[64];
  swprintf(name, 64, L"Local\\sekuvo-dir-%016llX", static_cast<unsigned long long>(hash));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    windows::FailFromSystem();
    return kInvalidFileHandle;
  }
  // An owner that ended without releasing it (WAIT_ABANDONED) has left it to this run.
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    windows::FailFromSystem();
    CloseHandle(mutex);
    return kInvalidFileHandle;
  }
  return reinterpret_cast<FileHandle>(mutex);
}

void UnlockDirectory(FileHandle lock) {
  if (lock == kInvalidFileHandle) return;
  // The lock is the mutex's HANDLE held as an integer, so it is cast back as it came.
  const auto mutex = reinterpret_cast<HANDLE>(lock);  // NOLINT(performance-no-int-to-ptr)
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// Windows has no file without a name that can be given one later: the named file beside the
// target serves (CreateFileBeside).
FileHandle CreateUnnamedFileBeside(const std::string&) {
  SetLastError(kErrorNotSupported);
  return kInvalidFileHandle;
}

bool PutUnnamedFileInPlace(FileHandle, const std::string&) {
  return windows::Fail(kErrorNotSupported);
}

bool NameUnnamedFile(FileHandle, const std::string&, const std::string&, std::string&) {
  return windows::Fail(kErrorNotSupported);
}

bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxSize) {
  UniqueHandle file =
      windows::OpenRegularFile(path, GENERIC_READ, windows::kShareAll, OPEN_EXISTING, maxSize);
  if (!file.valid()) return false;
  const auto handle = reinterpret_cast<FileHandle>(file.get());
  try {
    std::string contents;
    char buffer[kReadBufferSize];
    for (;;) {
      const int64_t got = FileRead(handle, buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) break;
      contents.append(buffer, static_cast<size_t>(got));
      // A file that grows while it is read is held to the same limit.
      if (contents.size() > maxSize) return windows::Fail(kErrorFileTooLarge);
    }
    data = std::move(contents);
    return true;
  } catch (const std::bad_alloc&) {
    return windows::Fail(kErrorNotEnoughMemory);
  }
}

bool GetFileTimes(const std::string& path, FileTime& creation, FileTime& lastWrite) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return false;
  creation = windows::FromFiletime(data.ftCreationTime);
  lastWrite = windows::FromFiletime(data.ftLastWriteTime);
  return true;
}

bool GetFileSize(const std::string& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return false;
  size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return true;
}

}  // namespace sekuvo::os

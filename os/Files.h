// Files, directories and path names on the host operating system.
//
// Paths are 8-bit text, UTF-8 on every platform (Windows' wide names are converted at its
// calls), with the platform's own separator: '/' on POSIX, '\' on Windows, where '/' is
// accepted on input as well.
// Functions that can fail return false (or an invalid handle / empty text) and leave a
// Windows-style code in the thread's last error (os/Errors.h); none of them throws.
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sekuvo::os {

// An open file (a descriptor on POSIX, a HANDLE on Windows), or kInvalidFileHandle.
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

// ---- Path names -------------------------------------------------------------------------

// The path separator this platform writes, and every character it takes as one on input.
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
inline constexpr std::string_view kPathDelimiters = "\\/";
#else
inline constexpr char kPathDelimiter = '/';
inline constexpr std::string_view kPathDelimiters = "/";
#endif

inline bool IsPathDelimiter(char c) { return kPathDelimiters.find(c) != std::string_view::npos; }

// The fixed head of a full path (as FullPathName makes it), with its closing separator: "/" on
// POSIX; on Windows the drive ("C:\") or the server and share of a UNC name
// ("\\server\share\"). Empty when the path has none: a relative name, or a UNC name without
// its share.
std::string PathRoot(const std::string& fullPath);

// Absolute form of a path (GetFullPathName): relative names are taken against the current
// directory, "." and ".." are resolved lexically, repeated separators collapsed. A trailing
// separator is kept. Never touches the disk.
std::string FullPathName(const std::string& path);

// True when `path` is a drive root of this platform (a PathRoot) and it exists.
bool IsDriveRoot(const std::string& path);

// Looks up one entry `name` inside the existing directory `dir` (FindFirstFile on dir + name).
// On success `storedName` receives the entry's name as stored on disk (its long name in its
// stored case). False with kErrorFileNotFound / kErrorPathNotFound when there is none.
bool FindDirectoryEntry(const std::string& dir, const std::string& name, std::string& storedName);

// Short (8.3) form of an existing path (GetShortPathNameW on Windows). POSIX has no short
// names: the path itself.
bool GetShortPathName(const std::string& longPath, std::string& shortPath);

// Directory part (with trailing separator), file name part and extension (with its dot, empty
// when the file name has none) of a path. Only the last component is considered, so a dot in a
// directory name is never taken for an extension.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// The path with the file name's extension replaced by `ext` (with its dot); when the file name
// has no extension, `ext` is appended to it.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// `dir` with a separator appended when it does not end in one.
std::string IncludeTrailingPathDelimiter(const std::string& dir);

// ---- The process's places ---------------------------------------------------------------

// The real path of the running executable (/proc/self/exe on Linux, GetModuleFileNameW on
// Windows).
std::string ProgramFileName();
// The directory of the executable, with a trailing separator.
std::string ProgramDirectory();

std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& dir);

// The program's own folder of a run of `programFileName`: the base of relative file names in
// its parameters, the place of the file it saves by default and the first folder of its file
// dialogs. On Windows the program's directory. On POSIX the directory the program was started
// in, asked for before the run changes it: the current directory (the home directory when a
// program is started from the desktop's menu, or when the current directory can no longer be
// read). An installed program lives in a read-only directory, so the executable's own directory
// can serve none of these; the program's own files are still found from ProgramDirectory().
std::string ProgramOwnFolder(const std::string& programFileName);

// The program's own site-wide file of `programFileName` with the extension `ext` (".ini", the
// parameter INI file; ".key", the office's key file). Beside the program, as ChangeFileExt makes
// it; on POSIX, for a program installed under /usr (whose directories of programs hold no
// configuration, FHS), /etc/sekuvo/ with the program's file name and `ext`.
std::string ProgramSiteFile(const std::string& programFileName, const std::string& ext);

// The "Windows directory": ${XDG_STATE_HOME:-$HOME/.local/state}/sekuvo (created on demand);
// on Windows the system's own (GetWindowsDirectoryW).
std::string WindowsDirectory();
// The "system directory": $SEKUVO_SYSTEM_DIR, or <program dir>/../lib/sekuvo; on Windows the
// system's own (GetSystemDirectoryW).
std::string SystemDirectory();

// The private per-user temporary directory <base>/sekuvo-<uid>/ with base $TMPDIR or /tmp,
// with a trailing separator. Created with mode 0700 when missing; refused (false) when it is a
// symbolic link (kErrorIsSymbolicLink), not a directory (kErrorDirectory), not owned by the user
// (kErrorNotOwner) or open to group or others (kErrorOpenToOthers); `dir` then names the
// directory that was refused. On Windows: "sekuvo\" below the user's temporary directory
// (GetTempPathW, in the user's own profile), created when missing, refused when it is a link
// (kErrorIsSymbolicLink) or no directory (kErrorDirectory). The first use of a directory in a
// process removes the temporary files of runs that have ended (see GetTempFileName).
bool GetTempPath(std::string& dir);

// Creates a new empty file <dir>/<first 3 chars of prefix><hex>.tmp exclusively with mode 0600
// (GetTempFileName with unique number 0) and returns its path in `path`. The file stays locked
// by this process until DeleteFile removes it or the process ends; GetTempPath removes such
// files only when no process holds them any more. On Windows GetTempFileNameW names and makes
// the file (<prefix><up to 4 hex digits>.tmp), and the run holds it open, sharing all but its
// deletion, until DeleteFile or MoveFileReplacing takes it.
bool GetTempFileName(const std::string& dir, const std::string& prefix, std::string& path);

// SearchPath: looks for `fileName` (a bare name or a relative path) in the program directory,
// the system directory, the Windows directory, the current directory and then each directory
// of $PATH; the first existing regular file wins. An absolute name is checked as it is. On
// Windows the system's own search (SearchPathW) in the same order.
bool SearchPath(const std::string& fileName, std::string& foundPath);

// %NAME% references expanded from the process environment; unknown names stay as written.
// Names compare with their case on POSIX and without it on Windows, as the environment does.
std::string ExpandEnvironmentStrings(const std::string& text);

// Value of an environment variable, empty when it is not set.
std::string GetEnvironmentVariable(const std::string& name);

// ---- Files and directories --------------------------------------------------------------

bool FileExists(const std::string& path);       // an existing entry that is not a directory
bool DirectoryExists(const std::string& path);  // an existing directory
bool DeleteFile(const std::string& path);
bool CreateDirectory(const std::string& path);  // one level, mode 0700
// Renames, replacing an existing target atomically.
bool MoveFileReplacing(const std::string& from, const std::string& to);
// Copies `from` to `to`; `from` is only read. When `failIfExists` is false an existing target
// is replaced whole or not at all: the copy goes to a new file beside the target, is synced and
// renamed over it, and the directory is synced after. On POSIX the kernel copies the bytes where
// it can between the two files (else they are read and written in pieces), and the new file's
// write-back to the disk starts while the copy goes on, so that the closing sync is short. On
// Windows the system copies (CopyFileExW), and the copy is flushed before it is renamed.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// Writes `data` to `path` atomically: a new file beside it (mode of the old file, else 0600),
// fsync, rename over the target, fsync of the directory. Where the file system allows it the
// new file has no name until it is complete, so a run killed meanwhile leaves nothing visible;
// it is then named .sekuvo-<hex>.tmp and held until the rename, and the first atomic write into
// a directory in a process removes such files there that no process holds (a run killed
// between the naming and the rename left them). A symbolic link is written through: its target is
// replaced, in the target's directory. On Windows: the new file ".sekuvo-<hex>.tmp" beside the
// target, FlushFileBuffers and MoveFileExW (replacing, written through); it takes the access rights
// the directory gives new files, and a link in the target's place is replaced itself.
bool WriteFileAtomically(const std::string& path, const std::string& data);

// A file built beside the file it is to replace, and put in its place once complete: the new
// file is written in the same directory (that of a symbolic link's target, as above), so that
// it becomes the target by a rename, never by a copy.
//
// Creates a new empty file there, hidden, named .sekuvo-<hex>.tmp, exclusively with mode 0600,
// and returns its path. It is held like a temporary file (GetTempFileName) until it is put in
// place, deleted or the process ends. The first use of a directory in a process removes the
// files of that pattern there that no process holds any more: what killed runs left.
bool CreateFileBeside(const std::string& target, std::string& path);
// Puts the complete file `path` made by CreateFileBeside(target) in place: syncs it, renames
// it over `target` (replacing an existing file whole or not at all) and syncs the directory,
// so that the new contents are on the disk when this returns true. On failure `path` is left
// as it was.
bool PutFileInPlace(const std::string& path, const std::string& target);
// The same, but only under a new name, never replacing: when `target` exists, false with
// kErrorFileExists (or kErrorAlreadyExists) and `path` is left as it was, held, to be put under
// another name. On POSIX a second name is linked and the hidden one removed; on Windows
// MoveFileExW without replacing.
bool PutNewFileInPlace(const std::string& path, const std::string& target);

// A file without a name in the directory of `target` (that of a symbolic link's target), open
// for reading and writing, mode 0600: a run killed while it fills the file leaves nothing there.
// Where the file system (or the platform: Windows) does not offer such files,
// kInvalidFileHandle with kErrorNotSupported, and the caller uses CreateFileBeside.
FileHandle CreateUnnamedFileBeside(const std::string& target);
// Puts the complete unnamed file `handle` (CreateUnnamedFileBeside(target)) in place: syncs it,
// gives it a held hidden name beside `target` and renames that over `target`, as PutFileInPlace
// does. The handle stays open; the caller closes it.
bool PutUnnamedFileInPlace(FileHandle handle, const std::string& target);
// Gives the unnamed file `handle` (from CreateUnnamedFileBeside) a unique name in `dir` on the
// same file system, made as GetTempFileName makes them from the first three characters of
// `prefix`, for another opener that needs a name (a copy, the mail hand-over). The name is held
// as a temporary file is until DeleteFile removes it or the process ends. False with
// kErrorNotSupported where the platform has no unnamed files (Windows).
bool NameUnnamedFile(FileHandle handle, const std::string& dir, const std::string& prefix,
                     std::string& path);

// No limit on the size of a file read.
inline constexpr uint64_t kNoSizeLimit = UINT64_MAX;
// Reads a whole regular file of at most `maxSize` bytes (kErrorFileTooLarge above it).
bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxSize = kNoSizeLimit);

// Every file opened by name (here and with the handles below) must be a regular file: a
// directory, named pipe, device or socket is refused at once with kErrorIsDirectory,
// kErrorIsFifo, kErrorIsDevice or kErrorIsSocket, and nothing ever waits on one. Symbolic links
// are followed only under the kernel's protected-symlinks rule, whatever the machine's own
// setting: another user's link in a sticky directory that others may write is refused with
// kErrorUntrustedLink. On Windows the system follows links itself; a reserved device name
// (CON, NUL, COM1, ...) or a "\\.\" device path is refused before it is opened.
//
// True when `path` names such a usable regular file of at most `maxSize` bytes.
bool CheckRegularFile(const std::string& path, uint64_t maxSize = kNoSizeLimit);

// True when both names lead to the same file: the same device and inode, through links too,
// or, when neither exists yet, the same file still to be made (the same full name once the
// links on the way are followed; on Windows the same full name, compared without case).
bool SameFile(const std::string& first, const std::string& second);

// ---- Runs that share files --------------------------------------------------------------

// An exclusive lock between processes on the directory of `path` (that of a symbolic link's
// target), waited for: runs that write the same files hold it while they put their outputs in
// place, so that the files one run leaves belong together. POSIX: flock on the directory. Windows:
// a named mutex of the directory's full name. kInvalidFileHandle with the last error set when
// it cannot be taken.
FileHandle LockDirectoryOf(const std::string& path);
void UnlockDirectory(FileHandle lock);

// ---- File times -------------------------------------------------------------------------

// 64-bit count of 100 ns intervals since 1601-01-01 UTC (a Windows FILETIME).
using FileTime = uint64_t;

// Creation time (birth time where the file system records one, else the last-write time) and
// last-write time of an existing file.
bool GetFileTimes(const std::string& path, FileTime& creation, FileTime& lastWrite);
// Size of an existing file in bytes.
bool GetFileSize(const std::string& path, uint64_t& size);

// ---- Handles ----------------------------------------------------------------------------

enum class FileAccess { kRead, kWrite, kReadWrite };
// Sharing as on Windows. On POSIX: advisory locks between cooperating processes
// (kExclusive and kDenyWrite hold an exclusive or shared lock for the handle's lifetime). On
// Windows the system's share modes; all but kExclusive let the file be renamed and deleted
// while it is open, as POSIX does.
enum class FileShare { kCompat, kExclusive, kDenyWrite, kDenyRead, kDenyNone };

// Opens an existing regular file. A sharing conflict fails with kErrorSharingViolation.
FileHandle FileOpen(const std::string& path, FileAccess access, FileShare share);
// Creates a file, truncating an existing one, open for reading and writing (mode 0600 for a
// new file).
FileHandle FileCreate(const std::string& path);
// Opens a regular file for appending, creating it (mode 0600) when missing. Every write goes to the
// end of the file as it is at that moment (O_APPEND), so one write from each of several
// processes never overwrites or splits another's.
FileHandle FileOpenAppend(const std::string& path);
// Read and write return the number of bytes moved, or -1 on error. A short write means the
// device took no more (a full disk).
int64_t FileRead(FileHandle handle, void* buffer, int64_t count);
int64_t FileWrite(FileHandle handle, const void* buffer, int64_t count);
// whence: 0 beginning, 1 current, 2 end. Returns the new position or -1.
int64_t FileSeek(FileHandle handle, int64_t offset, int whence);
bool FileTruncate(FileHandle handle, int64_t size);
bool FileSync(FileHandle handle);
// Starts writing the given byte range of the file to the disk without waiting for it, so that
// a later sync finds little left to do. Only a hint: it may do nothing.
void StartFileWriteBack(FileHandle handle, int64_t offset, int64_t length);
void FileClose(FileHandle handle);

}  // namespace sekuvo::os

// The two hives as the registry editor's text files (formats/HiveFile.h): where they live, reading
// them, and the locked, atomic change of the user hive.
#include "os/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "formats/HiveFile.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

std::string RootName(RegistryHive hive) {
  return hive == RegistryHive::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string HomeDirectory() {
  std::string home = GetEnvironmentVariable("HOME");
  if (home.empty()) {
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir;
  }
  return home;
}

// Hives are small; a larger file is not one.
constexpr uint64_t kMaxHiveSize = uint64_t{16} << 20;

// Reads the hive's file. A missing file is an empty hive; false only when the file exists but
// cannot be read, with its error in `code`.
bool ReadHiveText(const std::string& path, std::string& text, uint32_t& code) {
  text.clear();
  if (ReadWholeFile(path, text, kMaxHiveSize)) return true;
  code = GetLastError();
  return code == kErrorFileNotFound || code == kErrorPathNotFound;
}

// The reason the user hive's file was last refused, or kErrorSuccess.
std::atomic<uint32_t> userHiveRefusal{kErrorSuccess};

HiveFile LoadHive(RegistryHive hive) {
  std::string text;
  uint32_t code = kErrorSuccess;
  const bool read = ReadHiveText(RegistryHivePath(hive), text, code);
  if (!read) text.clear();
  if (hive == RegistryHive::kCurrentUser) userHiveRefusal = read ? kErrorSuccess : code;
  return HiveFile(RootName(hive), text);
}

// Creates the directory that holds `path` with any missing parents, mode 0700.
uint32_t CreateParentDirectories(const std::string& path) {
  std::string dir = ExtractFilePath(path);
  for (size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    std::string prefix = dir.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

// How long a change waits for another process's lock on the hive, and how often it looks.
constexpr uint32_t kHiveLockWaitMilliseconds = 10000;
constexpr uint32_t kHiveLockPollMilliseconds = 50;

// Set once a change has given up waiting: the rest of the run does not wait again.
std::atomic<bool> hiveLockTimedOut{false};

// An exclusive lock on the file beside a hive (its name with ".lock" appended), held for the
// object's lifetime. Writers of the hive take it; the lock file itself stays. A lock that
// another process holds for longer than the wait fails with kErrorTimeout.
class HiveLock {
 public:
  explicit HiveLock(const std::string& hivePath)
      : fd_(posix::OpenRegularFile(hivePath + ".lock", O_RDWR | O_CREAT, kNoSizeLimit, 0600)) {
    if (!fd_.valid()) {
      code_ = GetLastError();
      return;
    }
    if (hiveLockTimedOut) {
      code_ = flock(fd_.get(), LOCK_EX | LOCK_NB) == 0 ? kErrorSuccess : kErrorTimeout;
      return;
    }
    for (uint32_t waited = 0;; waited += kHiveLockPollMilliseconds) {
      if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        code_ = ErrorFromErrno(errno);
        return;
      }
      if (waited >= kHiveLockWaitMilliseconds) break;
      Sleep(kHiveLockPollMilliseconds);
    }
    hiveLockTimedOut = true;
    code_ = kErrorTimeout;
  }
  uint32_t Code() const { return code_; }

 private:
  posix::UniqueFd fd_;
  uint32_t code_ = kErrorSuccess;
};

bool HasLineBreak(const std::string& name) { return name.find_first_of("\r\n") != name.npos; }

// True when `change` succeeds on the hive as it is stored now and leaves its text as it is. The
// file is replaced only as a whole, so reading it without the lock sees one whole version; a
// change that finds its outcome stored already is done at that moment, with nothing to write.
template <typename Change>
bool FindsChangeStored(RegistryHive hive, const std::string& path, Change& change) {
  std::string text;
  uint32_t code = kErrorSuccess;
  if (!ReadHiveText(path, text, code)) return false;
  HiveFile file(RootName(hive), text);
  return change(file) == kErrorSuccess && file.Text() == text;
}

// Applies `change` (which returns a code and may be called more than once) to the user hive.
// A change that alters nothing takes no lock and writes nothing; any other is applied under the
// hive's lock to the file read again, which is then replaced.
template <typename Change>
uint32_t ChangeHive(RegistryHive hive, Change change) {
  if (hive != RegistryHive::kCurrentUser) return kErrorAccessDenied;
  const std::string path = RegistryHivePath(hive);
  if (FindsChangeStored(hive, path, change)) return kErrorSuccess;
  if (uint32_t code = CreateParentDirectories(path)) return code;
  HiveLock lock(path);
  if (lock.Code() != kErrorSuccess) return lock.Code();
  std::string text;
  uint32_t code = kErrorSuccess;
  // A hive that exists but cannot be read is never overwritten.
  if (!ReadHiveText(path, text, code)) return code;
  HiveFile file(RootName(hive), text);
  if (uint32_t changeCode = change(file)) return changeCode;
  std::string newText = file.Text();
  if (newText == text) return kErrorSuccess;
  return WriteFileAtomically(path, newText) ? kErrorSuccess : GetLastError();
}

}  // namespace

bool RegistryLockTimedOut() { return hiveLockTimedOut; }

uint32_t UserHiveRefusal() { return userHiveRefusal; }

std::string RegistryHivePath(RegistryHive hive) {
  if (hive == RegistryHive::kLocalMachine) {
    std::string path = GetEnvironmentVariable("SEKUVO_MACHINE_HIVE");
    return path.empty() ? "/etc/sekuvo/machine.reg" : path;
  }
  std::string path = GetEnvironmentVariable("SEKUVO_USER_HIVE");
  if (!path.empty()) return path;
  std::string config = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeDirectory() + "/.config";
  return config + "/sekuvo/user.reg";
}

uint32_t RegistryOpenKey(RegistryHive hive, const std::string& keyPath, RegistryAccess access) {
  if (access == RegistryAccess::kReadWrite && hive != RegistryHive::kCurrentUser) {
    return kErrorAccessDenied;
  }
  return LoadHive(hive).KeyExists(keyPath) ? kErrorSuccess : kErrorFileNotFound;
}

uint32_t RegistryCreateKey(RegistryHive hive, const std::string& keyPath) {
  if (HasLineBreak(keyPath)) return kErrorInvalidName;
  return ChangeHive(hive, [&](HiveFile& file) {
    file.CreateKey(keyPath);
    return kErrorSuccess;
  });
}

uint32_t RegistryQueryValue(RegistryHive hive, const std::string& keyPath,
                            const std::string& valueName, RegistryValue& value) {
  return LoadHive(hive).QueryValue(keyPath, valueName, value) ? kErrorSuccess : kErrorFileNotFound;
}

uint32_t RegistrySetValue(RegistryHive hive, const std::string& keyPath,
                          const std::string& valueName, const RegistryValue& value) {
  if (HasLineBreak(valueName)) return kErrorInvalidName;
  return ChangeHive(hive, [&](HiveFile& file) {
    return file.SetValue(keyPath, valueName, value) ? kErrorSuccess : kErrorFileNotFound;
  });
}

uint32_t RegistryDeleteValue(RegistryHive hive, const std::string& keyPath,
                             const std::string& valueName) {
  return ChangeHive(hive, [&](HiveFile& file) {
    return file.DeleteValue(keyPath, valueName) ? kErrorSuccess : kErrorFileNotFound;
  });
}

uint32_t RegistryEnumKeys(RegistryHive hive, const std::string& keyPath,
                          std::vector<std::string>& names) {
  HiveFile file = LoadHive(hive);
  if (!file.KeyExists(keyPath)) return kErrorFileNotFound;
  names = file.SubkeyNames(keyPath);
  return kErrorSuccess;
}

uint32_t RegistryEnumValues(RegistryHive hive, const std::string& keyPath,
                            std::vector<std::string>& names) {
  HiveFile file = LoadHive(hive);
  if (!file.KeyExists(keyPath)) return kErrorFileNotFound;
  names = file.ValueNames(keyPath);
  return kErrorSuccess;
}

}  // namespace sekuvo::os

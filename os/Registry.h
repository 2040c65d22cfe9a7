// The registry. On Windows it is the system's own registry (HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE). On POSIX it is two hives kept as text files in the forms Windows'
// registry editor exports (REGEDIT4, or "Windows Registry Editor Version 5.00" in UTF-16):
// HKEY_CURRENT_USER lives in ${SEKUVO_USER_HIVE:-${XDG_CONFIG_HOME:-$HOME/.config}/sekuvo/user.reg}
// and is read and written; HKEY_LOCAL_MACHINE lives in
// ${SEKUVO_MACHINE_HIVE:-/etc/sekuvo/machine.reg} and is only read. doc/hive-files.md describes the
// file format and the locking.
//
// A key is named by its path below the hive's root, components separated by backslashes
// ("Software\Zebhuis\Sekuvo\1.0"); the empty path is the root, which always exists. Key and value
// names compare without case; the empty value name is the key's default value. Every call reads
// the hive file afresh, so a change made by another process is seen at once. Every change locks
// the file, reads it again, applies the change and replaces the file atomically, so concurrent
// writers never lose each other's values and a crash never leaves a half-written hive. A change
// that finds its outcome stored already (the same value, an existing key) takes no lock and
// writes nothing. A missing
// or unreadable file is an empty hive; a malformed line in it is skipped.
//
// A value and its types are those of the hive files (formats/RegistryValue.h).
//
// Functions return a Windows-style code (os/Errors.h), never throw, and may be called from any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/RegistryValue.h"

namespace sekuvo::os {

enum class RegistryHive { kCurrentUser, kLocalMachine };

// What a key is opened for. Write access to the machine hive is always denied.
enum class RegistryAccess { kRead, kReadWrite };

// The file that holds `hive`, from the environment as described above.
std::string RegistryHivePath(RegistryHive hive);

// A change waits at most ten seconds for another process's lock on the user hive, then fails
// with kErrorTimeout; once that has happened, later changes of the run fail at once rather than
// wait again. True once a change of this process has given up so.
bool RegistryLockTimedOut();

// Why the user hive's file, which exists, could not be read the last time it was: a directory,
// a named pipe, a device, another user's link in a shared directory, a file above 16 MiB or one
// that cannot be read; kErrorSuccess when it could (or is missing). Such a hive reads as empty, as
// a missing one does, so the run goes on with the defaults and says why. Windows: kErrorSuccess.
uint32_t UserHiveRefusal();

// kErrorSuccess when the key exists, kErrorFileNotFound when it does not, kErrorAccessDenied for
// write access to the machine hive.
uint32_t RegistryOpenKey(RegistryHive hive, const std::string& keyPath, RegistryAccess access);

// Creates the key with its missing parents (success when it exists already). The user hive's
// directory is created (mode 0700) when missing. kErrorAccessDenied for the machine hive,
// kErrorInvalidName for a name with a line break, else the code of the failed file operation.
uint32_t RegistryCreateKey(RegistryHive hive, const std::string& keyPath);

// Reads one value. kErrorFileNotFound when the key or the value is missing.
uint32_t RegistryQueryValue(RegistryHive hive, const std::string& keyPath,
                            const std::string& valueName, RegistryValue& value);

// Writes one value into an existing key, replacing a value of the same name (whose spelling is
// kept). Errors as RegistryCreateKey, and kErrorFileNotFound when the key is missing.
uint32_t RegistrySetValue(RegistryHive hive, const std::string& keyPath,
                          const std::string& valueName, const RegistryValue& value);

// Removes one value. kErrorFileNotFound when the key or the value is missing.
uint32_t RegistryDeleteValue(RegistryHive hive, const std::string& keyPath,
                             const std::string& valueName);

// The names of the key's direct subkeys, or of its values, in the order of the file, each
// spelled as first stored. kErrorFileNotFound when the key is missing.
uint32_t RegistryEnumKeys(RegistryHive hive, const std::string& keyPath,
                          std::vector<std::string>& names);
uint32_t RegistryEnumValues(RegistryHive hive, const std::string& keyPath,
                            std::vector<std::string>& names);

}  // namespace sekuvo::os

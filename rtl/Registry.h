// The class library's registry class: one open key at a time in one root hive.
//
// `TRegistry` names keys with backslash paths. A path that starts with a backslash is taken
// from the root; any other path is taken from the current key when one is open, else from the
// root. Key and value names compare without case; the empty value name is the key's default
// value. Reads and writes go to the hive files of os/Registry.h, so what another process wrote
// is seen at once. Failed reads of a value that must be there and failed writes raise
// ERegistryException with the class library's messages ("Invalid data type for 'Remember'",
// "Failed to get data for 'Remember'", "Failed to set data for 'Remember'").
//
// OpenKey asks for read and write access, which the machine hive never grants: keys there are
// opened with OpenKeyReadOnly. A TRegistry object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/Registry.h"
#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

using HKEY = os::RegistryHive;
inline constexpr HKEY HKEY_CURRENT_USER = os::RegistryHive::kCurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = os::RegistryHive::kLocalMachine;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception {
  using Exception::Exception;
};

class TRegistry : public TObject {
 public:
  TRegistry() = default;

  HKEY RootKey() const { return rootKey_; }
  // Changes the root hive; closes the current key.
  void SetRootKey(HKEY rootKey);

  // Opens `key` for reading and writing, creating it (and its parents) when `canCreate` is set
  // and it is missing. False when it cannot be opened; the current key is then unchanged.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only; writes through it raise.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  // The path of the current key below the root, without a leading backslash; empty when no key
  // is open.
  const std::string& CurrentPath() const { return currentPath_; }

  // Whether `key` exists (path rules as OpenKey); the current key is unchanged.
  bool KeyExists(const std::string& key) const;
  // Whether the current key has the value `name`; false when no key is open.
  bool ValueExists(const std::string& name) const;
  // Clears `strings` and fills it with the names of the current key's subkeys, or of its
  // values, in the order of the hive file.
  void GetKeyNames(TStringList& strings) const;
  void GetValueNames(TStringList& strings) const;
  // The type of a value of the current key; rdUnknown when it is missing or of another type.
  TRegDataType GetDataType(const std::string& name) const;

  // A REG_SZ or REG_EXPAND_SZ value up to its first zero, unexpanded; empty text when the
  // value is missing. A value of another type raises.
  std::string ReadString(const std::string& name) const;
  // A REG_DWORD value; a missing value or one of another type raises.
  int32_t ReadInteger(const std::string& name) const;
  // ReadInteger(name) != 0.
  bool ReadBool(const std::string& name) const;
  // A REG_BINARY value (or one of a type the class library does not know); no bytes when it
  // is missing. A text or integer value raises.
  std::vector<uint8_t> ReadBinaryData(const std::string& name) const;

  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  // Written as the integer 0 or 1.
  void WriteBool(const std::string& name, bool value);
  void WriteBinaryData(const std::string& name, std::span<const uint8_t> data);
  // False when the value is missing or cannot be removed.
  bool DeleteValue(const std::string& name);

 private:
  // The path below the root that `key` names, by the rules above.
  std::string ResolvePath(const std::string& key) const;
  // The value `name` of the current key; false when there is no key open or no such value.
  bool QueryValue(const std::string& name, os::RegistryValue& value) const;
  void WriteValue(const std::string& name, const os::RegistryValue& value);
  void ChangeKey(std::string path, os::RegistryAccess access);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  bool keyOpen_ = false;
  os::RegistryAccess access_ = os::RegistryAccess::kRead;
  std::string currentPath_;
};

}  // namespace sekuvo

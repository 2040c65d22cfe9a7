/*
 * Reads and writes registry values relative to a current key, which is kept as a root, a path and
 * an access mode and passed to the system layer again on each call. Opening a key tests it first
 * and records it only on success, so a failed open leaves the former key current. Typed reads go
 * through QueryValue and typed writes through WriteValue. Both need an open key, and changing or
 * deleting a value also needs one opened with OpenKey, since OpenKeyReadOnly records read access.
 */
#include "rtl/Registry.h"

#include "os/Errors.h"

namespace sekuvo {
namespace {

[[noreturn]] void RaiseInvalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

TRegDataType DataTypeOf(const os::RegistryValue& value) {
  switch (value.type) {
    case os::kRegSz:
      return TRegDataType::rdString;
    case os::kRegExpandSz:
      return TRegDataType::rdExpandString;
    case os::kRegDword:
      return TRegDataType::rdInteger;
    case os::kRegBinary:
      return TRegDataType::rdBinary;
    // Types without a case here are reported as unknown, which ReadBinaryData accepts and returns
    // as raw bytes.
    default:
      return TRegDataType::rdUnknown;
  }
}

std::string AbsolutePart(const std::string& key) {
  return key.starts_with('\\') ? key.substr(1) : key;
}

}  // namespace

void TRegistry::SetRootKey(HKEY rootKey) {
  // Setting the same root again keeps the current key open; another root closes it, because the
  // path belongs to the old one.
  if (rootKey == rootKey_) return;
  rootKey_ = rootKey;
  CloseKey();
}

std::string TRegistry::ResolvePath(const std::string& key) const {
  // With "Software\A" open, "B" gives "Software\A\B", "\B" gives "B" and an empty key gives
  // "Software\A". An open key with an empty path is the root itself, where joining would add a
  // stray leading backslash.
  if (key.starts_with('\\') || !keyOpen_ || currentPath_.empty()) return AbsolutePart(key);
  return key.empty() ? currentPath_ : currentPath_ + '\\' + key;
}

void TRegistry::ChangeKey(std::string path, os::RegistryAccess access) {
  keyOpen_ = true;
  access_ = access;
  currentPath_ = std::move(path);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = ResolvePath(key);
  // An empty key or a lone backslash names the current key or the root, so there is nothing to
  // create and only the open below decides.
  uint32_t code = canCreate && !AbsolutePart(key).empty() ? os::RegistryCreateKey(rootKey_, path)
                                                          : os::kErrorSuccess;
  if (code == os::kErrorSuccess) {
    // Runs after a successful creation as well, so read and write access is tested in either case.
    code = os::RegistryOpenKey(rootKey_, path, os::RegistryAccess::kReadWrite);
  }
  if (code != os::kErrorSuccess) {
    // Leaves the reason for the false result in the thread's last error.
    os::SetLastError(code);
    return false;
  }
  ChangeKey(path, os::RegistryAccess::kReadWrite);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  const std::string path = ResolvePath(key);
  const uint32_t code = os::RegistryOpenKey(rootKey_, path, os::RegistryAccess::kRead);
  if (code != os::kErrorSuccess) {
    os::SetLastError(code);
    return false;
  }
  ChangeKey(path, os::RegistryAccess::kRead);
  return true;
}

void TRegistry::CloseKey() {
  keyOpen_ = false;
  access_ = os::RegistryAccess::kRead;
  currentPath_.clear();
}

// Resolved like the open methods, so a relative key is looked for below the current one. A key
// that cannot be opened for reading counts as absent.
bool TRegistry::KeyExists(const std::string& key) const {
  return os::RegistryOpenKey(rootKey_, ResolvePath(key), os::RegistryAccess::kRead) ==
         os::kErrorSuccess;
}

// False covers no open key, a missing value and any system failure alike; callers cannot tell them
// apart.
bool TRegistry::QueryValue(const std::string& name, os::RegistryValue& value) const {
  return keyOpen_ &&
         os::RegistryQueryValue(rootKey_, currentPath_, name, value) == os::kErrorSuccess;
}

bool TRegistry::ValueExists(const std::string& name) const {
  os::RegistryValue value;
  return QueryValue(name, value);
}

void TRegistry::GetKeyNames(TStringList& strings) const {
  // Cleared first, so a closed key or a failed listing leaves an empty list and not the caller's
  // old entries.
  strings.Clear();
  std::vector<std::string> names;
  if (keyOpen_ && os::RegistryEnumKeys(rootKey_, currentPath_, names) == os::kErrorSuccess) {
    for (const std::string& name : names) strings.Add(name);
  }
}

void TRegistry::GetValueNames(TStringList& strings) const {
  strings.Clear();
  std::vector<std::string> names;
  if (keyOpen_ && os::RegistryEnumValues(rootKey_, currentPath_, names) == os::kErrorSuccess) {
    for (const std::string& name : names) strings.Add(name);
  }
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  os::RegistryValue value;
  return QueryValue(name, value) ? DataTypeOf(value) : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(const std::string& name) const {
  os::RegistryValue value;
  // A missing value reads as empty text, but one of another type raises.
  if (!QueryValue(name, value)) return {};
  if (value.type != os::kRegSz && value.type != os::kRegExpandSz) RaiseInvalidType(name);
  // Cuts at the terminator that WriteString stores; data without one is returned whole.
  return value.data.substr(0, value.data.find('\0'));
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  os::RegistryValue value;
  // Unlike the text and binary reads, a missing value raises here, and so in ReadBool.
  if (!QueryValue(name, value)) throw ERegistryException("Failed to get data for '" + name + "'");
  uint32_t number = 0;
  if (!os::DwordOfValue(value, number)) RaiseInvalidType(name);
  return static_cast<int32_t>(number);
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) const {
  os::RegistryValue value;
  if (!QueryValue(name, value)) return {};
  const TRegDataType type = DataTypeOf(value);
  // Text and integer values are refused; binary and unknown types pass.
  if (type != TRegDataType::rdBinary && type != TRegDataType::rdUnknown) RaiseInvalidType(name);
  return std::vector<uint8_t>(value.data.begin(), value.data.end());
}

// No open key, a key opened for reading only and a failed system call all raise the same
// exception.
void TRegistry::WriteValue(const std::string& name, const os::RegistryValue& value) {
  if (!keyOpen_ || access_ != os::RegistryAccess::kReadWrite ||
      os::RegistrySetValue(rootKey_, currentPath_, name, value) != os::kErrorSuccess) {
    throw ERegistryException("Failed to set data for '" + name + "'");
  }
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The terminator is part of the stored data: "ab" is written as three bytes.
  WriteValue(name, {os::kRegSz, value + '\0'});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteValue(name, {os::kRegExpandSz, value + '\0'});
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  // The bit pattern is kept, so -1 is stored as 0xFFFFFFFF and ReadInteger casts it back to -1.
  WriteValue(name, os::MakeDwordValue(static_cast<uint32_t>(value)));
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const std::string& name, std::span<const uint8_t> data) {
  WriteValue(name, {os::kRegBinary, std::string(data.begin(), data.end())});
}

// Reports every failure as false, where the writes raise.
bool TRegistry::DeleteValue(const std::string& name) {
  return keyOpen_ && access_ == os::RegistryAccess::kReadWrite &&
         os::RegistryDeleteValue(rootKey_, currentPath_, name) == os::kErrorSuccess;
}

}  // namespace sekuvo

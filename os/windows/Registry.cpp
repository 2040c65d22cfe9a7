// The registry on Windows: the real HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE through the
// wide-character Reg* calls, with texts turned between the program's UTF-8 and the registry's
// UTF-16.
//
// The program sees the registry view of its own width (no KEY_WOW64_* flag): a 64-bit program
// the 64-bit view, a 32-bit one the 32-bit view (WOW6432Node below HKLM\Software), exactly as the
// original 32-bit program did. The machine keys it reads name mail programs' Simple MAPI
// libraries, and a library can only be loaded into a process of its own width, so the other
// view would only offer libraries that cannot load. The user's own settings below
// HKCU\Software are one key for both widths anyway.
//
// The registry serialises changes itself, so there is no lock to wait for here.
#include "os/Registry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/Errors.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::ToUtf8;
using windows::ToWide;

HKEY RootKey(RegistryHive hive) {
  return hive == RegistryHive::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// An open key, closed with this object.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }

  // Opens `keyPath` below the hive's root with `rights`; the Win32 result code.
  uint32_t Open(RegistryHive hive, const std::string& keyPath, REGSAM rights) {
    std::wstring path;
    if (!ToWide(keyPath, path)) return kErrorInvalidName;
    return static_cast<uint32_t>(RegOpenKeyExW(RootKey(hive), path.c_str(), 0, rights, &key_));
  }

  // Opens `keyPath`, creating it and its missing parents.
  uint32_t Create(RegistryHive hive, const std::string& keyPath, REGSAM rights) {
    std::wstring path;
    if (!ToWide(keyPath, path)) return kErrorInvalidName;
    return static_cast<uint32_t>(RegCreateKeyExW(RootKey(hive), path.c_str(), 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, rights, nullptr, &key_,
                                                 nullptr));
  }

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The registry's UTF-16 bytes of a text value as the program holds it: UTF-8 with its closing
// zero. A value stored without its closing zero gains one, and an odd last byte is dropped, as
// the registry's readers do.
std::string TextFromRegistry(const std::vector<BYTE>& bytes) {
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  if (wide.empty() || wide.back() != L'\0') wide.push_back(L'\0');
  return ToUtf8(wide);
}

// The other way; false when the text is not well-formed UTF-8. A text holds zeros (its closing
// one, those between the texts of a REG_MULTI_SZ), which the conversion refuses in a name, so
// each piece between them is converted alone.
bool TextToRegistry(const std::string& text, std::vector<BYTE>& bytes) {
  std::wstring wide;
  for (size_t start = 0;;) {
    const size_t end = text.find('\0', start);
    std::wstring piece;
    if (!ToWide(std::string_view(text).substr(start, end - start), piece)) return false;
    wide += piece;
    if (end == std::string::npos) break;
    wide += L'\0';
    start = end + 1;
  }
  if (wide.empty() || wide.back() != L'\0') wide.push_back(L'\0');
  const auto* first = reinterpret_cast<const BYTE*>(wide.data());
  bytes.assign(first, first + wide.size() * sizeof(wchar_t));
  return true;
}

// Reads the names of a key's subkeys or values with `next`(index, buffer, length), which is
// RegEnumKeyExW or RegEnumValueW; `longest` is the longest name in characters.
template <typename Next>
uint32_t EnumNames(DWORD longest, Next next, std::vector<std::string>& names) {
  std::vector<std::string> found;
  std::wstring buffer(longest + 1, L'\0');
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LSTATUS status = next(index, buffer.data(), &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // A longer name was added while we read: make room and read this one again.
      buffer.assign(buffer.size() * 2, L'\0');
      continue;
    }
    if (status != ERROR_SUCCESS) return static_cast<uint32_t>(status);
    found.push_back(ToUtf8(std::wstring_view(buffer.data(), length)));
    ++index;
  }
  names = std::move(found);
  return kErrorSuccess;
}

}  // namespace

std::string RegistryHivePath(RegistryHive hive) {
  return hive == RegistryHive::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

bool RegistryLockTimedOut() { return false; }

// The real registry is always there to be read.
uint32_t UserHiveRefusal() { return kErrorSuccess; }

uint32_t RegistryOpenKey(RegistryHive hive, const std::string& keyPath, RegistryAccess access) {
  if (access == RegistryAccess::kReadWrite && hive != RegistryHive::kCurrentUser) {
    return kErrorAccessDenied;
  }
  OpenKey key;
  return key.Open(hive, keyPath, access == RegistryAccess::kRead ? KEY_READ : KEY_READ | KEY_WRITE);
}

uint32_t RegistryCreateKey(RegistryHive hive, const std::string& keyPath) {
  if (hive != RegistryHive::kCurrentUser) return kErrorAccessDenied;
  OpenKey key;
  return key.Create(hive, keyPath, KEY_WRITE);
}

uint32_t RegistryQueryValue(RegistryHive hive, const std::string& keyPath,
                            const std::string& valueName, RegistryValue& value) {
  OpenKey key;
  if (uint32_t code = key.Open(hive, keyPath, KEY_QUERY_VALUE)) return code;
  std::wstring name;
  if (!ToWide(valueName, name)) return kErrorFileNotFound;
  std::vector<BYTE> bytes(256);
  DWORD type = REG_NONE;
  for (;;) {
    DWORD size = static_cast<DWORD>(bytes.size());
    const LSTATUS status =
        RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, bytes.data(), &size);
    if (status == ERROR_MORE_DATA) {
      bytes.resize(size);
      continue;
    }
    if (status != ERROR_SUCCESS) return static_cast<uint32_t>(status);
    bytes.resize(size);
    break;
  }
  value.type = type;
  value.data = IsTextType(type) ? TextFromRegistry(bytes) : std::string(bytes.begin(), bytes.end());
  return kErrorSuccess;
}

uint32_t RegistrySetValue(RegistryHive hive, const std::string& keyPath,
                          const std::string& valueName, const RegistryValue& value) {
  if (hive != RegistryHive::kCurrentUser) return kErrorAccessDenied;
  std::wstring name;
  if (!ToWide(valueName, name)) return kErrorInvalidName;
  std::vector<BYTE> bytes;
  if (IsTextType(value.type)) {
    if (!TextToRegistry(value.data, bytes)) return kErrorInvalidParameter;
  } else {
    bytes.assign(value.data.begin(), value.data.end());
  }
  OpenKey key;
  if (uint32_t code = key.Open(hive, keyPath, KEY_SET_VALUE)) return code;
  return static_cast<uint32_t>(RegSetValueExW(key.get(), name.c_str(), 0, value.type, bytes.data(),
                                              static_cast<DWORD>(bytes.size())));
}

uint32_t RegistryDeleteValue(RegistryHive hive, const std::string& keyPath,
                             const std::string& valueName) {
  if (hive != RegistryHive::kCurrentUser) return kErrorAccessDenied;
  std::wstring name;
  if (!ToWide(valueName, name)) return kErrorFileNotFound;
  OpenKey key;
  if (uint32_t code = key.Open(hive, keyPath, KEY_SET_VALUE)) return code;
  return static_cast<uint32_t>(RegDeleteValueW(key.get(), name.c_str()));
}

uint32_t RegistryEnumKeys(RegistryHive hive, const std::string& keyPath,
                          std::vector<std::string>& names) {
  OpenKey key;
  if (uint32_t code = key.Open(hive, keyPath, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) {
    return code;
  }
  DWORD longest = 0;
  if (LSTATUS status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, &longest,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    return static_cast<uint32_t>(status);
  }
  return EnumNames(
      longest,
      [&](DWORD index, wchar_t* buffer, DWORD* length) {
        return RegEnumKeyExW(key.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

uint32_t RegistryEnumValues(RegistryHive hive, const std::string& keyPath,
                            std::vector<std::string>& names) {
  OpenKey key;
  if (uint32_t code = key.Open(hive, keyPath, KEY_QUERY_VALUE)) return code;
  DWORD longest = 0;
  if (LSTATUS status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &longest, nullptr, nullptr, nullptr)) {
    return static_cast<uint32_t>(status);
  }
  return EnumNames(
      longest,
      [&](DWORD index, wchar_t* buffer, DWORD* length) {
        return RegEnumValueW(key.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

}  // namespace sekuvo::os

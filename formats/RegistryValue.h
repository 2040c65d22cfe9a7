// A registry value as the registry and its hive files hold it: the value types, numbered as in
// the Windows registry, and the bytes of one value. Plain values and pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sekuvo::os {

// Value types, numbered as in the Windows registry.
enum RegistryValueType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

// One value: its type and its bytes as the registry holds them (a text with its closing zero, a
// DWORD as four little-endian bytes).
struct RegistryValue {
  uint32_t type = kRegNone;
  std::string data;

  bool operator==(const RegistryValue&) const = default;
};

// A REG_DWORD value holding `number`.
inline RegistryValue MakeDwordValue(uint32_t number) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(number >> shift & 0xFF);
  return {kRegDword, bytes};
}

// The number of a REG_DWORD value of four bytes; false for any other value.
inline bool DwordOfValue(const RegistryValue& value, uint32_t& number) {
  if (value.type != kRegDword || value.data.size() != 4) return false;
  number = 0;
  for (size_t i = 0; i < 4; ++i) number |= uint32_t{static_cast<uint8_t>(value.data[i])} << (8 * i);
  return true;
}

}  // namespace sekuvo::os

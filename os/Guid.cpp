// Random (version 4) GUIDs from the operating system's random source.
#include <array>
#include <cstdint>

#include "os/System.h"

namespace sekuvo::os {

bool CreateGuid(Guid& guid) {
  std::array<uint8_t, 16> bytes{};
  if (!GetSystemRandomBytes(bytes)) return false;
  guid.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  // Version 4 in the top four bits of data3, the RFC 4122 variant (binary 10) in data4[0].
  guid.data3 = static_cast<uint16_t>((bytes[6] & 0x0F) << 8 | bytes[7] | 0x4000);
  for (size_t i = 0; i < guid.data4.size(); ++i) guid.data4[i] = bytes[8 + i];
  guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80);
  return true;
}

}  // namespace sekuvo::os

/*
 * Follows a chain of offsets through the driver file, from the MZ header to the LE header to the
 * resource table, and returns the resource's bytes unparsed. Each piece is read separately and
 * checked before its fields lead to the next read. Every check that fails here ends in the same
 * exception.
 */
#include "platform/VxDFile.h"

#include "os/Files.h"
#include "os/VersionResource.h"
#include "platform/FVerInfo.h"
#include "platform/VersionBlock.h"

namespace sekuvo {

namespace {

constexpr uint64_t kVxDMinimumSize = 260;
constexpr size_t kLeHeaderSize = 0xC4;
constexpr size_t kLeWindowsResourceOffset = 0xB8;
constexpr size_t kVxDResourceHeaderSize = 12;

[[noreturn]] void RaiseNoVxDVersion() { throw EFileVersionInfo("No VersInfo in VxD"); }

std::string ReadVxDBytes(const std::string& fileName, uint64_t offset, size_t count) {
  std::string bytes;
  if (!os::ReadFileBytes(fileName, offset, count, bytes)) RaiseNoVxDVersion();
  return bytes;
}

}  // namespace

std::string ReadVxDVersionResource(const std::string& fileName) {
  uint64_t fileSize = 0;
  if (!os::GetFileSize(fileName, fileSize) || fileSize <= kVxDMinimumSize) RaiseNoVxDVersion();
  const std::string mz = ReadVxDBytes(fileName, 0, 64);
  // The offset occupies bytes 60 to 63, the last four of the 64 just read.
  const uint32_t leOffset = LittleEndianDword(mz, 0x3C);
  if (mz.compare(0, 2, "MZ") != 0 || leOffset < 64) RaiseNoVxDVersion();
  const std::string le = ReadVxDBytes(fileName, leOffset, kLeHeaderSize);
  if (le.compare(0, 2, "LE") != 0 || le[2] != 0 || le[3] != 0) RaiseNoVxDVersion();
  const uint32_t tableOffset = LittleEndianDword(le, kLeWindowsResourceOffset);
  const uint32_t tableSize = LittleEndianDword(le, kLeWindowsResourceOffset + 4);
  // Also keeps the subtraction in the size check below from wrapping.
  if (tableSize < kVxDResourceHeaderSize) RaiseNoVxDVersion();
  const std::string header = ReadVxDBytes(fileName, tableOffset, kVxDResourceHeaderSize);
  // Plain char may be signed, and 0xFF would then compare as -1.
  const auto byteAt = [&header](size_t i) { return static_cast<uint8_t>(header[i]); };
  const auto wordAt = [&byteAt](size_t i) { return byteAt(i) | byteAt(i + 1) << 8; };
  const uint32_t size = LittleEndianDword(header, 8);
  if (byteAt(0) != 0xFF || wordAt(1) != 16 || byteAt(3) != 0xFF || wordAt(4) != 1 || size == 0 ||
      size > tableSize - kVxDResourceHeaderSize)
    RaiseNoVxDVersion();
  // Widened to 64 bits so that a table offset near 4 GiB cannot wrap.
  return ReadVxDBytes(fileName, uint64_t{tableOffset} + kVxDResourceHeaderSize, size);
}

}  // namespace sekuvo

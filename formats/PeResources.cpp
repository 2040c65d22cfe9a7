#include "formats/PeResources.h"

#include <optional>
#include <string_view>
#include <vector>

namespace sekuvo::os {
namespace {

// Size of one data directory entry of the PE optional header (address and size).
constexpr size_t kDataDirectorySize = 8;

uint16_t Word(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

uint32_t Dword(std::string_view bytes, size_t offset) {
  return static_cast<uint32_t>(Word(bytes, offset)) | static_cast<uint32_t>(Word(bytes, offset + 2))
                                                          << 16;
}

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
};

// The resource tree of a PE file.
class PeResources {
 public:
  explicit PeResources(const FileRangeReader& read) : read_(read) {}

  bool ReadResource(uint32_t type, std::optional<uint32_t> name, std::string& block) {
    return ReadHeaders() && ReadEntry(type, name, block);
  }

 private:
  static constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
  static constexpr size_t kSectionHeaderSize = 40;

  bool ReadHeaders() {
    std::string bytes;
    if (!read_(0, 64, bytes) || bytes.compare(0, 2, "MZ") != 0) return false;
    const uint32_t peOffset = Dword(bytes, 0x3C);
    if (!read_(peOffset, 24, bytes) || bytes.compare(0, 4, std::string_view("PE\0\0", 4)))
      return false;
    const uint16_t sectionCount = Word(bytes, 6);
    const uint16_t optionalSize = Word(bytes, 20);
    std::string optional;
    if (!read_(uint64_t{peOffset} + 24, optionalSize, optional) || optionalSize < 2) return false;
    // PE32 and PE32+ place the data directories differently.
    const uint16_t magic = Word(optional, 0);
    const size_t countOffset = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (countOffset == 0 || optionalSize < countOffset + 4 + 3 * kDataDirectorySize) return false;
    if (Dword(optional, countOffset) <= 2) return false;
    resourceRva_ = Dword(optional, countOffset + 4 + 2 * kDataDirectorySize);
    if (resourceRva_ == 0) return false;

    std::string table;
    if (!read_(uint64_t{peOffset} + 24 + optionalSize, sectionCount * kSectionHeaderSize, table))
      return false;
    for (size_t i = 0; i < sectionCount; ++i) {
      const size_t at = i * kSectionHeaderSize;
      sections_.push_back({Dword(table, at + 12), Dword(table, at + 16), Dword(table, at + 20)});
    }
    return true;
  }

  // Reads `count` bytes at `rva`, which must lie within one section's data in the file.
  bool ReadAtRva(uint64_t rva, size_t count, std::string& bytes) const {
    for (const Section& section : sections_) {
      if (rva >= section.virtualAddress && rva - section.virtualAddress <= section.rawSize &&
          count <= section.rawSize - (rva - section.virtualAddress)) {
        return read_(section.rawOffset + (rva - section.virtualAddress), count, bytes);
      }
    }
    return false;
  }

  // The entry of a resource directory (at `offset` from the resource tree's start) with
  // numeric id `id`, or the first entry when `id` is empty: its data field.
  std::optional<uint32_t> FindEntry(uint32_t offset, std::optional<uint32_t> id) const {
    std::string header;
    if (!ReadAtRva(uint64_t{resourceRva_} + offset, 16, header)) return std::nullopt;
    const size_t count = size_t{Word(header, 12)} + Word(header, 14);
    std::string entries;
    if (!ReadAtRva(uint64_t{resourceRva_} + offset + 16, count * 8, entries)) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t name = Dword(entries, i * 8);
      if (!id || ((name & kSubdirectoryFlag) == 0 && name == *id)) return Dword(entries, i * 8 + 4);
    }
    return std::nullopt;
  }

  // The type, then the name (or the first) and the first language, then the data entry.
  bool ReadEntry(uint32_t type, std::optional<uint32_t> name, std::string& block) const {
    std::optional<uint32_t> entry = FindEntry(0, type);
    for (const std::optional<uint32_t> id : {name, std::optional<uint32_t>()}) {
      if (!entry || (*entry & kSubdirectoryFlag) == 0) return false;
      entry = FindEntry(*entry & ~kSubdirectoryFlag, id);
    }
    std::string data;
    if (!entry || (*entry & kSubdirectoryFlag) != 0 ||
        !ReadAtRva(uint64_t{resourceRva_} + *entry, 16, data))
      return false;
    return ReadAtRva(Dword(data, 0), Dword(data, 4), block);
  }

  const FileRangeReader& read_;
  uint32_t resourceRva_ = 0;
  std::vector<Section> sections_;
};

}  // namespace

bool ReadPeResource(const FileRangeReader& read, uint32_t type, std::optional<uint32_t> name,
                    std::string& block) {
  std::string found;
  if (!PeResources(read).ReadResource(type, name, found) || found.empty()) return false;
  block = std::move(found);
  return true;
}

bool ReadPeVersionResource(const FileRangeReader& read, std::string& block) {
  return ReadPeResource(read, 16, std::nullopt, block);
}

}  // namespace sekuvo::os

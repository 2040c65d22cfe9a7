#include "os/VersionResource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/Resources.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

namespace {

using posix::Fail;
using posix::UniqueFd;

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

// A regular file open for reading, read in ranges that are checked against its size.
class FileReader {
 public:
  bool Open(const std::string& path) {
    fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid()) {
      posix::SetLastErrorForPath(path);
      return false;
    }
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return posix::FailFromErrno();
    if (!S_ISREG(info.st_mode)) return Fail(kErrorAccessDenied);
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
  }

  // False with kErrorHandleEof when the range reaches past the end of the file.
  bool Read(uint64_t offset, size_t count, std::string& bytes) const {
    if (offset > size_ || count > size_ - offset) return Fail(kErrorHandleEof);
    std::string result(count, '\0');
    size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd_.get(), result.data() + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return posix::FailFromErrno();
      if (got == 0) return Fail(kErrorHandleEof);
      done += static_cast<size_t>(got);
    }
    bytes = std::move(result);
    return true;
  }

 private:
  UniqueFd fd_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
};

// The resource tree of a PE file: the DOS header's "MZ" and the offset of the "PE\0\0"
// header, the optional header's resource directory entry and the section table, through which
// addresses in the loaded image (RVAs) become offsets in the file.
class PeResources {
 public:
  explicit PeResources(const FileReader& file) : file_(file) {}

  bool ReadVersionResource(std::string& block) { return ReadHeaders() && ReadVersionEntry(block); }

 private:
  static constexpr uint32_t kVersionType = 16;
  static constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
  static constexpr size_t kSectionHeaderSize = 40;

  bool ReadHeaders() {
    std::string bytes;
    if (!file_.Read(0, 64, bytes) || bytes.compare(0, 2, "MZ") != 0) return false;
    const uint32_t peOffset = Dword(bytes, 0x3C);
    if (!file_.Read(peOffset, 24, bytes) || bytes.compare(0, 4, std::string_view("PE\0\0", 4)))
      return false;
    const uint16_t sectionCount = Word(bytes, 6);
    const uint16_t optionalSize = Word(bytes, 20);
    std::string optional;
    if (!file_.Read(uint64_t{peOffset} + 24, optionalSize, optional) || optionalSize < 2)
      return false;
    // PE32 and PE32+ place the data directories differently.
    const uint16_t magic = Word(optional, 0);
    const size_t countOffset = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (countOffset == 0 || optionalSize < countOffset + 4 + 3 * kDataDirectorySize) return false;
    if (Dword(optional, countOffset) <= 2) return false;
    resourceRva_ = Dword(optional, countOffset + 4 + 2 * kDataDirectorySize);
    if (resourceRva_ == 0) return false;

    std::string table;
    if (!file_.Read(uint64_t{peOffset} + 24 + optionalSize, sectionCount * kSectionHeaderSize,
                    table))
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
        return file_.Read(section.rawOffset + (rva - section.virtualAddress), count, bytes);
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

  // Type 16, then the first name and the first language, then the data entry.
  bool ReadVersionEntry(std::string& block) const {
    std::optional<uint32_t> entry = FindEntry(0, kVersionType);
    for (int level = 0; level < 2; ++level) {
      if (!entry || (*entry & kSubdirectoryFlag) == 0) return false;
      entry = FindEntry(*entry & ~kSubdirectoryFlag, std::nullopt);
    }
    std::string data;
    if (!entry || (*entry & kSubdirectoryFlag) != 0 ||
        !ReadAtRva(uint64_t{resourceRva_} + *entry, 16, data))
      return false;
    return ReadAtRva(Dword(data, 0), Dword(data, 4), block);
  }

  const FileReader& file_;
  uint32_t resourceRva_ = 0;
  std::vector<Section> sections_;
};

bool IsProgramFile(const std::string& fileName) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(fileName.c_str(), nullptr),
                                                   &std::free);
  return real && ProgramFileName() == real.get();
}

}  // namespace

bool GetFileVersionInfo(const std::string& fileName, std::string& block) {
  if (IsProgramFile(fileName)) {
    const auto own = FindOwnResource(kResourceTypeVersion, kVersionResourceId);
    if (!own) return Fail(kErrorResourceTypeNotFound);
    block = *own;
    return true;
  }
  FileReader file;
  if (!file.Open(fileName)) return false;
  std::string found;
  if (!PeResources(file).ReadVersionResource(found) || found.empty()) {
    return Fail(kErrorResourceTypeNotFound);
  }
  block = std::move(found);
  return true;
}

bool ReadFileBytes(const std::string& fileName, uint64_t offset, size_t count, std::string& bytes) {
  FileReader file;
  return file.Open(fileName) && file.Read(offset, count, bytes);
}

}  // namespace sekuvo::os

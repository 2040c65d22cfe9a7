// Reads arbitrary bytes as a Windows executable and takes its version resource. Any outcome other
// than a block or a refusal, a crash, or a read outside the bytes is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/PeResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const sekuvo::os::FileRangeReader reader = [&](uint64_t offset, size_t count,
                                                 std::string& bytes) {
    if (offset > file.size() || count > file.size() - offset) return false;
    bytes = file.substr(static_cast<size_t>(offset), count);
    return true;
  };
  std::string block;
  // The block is read from the file, so it is never larger than the file.
  if (sekuvo::os::ReadPeVersionResource(reader, block) && block.size() > file.size()) {
    std::abort();
  }
  return 0;
}

// The resources of a Windows executable or library (a PE file), its version block above all,
// read from the file's own bytes: the DOS header's "MZ" and the offset of the "PE\0\0" header, the
// optional header's resource directory entry and the section table, through which addresses in the
// loaded image (RVAs) become offsets in the file. Both back ends of the os layer use it, so a
// file's version block reads the same everywhere; they give it the file's bytes (os/FileRanges.h).
// Pure, no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sekuvo::os {

// Reads `count` bytes at `offset` of the file into `bytes`; false when the file has not got them
// or cannot be read.
using FileRangeReader = std::function<bool(uint64_t offset, size_t count, std::string& bytes)>;

// The raw resource of numeric type `type` and numeric name `name` (the first name, in the order
// of the file's directory, when none is given), in its first language, of the PE file that
// `read` reads, in `block`. False when the file is not a PE file, is damaged, or carries no
// such resource.
bool ReadPeResource(const FileRangeReader& read, uint32_t type, std::optional<uint32_t> name,
                    std::string& block);

// The raw version resource (type 16, the first name and the first language), as ReadPeResource.
bool ReadPeVersionResource(const FileRangeReader& read, std::string& block);

}  // namespace sekuvo::os

// The old-style file that carries a version resource: a virtual device driver (.vxd). Reads the
// file afresh on every call, with no state: any thread.
#pragma once

#include <string>

namespace sekuvo {

// The raw version resource of the virtual device driver `fileName`: an "MZ" header pointing to
// an "LE" header in little-endian byte and word order, whose Windows resource table holds the
// resource of type 16 with id 1 behind a header of its own (0xFF, type, 0xFF, id, flags, size).
// EFileVersionInfo "No VersInfo in VxD" when the file is not such a driver or has none.
std::string ReadVxDVersionResource(const std::string& fileName);

}  // namespace sekuvo

// A file opened for the version-resource reader (os/VersionResource.cpp), read in ranges by the
// PE reader (formats/PeResources.h). Given by each back end; any thread may call it.
#pragma once

#include <functional>
#include <string>

#include "formats/PeResources.h"

namespace sekuvo::os {

// Given by each back end: opens `fileName` as a regular file for reading in ranges and hands
// `use` its reader and whether it is the running program's own file, and returns what `use`
// returns; false with the code of the file access when the file cannot be opened.
using FileRangeUse = std::function<bool(const FileRangeReader& read, bool isProgramFile)>;
bool WithFileRanges(const std::string& fileName, const FileRangeUse& use);

}  // namespace sekuvo::os

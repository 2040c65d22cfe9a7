// The temporary directory, unique temporary files in it, and captions without accelerators.
//
// The temporary directory is the user's private one (os::GetTempPath). Everything here may be
// called from any thread and reports failure with an empty result.
#pragma once

#include <string>

namespace sekuvo {

// The private temporary directory with a trailing separator; empty when it is unavailable.
std::string GetTempDirectory();

// Creates a new, empty, uniquely named file in the temporary directory, named from the first
// three characters of `prefix`, hexadecimal digits and ".tmp"; returns its path, empty on failure.
std::string CreateTempFileName(const std::string& prefix);

// The caption with every "&" removed and a final ":" dropped ("&Opslaan als:" -> "Opslaan als").
std::string StripAccelerator(const std::string& caption);

}  // namespace sekuvo

// The temporary directory, unique temporary files in it, and captions without accelerators.
//
// The temporary directory is the user's private one (os::GetTempPath). Everything here may be
// called from any thread and reports failure with an empty result.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo {

// The private temporary directory with a trailing separator; empty when it is unavailable.
std::string GetTempDirectory();

// Creates a new, empty, uniquely named file in the temporary directory, named from the first
// three characters of `prefix`, hexadecimal digits and ".tmp"; returns its path, empty on failure.
std::string CreateTempFileName(const std::string& prefix);

// Why a file operation failed, in words the user can act on: for the codes of the os layer that
// say what a refused file is (a directory, a named pipe, another user's link...), why the
// temporary directory is unsafe or that a lock stayed taken, the program's own text; for any
// other code the system's text.
std::string FileErrorReason(uint32_t code);

// The text that explains why no temporary file named after `prefix` could be made just now
// (call it right after CreateTempFileName failed): the directory and what is wrong with it.
std::string TempFileFailureText(const std::string& prefix);

// The caption with every "&" removed and a final ":" dropped ("&Opslaan als:" -> "Opslaan als").
std::string StripAccelerator(const std::string& caption);

}  // namespace sekuvo

// The system's own text of an error code, from the platform's back end (FormatMessageW on
// Windows, strerror on POSIX); SystemErrorText (os/Errors.h) adds the texts of the program's
// own codes. Internal to the os layer; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo::os {

// Without a trailing line break; empty for a code the system has no text for.
std::string PlatformErrorText(uint32_t code);

}  // namespace sekuvo::os

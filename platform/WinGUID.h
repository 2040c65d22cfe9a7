// GUIDs: a new one from the system, and its 38-character text.
//
// The transaction identifier of a secured document is a new GUID; its text without braces is
// the message number shown to the user. Both functions may be called from any thread.
#pragma once

#include <string>

#include "os/System.h"

namespace sekuvo {

using TGUID = os::Guid;

// A new GUID; raises EOSError with the system's text when the system cannot make one.
TGUID NewGuid();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal, groups of 8, 4, 4, 4 and
// 12 digits.
std::string GuidToText(const TGUID& guid);

}  // namespace sekuvo

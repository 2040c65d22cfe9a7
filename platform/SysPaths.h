// Full long forms of path names, with or without requiring that they exist, and short forms.
//
// The long form is the absolute path with "." and ".." resolved and every existing component as
// it is stored on disk. POSIX has no short (8.3) names, so the short form is the long form.
// Failures raise EInOutError with the operation's name, the reason and the path. Any thread.
#pragma once

#include <string>

namespace sekuvo {

// Long form of an existing path; EInOutError "SysGetLongPathName: Path not found: " + path.
std::string SysGetLongPathName(const std::string& path);

// Long form in which the part that does not exist yet stays as written; that part must not
// contain < > : " | or \. EInOutError "SysMakeLongPathName: Path is invalid: " + path.
std::string SysMakeLongPathName(const std::string& path);

// Short form of an existing path; EInOutError "SysGetShortPathName: Path not found: " + path.
std::string SysGetShortPathName(const std::string& path);

}  // namespace sekuvo

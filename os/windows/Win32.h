// <windows.h> for the files of os/windows/: include this header instead of it.
//
// Many operations of the os layer keep the names of the Windows calls they stand for
// (os::DeleteFile, os::GetTempPath, os::LoadLibrary, ...), and <windows.h> defines those names
// as macros for its "A" and "W" forms. Left in place, the macros would rename the layer's own
// functions in these files only. They are undone here; the Windows code calls the "W" forms by
// their full names.
// Declarations only, with no state; each Windows call keeps its own thread rules.
#pragma once

#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateProcess
#undef DeleteFile
#undef ExpandEnvironmentStrings
#undef FindWindow
#undef GetCurrentDirectory
#undef GetEnvironmentVariable
#undef GetFileVersionInfo
#undef GetShortPathName
#undef GetTempFileName
#undef GetTempPath
#undef LoadLibrary
#undef MessageBox
#undef PostMessage
#undef RemoveDirectory
#undef SearchPath
#undef SetCurrentDirectory

// <windows.h> with the parts the windows need (common controls, common dialogs, the shell's
// drops, COM) for the files of ui/win32/: include this header instead of any of them.
// Declarations only.
#pragma once

// <windows.h> comes first: the other headers build on its types.
// clang-format off
#include "os/windows/Win32.h"
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>
// clang-format on

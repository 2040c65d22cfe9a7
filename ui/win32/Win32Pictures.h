// The pictures of the windows (the program's logo, the padlock), compiled into the program from
// resources/icons/ as XPM and made into icons of the Win32 API with their transparency, at the
// size a window asks for, and the program's icon for the windows' title bars and the taskbar.
// The caller owns each icon and destroys it (DestroyIcon). User-interface thread only.
#pragma once

#include <cstdint>

#include "ui/Forms.h"

namespace sekuvo {

// An HICON of `picture` scaled to `width` x `height` pixels; 0 for pcNone or a failure.
uintptr_t MakePictureIcon(TPicture picture, int width, int height);

// The number of the program's icon among its resources (app/windows/sekuvo.rc.in): the first,
// the one the shell shows for the program.
inline constexpr int kProgramIconId = 1;

// An HICON of the program's icon at `width` x `height` pixels: its frame of that size from the
// executable's resources, or the logo scaled when the executable has none (a test program).
uintptr_t LoadProgramIcon(int width, int height);

}  // namespace sekuvo

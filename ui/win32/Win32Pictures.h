// The pictures of the windows (the program's logo, the padlock), compiled into the program from
// resources/icons/ as XPM and made into icons of the Win32 API with their transparency, at the
// size a window asks for. The caller owns each icon and destroys it (DestroyIcon).
// User-interface thread only.
#pragma once

#include <cstdint>

#include "ui/Forms.h"

namespace sekuvo {

// An HICON of `picture` scaled to `width` x `height` pixels; 0 for pcNone or a failure.
uintptr_t MakePictureIcon(TPicture picture, int width, int height);

}  // namespace sekuvo

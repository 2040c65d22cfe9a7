// The pictures of the windows and the program's icon, compiled into the program from
// resources/icons/. User-interface thread only, after the Qt application exists.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace sekuvo {

// The program's icon: an envelope with a padlock on a blue tile (48 x 48).
QPixmap LogoPicture();
// A padlock (26 x 33).
QPixmap SecurePicture();
QIcon ProgramIcon();

}  // namespace sekuvo

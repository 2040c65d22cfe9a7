/*
 * Turns the XPM images compiled into the program into Qt pictures, made at each call.
 */
#include "ui/qt/Pictures.h"

#include "resources/icons/secure.xpm"
#include "resources/icons/sekuvo.xpm"

namespace sekuvo {

QPixmap LogoPicture() { return QPixmap(sekuvo_xpm); }

QPixmap SecurePicture() { return QPixmap(secure_xpm); }

QIcon ProgramIcon() { return QIcon(LogoPicture()); }

}  // namespace sekuvo

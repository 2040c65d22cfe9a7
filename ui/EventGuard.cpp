/*
 * Turns an exception that RunGuarded caught into a message box of the application.
 */
#include "ui/EventGuard.h"

#include "rtl/Application.h"

namespace sekuvo {

void ShowDefaultErrorBox(const std::exception& error) {
  TApplication& application = Application();
  application.MessageBox(error.what(), application.Title(), MB_OK | MB_ICONERROR);
}

}  // namespace sekuvo

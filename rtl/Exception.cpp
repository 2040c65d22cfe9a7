/*
 * Builds the messages for failed system calls and bad list indexes and throws them; the last-error
 * form passes the fetched code to the explicit one.
 */
#include "rtl/Exception.h"

#include "os/Errors.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

void RaiseLastOSError() { RaiseOSError(os::GetLastError()); }

void RaiseOSError(uint32_t code) {
  std::string text = os::SystemErrorText(code);
  if (text.empty()) text = Format("System Error.  Code: %d.", {code});
  throw EOSError(std::move(text), code);
}

void RaiseListIndexError(int index) {
  throw EListError(Format("List index out of bounds (%d)", {index}));
}

}  // namespace sekuvo

// The program banner: the program's name and its four version numbers, as read from the
// program's own version resource. It heads the session log's lines, the usage text and the
// parameter dump, and names the generator of a secured message. Any thread may ask for
// it; the text returned belongs to the caller.
#pragma once

#include <string>

namespace sekuvo {

// OriginalFilename of the program's version resource (or "Sekuvo") + " V" + the four numbers of
// the file version. Empty when the version resource cannot be read; computed again then. Any
// thread.
std::string GetProgramBanner();

}  // namespace sekuvo

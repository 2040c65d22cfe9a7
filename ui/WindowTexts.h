// The texts of the program's windows.
//
// A window text is named by its form, control and property ("TMainForm.btnSend.Caption"). It is
// taken from the loaded language module when that has it, else from the program's own texts
// (resources/strings/ui.txt). Any thread may call this function.
#pragma once

#include <string>
#include <string_view>

namespace sekuvo {

// The window text named `key`; empty when neither the language module nor the program has it.
std::string WindowText(std::string_view key);

}  // namespace sekuvo

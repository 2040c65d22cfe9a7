// The texts of the program's windows, and the conversion between the program's 8-bit UTF-8
// texts and Qt's.
//
// A window text is named by its form, control and property ("TMainForm.btnSend.Caption"). It is
// taken from the loaded language module when that has it, else from the program's own texts
// (resources/strings/ui.txt). Any thread may call these functions.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace sekuvo {

// The window text named `key`; empty when neither the language module nor the program has it.
std::string WindowText(std::string_view key);

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQString(const QString& text) { return text.toStdString(); }

// The text for a Qt widget that shows plain text: every CR LF, lone CR and lone LF becomes one
// line break.
QString ToQtLines(const std::string& text);

}  // namespace sekuvo

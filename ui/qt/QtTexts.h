// The conversion between the program's 8-bit UTF-8 texts and Qt's. Any thread.
#pragma once

#include <QString>
#include <string>

#include "ui/WindowTexts.h"

namespace sekuvo {

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQString(const QString& text) { return text.toStdString(); }

// The text for a Qt widget that shows plain text: every CR LF, lone CR and lone LF becomes one
// line break.
QString ToQtLines(const std::string& text);

}  // namespace sekuvo

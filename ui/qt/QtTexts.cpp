/*
 * Unifies line ends byte by byte, then converts to QString.
 */
#include "ui/qt/QtTexts.h"

namespace sekuvo {

QString ToQtLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    // Steps over the LF of a pair: CR CR LF gives two breaks, not three.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return ToQString(lines);
}

}  // namespace sekuvo

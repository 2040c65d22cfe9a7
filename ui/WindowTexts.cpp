/*
 * Finds window texts by key, with a fallback source, and turns program text into Qt strings with
 * uniform line breaks.
 */
#include "ui/WindowTexts.h"

#include <optional>

#include "os/Resources.h"
#include "platform/MultLang.h"

namespace sekuvo {

std::string WindowText(std::string_view key) {
  const std::string name(key);
  // An empty result counts as missing and falls through to the program's own text.
  if (std::string text = LoadWindowText(name); !text.empty()) return text;
  const std::optional<std::string_view> own = os::FindOwnWindowText(key);
  return own ? std::string(*own) : std::string();
}

QString ToQtLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    // Skips the LF of a pair, so "a\r\nb" gives one break but "a\r\rb" two.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return ToQString(lines);
}

}  // namespace sekuvo

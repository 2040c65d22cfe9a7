/*
 * Looks up window texts in two steps; an empty text from the first counts as missing and leads to
 * the second.
 */
#include "ui/WindowTexts.h"

#include <optional>

#include "os/Resources.h"
#include "platform/MultLang.h"

namespace sekuvo {

std::string WindowText(std::string_view key) {
  const std::string name(key);
  if (std::string text = LoadWindowText(name); !text.empty()) return text;
  const std::optional<std::string_view> own = os::FindOwnWindowText(key);
  return own ? std::string(*own) : std::string();
}

}  // namespace sekuvo

#include "os/Resources.h"

#include <algorithm>
#include <string>

#include "formats/Ascii.h"
#include "os/EmbeddedResources.h"

namespace sekuvo::os {

std::optional<std::string_view> FindOwnResource(std::string_view type, uint32_t id) {
  for (const embedded::Resource& resource : embedded::Resources()) {
    if (resource.id == id && SameAsciiText(resource.type, type)) return resource.bytes;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindOwnString(uint32_t id) {
  const auto texts = embedded::NumberedTexts();
  const auto found = std::lower_bound(
      texts.begin(), texts.end(), id,
      [](const embedded::NumberedText& text, uint32_t value) { return text.id < value; });
  // The search stops at the first number not below `id`: with 5 and 9 stored, 7 lands on 9.
  if (found == texts.end() || found->id != id) return std::nullopt;
  return found->text;
}

std::optional<std::string_view> FindOwnWindowText(std::string_view key) {
  const std::string upper = AsciiUpperCase(key);
  const auto texts = embedded::WindowTexts();
  const auto found = std::lower_bound(
      texts.begin(), texts.end(), upper,
      [](const embedded::WindowText& text, const std::string& value) { return text.key < value; });
  if (found == texts.end() || found->key != upper) return std::nullopt;
  return found->text;
}

}  // namespace sekuvo::os

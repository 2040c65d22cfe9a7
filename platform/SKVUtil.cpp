#include "platform/SKVUtil.h"

#include <algorithm>

#include "os/Files.h"

namespace sekuvo {

std::string GetTempDirectory() {
  std::string dir;
  if (!os::GetTempPath(dir) || dir.empty()) return {};
  return os::IncludeTrailingPathDelimiter(dir);
}

std::string CreateTempFileName(const std::string& prefix) {
  const std::string dir = GetTempDirectory();
  std::string path;
  if (dir.empty() || !os::GetTempFileName(dir, prefix, path)) return {};
  return path;
}

std::string StripAccelerator(const std::string& caption) {
  std::string text = caption;
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

}  // namespace sekuvo

#include "task/FindHWND.h"

#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// Window titles and class names are read at most this long, as the search's text buffer holds.
constexpr size_t kMaxTextLength = 255;

bool Matches(const std::string& wanted, const std::string& actual) {
  return wanted.empty() || wanted == UpperCase(actual.substr(0, kMaxTextLength));
}

}  // namespace

os::WindowHandle FindWindowByTitle(const std::string& title) {
  TEnumWindowsFindData search;
  search.Title = UpperCase(title);
  for (const os::TopLevelWindow& window : os::EnumTopLevelWindows()) {
    if (Matches(search.ClassName, window.className) && Matches(search.Title, window.title)) {
      search.Found = window.handle;
      break;
    }
  }
  return search.Found;
}

bool IsWindow(os::WindowHandle window) {
  if (window == os::kNoWindow) return false;
  for (const os::TopLevelWindow& candidate : os::EnumTopLevelWindows()) {
    if (candidate.handle == window) return true;
  }
  return false;
}

}  // namespace sekuvo

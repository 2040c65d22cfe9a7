// Event handlers of the windows run as the class library runs them: an exception that leaves a
// handler is shown in the default error box (its message, with the application's title as
// caption and the error icon) and goes no further, so that it never crosses Qt's event loop.
// User-interface thread only.
#pragma once

#include <exception>
#include <utility>

namespace sekuvo {

void ShowDefaultErrorBox(const std::exception& error);

template <typename Action>
void RunGuarded(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const std::exception& error) {
    ShowDefaultErrorBox(error);
  }
}

}  // namespace sekuvo

// The message of the error a call raises, for tests that check what an error says. Runs the call on
// the caller's thread.
#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <string>

#include "rtl/Exception.h"

namespace sekuvo::test {

// The message of the `E` that `call` raises, or no message when it returns: compared with the
// expected text, a call that raised nothing fails the test and shows "(nullopt)". An error of
// another type is not caught, so the test fails with that error.
template <std::derived_from<std::exception> E, typename Call>
std::optional<std::string> MessageOf(Call&& call) {
  try {
    call();
  } catch (const E& error) {
    return error.what();
  }
  return std::nullopt;
}

// What a box shows of the `E` that `call` raises (its text for the user, else its message), or
// nothing when it returns, as for MessageOf.
template <std::derived_from<Exception> E, typename Call>
std::optional<std::string> UserTextOf(Call&& call) {
  try {
    call();
  } catch (const E& error) {
    return TextForUser(error);
  }
  return std::nullopt;
}

}  // namespace sekuvo::test

// Helpers for tests of the registry: hives of the test's own (a TestHome), and readable registry
// values in failure messages. Header only, for the tests of every folder.
// Functions without shared state; any thread.
#pragma once

#include <ostream>
#include <string>

#include "os/Registry.h"
#include "tests/support/TestHome.h"

namespace sekuvo::os {

// Prints a value as its type and its bytes in hexadecimal ("type 1: 61 00").
inline void PrintTo(const RegistryValue& value, std::ostream* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  *out << "type " << value.type << ":";
  for (char c : value.data) {
    const auto byte = static_cast<unsigned char>(c);
    *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 0xF];
  }
}

}  // namespace sekuvo::os

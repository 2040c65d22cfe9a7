// The strings of a TStringList as a vector, for comparing with a list of expected texts.
// A pure function; any thread may call it.
#pragma once

#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace sekuvo::test {

std::vector<std::string> TextsOf(const TStringList& list);

}  // namespace sekuvo::test

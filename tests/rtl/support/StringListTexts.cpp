/*
 * Copies the strings in index order; an empty list gives an empty vector.
 */
#include "tests/rtl/support/StringListTexts.h"

namespace sekuvo::test {

std::vector<std::string> TextsOf(const TStringList& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Strings(i));
  return texts;
}

}  // namespace sekuvo::test

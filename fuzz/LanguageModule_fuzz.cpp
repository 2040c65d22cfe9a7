// Reads arbitrary bytes as a language module, with the reader of the program's string tables.
// A crash, a read outside the bytes, or any of these broken is a fault: a refused module says
// on which line and adds nothing; every text of an accepted one is found again by its number or
// by its key in any case; reading the same module again into the table is refused (each
// number and key occurs once) and leaves the table as it was.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/StringTable.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  sekuvo::os::StringTable table;
  std::string error;
  if (!table.Parse(source, error)) {
    Check(error.rfind("line ", 0) == 0);
    Check(table.Entries().empty());
    return 0;
  }
  for (const sekuvo::os::StringTableEntry& entry : table.Entries()) {
    Check(entry.line >= 1);
    if (entry.IsNumbered()) {
      Check(entry.number <= sekuvo::os::StringTable::kMaxNumber);
      Check(table.Find(entry.number) == std::string_view(entry.text));
    } else {
      Check(table.FindWindowText(entry.key) == std::string_view(entry.text));
      Check(table.FindWindowText(Lower(entry.key)) == std::string_view(entry.text));
    }
  }
  const size_t count = table.Entries().size();
  if (count > 0) {
    Check(!table.Parse(source, error));
    Check(table.Entries().size() == count);
  }
  return 0;
}

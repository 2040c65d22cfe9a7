// Reads arbitrary bytes as a hive file: every key is walked and every value read, then one value
// is written back into a copy. Reading must be stable (the text written reads as the same keys
// and values), and the write must change that one value and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/HiveFile.h"
#include "formats/HiveLines.h"
#include "formats/Unicode.h"

namespace {

using sekuvo::os::HiveFile;
using sekuvo::os::RegistryValue;

// Every key with its values in order, keyed by the path in lower case.
using View = std::map<std::string, std::vector<std::pair<std::string, RegistryValue>>>;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void Walk(const HiveFile& file, const std::string& path, View& view) {
  Check(file.KeyExists(path));
  auto& values = view[Lower(path)];
  for (const std::string& name : file.ValueNames(path)) {
    RegistryValue value;
    Check(file.QueryValue(path, name, value));
    values.emplace_back(Lower(name), value);
  }
  for (const std::string& subkey : file.SubkeyNames(path)) {
    Walk(file, path.empty() ? subkey : path + "\\" + subkey, view);
  }
}

View ViewOf(const HiveFile& file) {
  View view;
  Walk(file, "", view);
  return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const HiveFile file("HKEY_CURRENT_USER", text);
  const View view = ViewOf(file);

  const HiveFile reread("HKEY_CURRENT_USER", file.Text());
  Check(ViewOf(reread) == view);
  Check(reread.Text() == file.Text());

  // Write back the first value found (with new data), or a new value into the last key.
  std::string key, name = "Fuzz";
  RegistryValue value{sekuvo::os::kRegBinary, text.substr(0, 64)};
  for (const auto& [path, values] : view) {
    key = path;
    if (!values.empty()) {
      name = values.front().first;
      value.type = values.front().second.type;
      break;
    }
  }
  HiveFile copy("HKEY_CURRENT_USER", text);
  Check(copy.SetValue(key, name, value));
  View expected = view;
  auto& keyValues = expected[key];
  // A text that is not UTF-8 is stored as its code page 1252 characters.
  if (sekuvo::os::IsTextType(value.type)) value.data = sekuvo::os::TextAsUtf8(value.data);
  bool replaced = false;
  for (auto& [known, written] : keyValues) {
    if (known == Lower(name)) {
      written = value;
      replaced = true;
    }
  }
  if (!replaced) keyValues.emplace_back(Lower(name), value);
  Check(ViewOf(HiveFile("HKEY_CURRENT_USER", copy.Text())) == expected);
  return 0;
}

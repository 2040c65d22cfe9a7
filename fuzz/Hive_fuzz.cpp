// Reads arbitrary bytes as a hive file: its keys are walked and their values read (a bounded
// number of lookups), then one value is written back into a copy. Reading must be stable (the
// text written reads as the same keys and values), and the write must change that one value
// and nothing else.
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

// Every key and value, read through the lookups. Each lookup reads the whole document again, so
// a walk makes at most kLookups of them: a large file is checked in linear time, not in the
// time of its values squared. Whether the walk saw everything is kept with what it saw.
struct Walk {
  static constexpr int kLookups = 64;

  explicit Walk(const HiveFile& file, int lookups = kLookups) : file(file), budget(lookups) {
    Key("");
  }

  void Key(const std::string& path) {
    if (!Spend()) return;
    Check(file.KeyExists(path));
    auto& values = view[Lower(path)];
    for (const std::string& name : file.ValueNames(path)) {
      if (!Spend()) return;
      RegistryValue value;
      Check(file.QueryValue(path, name, value));
      values.emplace_back(Lower(name), value);
    }
    for (const std::string& subkey : file.SubkeyNames(path)) {
      Key(path.empty() ? subkey : path + "\\" + subkey);
    }
  }

  bool Spend() {
    complete = complete && lookups++ < budget;
    return complete;
  }

  const HiveFile& file;
  const int budget;
  View view;
  int lookups = 0;
  bool complete = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const HiveFile file("HKEY_CURRENT_USER", text);
  const Walk walk(file);
  const View& view = walk.view;

  const std::string rewritten = file.Text();
  const HiveFile reread("HKEY_CURRENT_USER", rewritten);
  Check(Walk(reread).view == view);
  Check(reread.Text() == rewritten);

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
  const HiveFile changed("HKEY_CURRENT_USER", copy.Text());
  RegistryValue read;
  Check(changed.QueryValue(key, name, read) && read == value);
  // The change may add a value, which takes one lookup more to walk.
  if (walk.complete) Check(Walk(changed, Walk::kLookups + 1).view == expected);
  return 0;
}

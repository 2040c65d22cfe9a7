// Parses arbitrary bytes as an ini file, lists every section and value, and writes values back
// into the copy in memory. A crash, an exception, or any of these broken is a fault: what is
// listed can be read; the written text reads back the same; a write changes only its own
// section and reads back as written; erased sections and deleted keys are gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace {

using sekuvo::TIniText;
using sekuvo::TStringList;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

// Every section with its name=value lines, as reading gives them.
using Snapshot = std::vector<std::pair<std::string, std::vector<std::string>>>;

Snapshot Read(const TIniText& ini) {
  Snapshot snapshot;
  TStringList sections, values;
  ini.ReadSections(sections);
  for (const std::string& section : Items(sections)) {
    ini.ReadSectionValues(section, values);
    snapshot.emplace_back(section, Items(values));
  }
  return snapshot;
}

// Every listed section and key is found by the lookups with the value listed. The key lists
// are checked whole; the value lookups for a section's first keys, since each lookup reads the
// section again (a large file is checked in linear time, not in the time of its keys squared).
void CheckLookups(const TIniText& ini, const Snapshot& snapshot) {
  constexpr int kLookedUp = 16;
  TStringList keys, values;
  for (const auto& [section, lines] : snapshot) {
    ini.ReadSection(section, keys);
    ini.ReadSectionValues(section, values);
    Check(keys.Count() == values.Count() && Items(values) == lines);
    Check(ini.SectionExists(section) == (keys.Count() > 0));
    for (int i = 0; i < keys.Count(); ++i) Check(values.Names(i) == keys.Strings(i));
    for (int i = 0; i < keys.Count() && i < kLookedUp; ++i) {
      Check(ini.ValueExists(section, keys.Strings(i)));
      Check(ini.ReadString(section, keys.Strings(i), "\x01") == values.ValueFromIndex(i));
      ini.ReadInteger(section, keys.Strings(i), 0);
      ini.ReadBool(section, keys.Strings(i), false);
    }
  }
}

// The snapshot without the sections named `section`.
Snapshot Without(Snapshot snapshot, const std::string& section) {
  std::erase_if(snapshot,
                [&](const auto& entry) { return sekuvo::SameText(entry.first, section); });
  return snapshot;
}

// What a value reads back as, by the same rules as every other line.
std::string ReadBack(const std::string& value) {
  return TIniText("[S]\r\nk=" + value + "\r\n").ReadString("S", "k", "\x01");
}

void CheckWrite(TIniText ini, const Snapshot& before, const std::string& section,
                const std::string& key, const std::string& value) {
  const bool storable = value.find_first_of("\r\n") == std::string::npos;
  Check(ini.WriteString(section, key, value) == storable);
  if (!storable) return;
  Check(ini.ReadString(section, key, "\x01") == ReadBack(value));
  const Snapshot after = Read(ini);
  Check(Without(after, section) == Without(before, section));
  Check(Read(TIniText(ini.Text())) == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TIniText ini(text);
  const Snapshot snapshot = Read(ini);
  CheckLookups(ini, snapshot);
  Check(Read(TIniText(ini.Text())) == snapshot);

  // A value taken from the input itself, with and without its line breaks.
  const std::string raw = text.substr(text.size() > 24 ? text.size() - 24 : 0);
  std::string clean = raw;
  std::erase_if(clean, [](char c) { return c == '\r' || c == '\n'; });
  CheckWrite(ini, snapshot, "Status", "Canceled", clean);
  CheckWrite(ini, snapshot, "Status", "Receiptstring", raw);
  if (snapshot.empty()) return 0;

  const std::string& section = snapshot.front().first;
  CheckWrite(ini, snapshot, section, "NewKey", clean);
  TStringList keys;
  ini.ReadSection(section, keys);
  if (keys.Count() > 0) {
    CheckWrite(ini, snapshot, section, keys.Strings(0), clean);
    TIniText deleted = ini;
    Check(deleted.DeleteKey(section, keys.Strings(0)));
    Check(!deleted.ValueExists(section, keys.Strings(0)));
    Check(Without(Read(deleted), section) == Without(snapshot, section));
  }
  TIniText erased = ini;
  Check(erased.EraseSection(section));
  Check(Read(erased) == Without(snapshot, section));
  return 0;
}

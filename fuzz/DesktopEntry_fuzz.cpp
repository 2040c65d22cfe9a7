// Reads arbitrary bytes as a desktop file, as the desktop's Simple MAPI library reads the
// default mail program's entry, and the first line alone as an Exec value with field codes.
// Anything escaping, a crash, or a result that breaks the reader's promises is a fault.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "providers/desktop/DesktopEntry.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The file the input is written to, one per process, removed when the process ends.
const std::string& EntryFile() {
  static const std::string path = [] {
    std::string name = "/tmp/desktopentry-fuzz-XXXXXX";
    const int fd = mkstemp(name.data());
    Check(fd >= 0);
    close(fd);
    return name;
  }();
  static const bool removedAtExit = std::atexit([] { unlink(EntryFile().c_str()); }) == 0;
  Check(removedAtExit);
  return path;
}

// The field codes expand as the values say: with an icon, a whole-argument %i gives
// "--icon" and the icon; without one, nothing (checked where the value itself has no "icon").
void CheckExpansion(const std::string& value) {
  if (value.find("icon") != std::string::npos) return;
  const sekuvo::desktop::FieldValues none;
  const sekuvo::desktop::FieldValues icon{"Naam", "pictogram", "/pad/naar.desktop"};
  const auto plain = sekuvo::desktop::SplitExec(value, none);
  const auto withIcon = sekuvo::desktop::SplitExec(value, icon);
  Check(plain.empty() == withIcon.empty());
  Check(std::find(plain.begin(), plain.end(), "--icon") == plain.end());
  for (size_t i = 0; i < withIcon.size(); ++i) {
    if (withIcon[i] == "--icon") Check(i + 1 < withIcon.size() && withIcon[i + 1] == "pictogram");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckExpansion(text.substr(0, text.find('\n')));

  FILE* out = std::fopen(EntryFile().c_str(), "wb");
  Check(out != nullptr);
  Check(std::fwrite(text.data(), 1, text.size(), out) == text.size());
  Check(std::fclose(out) == 0);
  const auto handler = sekuvo::desktop::ReadDesktopFile(EntryFile());
  if (!handler) return 0;
  Check(!handler->exec.empty());
  Check(!handler->program.empty());
  Check(handler->desktopFile == EntryFile());
  Check(handler->IsMailProgram() ==
        (std::find(handler->categories.begin(), handler->categories.end(), "Email") !=
         handler->categories.end()));
  for (const std::string& category : handler->categories) Check(!category.empty());
  return 0;
}

// Reads arbitrary bytes as a desktop file, as the desktop's Simple MAPI library reads the
// default mail program's entry, and the first line alone as an Exec value with field codes.
// Anything escaping, a crash, or a result that breaks the reader's promises is a fault.
#include <sys/mman.h>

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

// The file the input is written to, one per process: a file in memory, so that an execution
// costs no writing to the disk (the disk's writes had cut the runs to a few hundred a second).
const std::string& EntryFile() {
  static const std::string path = [] {
    const int fd = memfd_create("entry.desktop", MFD_CLOEXEC);
    Check(fd >= 0);
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

// The field codes expand as the values say: with an icon, a whole-argument %i gives
// "--icon" and the icon; without one, nothing. Every other argument is there with and without
// the icon, so that a value of %i alone gives a command with the icon and none without. Checked
// where no argument of the value's own holds "icon": quotes, escapes and removed codes can join
// one from pieces (""--ico""n""), which would be taken for the icon's option.
void CheckExpansion(const std::string& value) {
  const sekuvo::desktop::FieldValues none;
  const sekuvo::desktop::FieldValues icon{"Naam", "pictogram", "/pad/naar.desktop"};
  const auto plain = sekuvo::desktop::SplitExec(value, none);
  const auto holdsIcon = [](const std::string& arg) {
    return arg.find("icon") != std::string::npos;
  };
  if (std::any_of(plain.begin(), plain.end(), holdsIcon)) return;
  const auto withIcon = sekuvo::desktop::SplitExec(value, icon);
  const auto iconOptions = std::count(withIcon.begin(), withIcon.end(), "--icon");
  Check(withIcon.size() == plain.size() + 2 * static_cast<size_t>(iconOptions));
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

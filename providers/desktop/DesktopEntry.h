// The desktop's default mail program: the desktop file that `xdg-mime query default
// x-scheme-handler/mailto` names, found in the XDG data folders, and the command of its Exec
// key as an argument vector (field codes such as %u removed).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sekuvo::desktop {

struct MailHandler {
  std::string desktopFile;        // full path of the desktop file
  std::vector<std::string> exec;  // the Exec command, without field codes
  bool sandboxed = false;         // runs in a Flatpak or Snap sandbox
};

// The default mailto handler; none when there is no default or its desktop file cannot be
// read or has no usable Exec key.
std::optional<MailHandler> DefaultMailHandler();

// The Exec value's arguments as the desktop entry format reads them: string escapes
// first, then blanks between arguments and double-quoted arguments; field codes removed.
// Empty for a malformed value.
std::vector<std::string> SplitExec(const std::string& value);

// Reads the desktop file at `path`; none when it has no [Desktop Entry] with an Exec key.
std::optional<MailHandler> ReadDesktopFile(const std::string& path);

}  // namespace sekuvo::desktop

// The desktop's default mail program: the desktop file that `xdg-mime query default
// x-scheme-handler/mailto` names, found in the XDG data folders, read into what the library
// needs: the command of its Exec key as an argument vector with the field codes of the
// desktop-entry format expanded, its categories, and the sandbox it runs in (Flatpak or Snap),
// if any. Plain functions on values; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sekuvo::desktop {

enum class SandboxKind { kNone, kFlatpak, kSnap };

// The sandbox a program runs in and its name there: the Flatpak application id
// ("org.mozilla.Thunderbird") or the Snap's instance name ("thunderbird").
struct Sandbox {
  SandboxKind kind = SandboxKind::kNone;
  std::string appId;
};

struct MailHandler {
  std::string desktopFile;        // full path of the desktop file
  std::vector<std::string> exec;  // the Exec command, field codes expanded
  std::vector<std::string> categories;
  Sandbox sandbox;
  // The name of the program the command runs in the end: the host program, the Flatpak's
  // command or application name, the Snap's application; what tells the client family.
  std::string program;

  bool IsMailProgram() const;  // its categories include "Email"
};

// What the field codes of an Exec value stand for.
struct FieldValues {
  std::string name;         // %c: the entry's Name, translated for the user's language
  std::string icon;         // %i: "--icon" and this, when it is not empty
  std::string desktopFile;  // %k: the entry's own path
};

// The default mailto handler; none when there is no default or its desktop file cannot be
// read or has no usable Exec key.
std::optional<MailHandler> DefaultMailHandler();

// The Exec value's arguments as the desktop entry format reads them: string escapes first,
// then blanks between arguments and double-quoted arguments, then the field codes: %c, %k and
// %i as `fields` give them, %% a percent sign, the file and URL codes (%f %F %u %U) and the
// deprecated ones (%d %D %n %N %v %m) removed. Empty for a malformed value.
std::vector<std::string> SplitExec(const std::string& value, const FieldValues& fields = {});

// Reads the desktop file at `path`; none when it has no [Desktop Entry] with an Exec key.
std::optional<MailHandler> ReadDesktopFile(const std::string& path);

}  // namespace sekuvo::desktop

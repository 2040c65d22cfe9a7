// Making an attachment readable inside the sandbox of a Flatpak or Snap mail program, which
// has a /tmp of its own and sees little of the host's files. The standard way is the
// Documents portal (org.freedesktop.portal.Documents on the session bus): it exports the
// file, grants the application reading it, and names the file below its mount point
// (/run/user/<uid>/doc/<id>/NAARZEB.TXT), the same path inside the sandbox and outside. Where
// the portal is missing, the file is copied into a new folder of its own below the directory
// that the sandbox shares with the host by design:
//   Flatpak: $XDG_RUNTIME_DIR/app/<application id>/ (bound into every application's sandbox
//            at the same path);
//   Snap:    $XDG_RUNTIME_DIR/snap.<snap name>/ (the Snap's own runtime directory).
// Both live in the user's runtime directory, which the session removes at logout. Plain
// functions; any thread may call them.
#pragma once

#include <optional>
#include <string>

#include "providers/desktop/DesktopEntry.h"

namespace sekuvo::desktop {

// The path under which the program in `sandbox` reads the file at `path` (its file name kept);
// none when neither way is open.
std::optional<std::string> PathInSandbox(const Sandbox& sandbox, const std::string& path);

// The path the Documents portal gives the file at `path` for the application `appId`, readable
// by it; none without a portal or when it refuses.
std::optional<std::string> ExportThroughDocumentsPortal(const std::string& path,
                                                        const std::string& appId);

// The folder below the runtime directory that `sandbox` shares with the host; empty when the
// runtime directory is not known or the sandbox has no name.
std::string SharedRuntimeFolder(const Sandbox& sandbox);

}  // namespace sekuvo::desktop

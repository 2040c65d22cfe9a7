// xdg-email, the last way to a mail program, used only where it passes the attachment on.
// xdg-email hands attachments over on one path alone: a default mail program whose command
// names Thunderbird or Icedove, reached through its own Thunderbird code (not with $MAILER,
// not on KDE or XFCE, where it opens a bare mailto: link, and not inside Flatpak). That code
// runs the recipients and the attachment paths through `echo -e` and puts them between
// single quotes in a comma-separated list, so a comma, a quote or a backslash in them breaks
// the attachment; such a message is not given to it either. Its list takes bare addresses only.
// Plain functions that read the environment; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mail/MapiTypes.h"
#include "providers/desktop/ComposeRequest.h"
#include "providers/desktop/DesktopEntry.h"

namespace sekuvo::desktop {

// The program to run as xdg-email: $SEKUVO_XDG_EMAIL when set, else "xdg-email".
std::string XdgEmailProgram();

// Whether xdg-email would attach the files of `request` with `handler` as the default mail
// program, in this process's environment.
bool XdgEmailAttaches(const std::optional<MailHandler>& handler, const ComposeRequest& request);

// The arguments of xdg-email for `request`, the program first.
std::vector<std::string> XdgEmailCommand(const ComposeRequest& request);

}  // namespace sekuvo::desktop

// The mail programs the library starts itself, each with its own documented command line for
// a compose window with recipients, subject, body and attachments. A family is recognised by
// name of the program its desktop file runs, inside a sandbox the program the sandbox runs.
// Plain functions on values; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providers/desktop/ComposeRequest.h"

namespace sekuvo::desktop {

enum class ClientFamily { kThunderbird, kEvolution, kClawsMail, kKMail, kSylpheed };

// The family of `program` (a path or a name); none for a program the library does not know.
std::optional<ClientFamily> FamilyOf(const std::string& program);

// `exec` (the client's command from its desktop file) followed by the arguments that open a
// compose window for `request` in a client of `family`.
std::vector<std::string> ComposeCommand(ClientFamily family, std::vector<std::string> exec,
                                        const ComposeRequest& request);

// Percent-encoding of every byte but the unreserved ones (RFC 3986: letters, digits, "-._~"),
// and `keep` besides.
std::string PercentEncoded(const std::string& text, const std::string& keep = "");
// The file URL of an absolute path.
std::string FileUrl(const std::string& path);

}  // namespace sekuvo::desktop

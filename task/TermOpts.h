// The options a person at a terminal expects of a POSIX program, taken before anything else of
// the run: "--help" or "-h" prints the usage text on standard output, "--version" the program
// banner and where the version came from; both end the program with exit code 0 and no window.
// "--configure=file" and "--configure=mail[=<program>]" make and remember the choice of the
// configuration dialog without a window (exit code 0, or 1 with the reason on the error
// output); "--configure" alone lists the usable mail programs.
// "/?" and "/Help" stay parameters of the run, which shows the usage in a box and ends with
// exit code 1.
//
// The other arguments are read as the run would read them, so that "/NaturalLanguage:EN"
// (or a parameter INI file that names a language) puts the whole text in that language; an
// error in them goes to the error output and the text follows in the program's own language.
// User-interface thread.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sekuvo {

// `arguments`: the program path first, then the arguments as the process received them. The
// exit code when an option was given and answered; nothing when the run goes on as usual.
std::optional<int> AnswerTerminalOption(const std::vector<std::string>& arguments,
                                        std::ostream& out, std::ostream& err);

}  // namespace sekuvo

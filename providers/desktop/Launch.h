// Starting the programs the library needs, always directly (an argument vector, no shell):
// a short helper whose output is read (xdg-mime), and a mail program that is started detached
// and watched only for a moment. Any thread may call these.
#pragma once

#include <string>
#include <vector>

namespace sekuvo::desktop {

// The full path of `program`: itself when it holds a '/', else the first executable of that
// name on $PATH; empty when there is none.
std::string FindProgram(const std::string& program);

// Runs argv (argv[0] found on $PATH), with standard input and error on /dev/null, waits for it
// at most `timeoutMs` milliseconds and gives what it wrote to standard output. False when it cannot
// start, fails, or takes too long (it is then killed).
bool RunForOutput(const std::vector<std::string>& argv, std::string& output, int timeoutMs);

enum class StartOutcome {
  kCannotStart,   // the program could not be found or run
  kFailed,        // it ended with an error, or by a signal, within the watch
  kHandedOver,    // it ended without error within the watch (it passed the request on)
  kStillRunning,  // it was still running when the watch ended
};

// Starts argv in a session of its own, with standard input and output on /dev/null and no
// other descriptor of this process, as a grandchild of this process (so it never becomes a
// zombie here), and watches it for `watchMs` milliseconds, or less when it ends earlier. Never
// waits for the program itself to end.
StartOutcome StartDetached(const std::vector<std::string>& argv, int watchMs);

}  // namespace sekuvo::desktop

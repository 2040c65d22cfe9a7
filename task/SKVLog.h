// The session log: one text line per noteworthy event, appended to the file named by the
// parameter LogFile, each headed by the program banner (platform/ProgramBanner.h).
//
// Logging is off until SetLogLineFileName names the file (once per process); before that
// WriteLogLine writes nothing. The file is opened, appended to and closed for every line, each
// line in a single write to a file opened for appending, so several processes may share one log
// without mixing their lines. The first line of a process is preceded by a session header.
// All functions may be called from any thread; calls are serialised.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Exception.h"

namespace sekuvo {

enum class TLogLevel : uint8_t { Info = 0, Warning = 1, Error = 2, Detect = 3, Fatal = 4 };

// The name written into a log line ("Info", "Warning", ...).
std::string LogLevelName(TLogLevel level);

class ESKVLog : public Exception {
  using Exception::Exception;
};

// Starts logging to `fileName` (made absolute with SysMakeLongPathName), or to the fallback file
// when it is empty or cannot be written. `fileName` is replaced by the file actually used.
// `startDir` (the current directory when empty) goes into the first line. A second call raises
// ESKVLog "SKVLog.SetLogLineFileName called more than once".
void SetLogLineFileName(std::string& fileName, const std::string& startDir);

// Appends "hh:nn:ss <banner>: <level>: <message>" with every line break of the message folded
// into one blank. False when logging is off or the line could not be written; never raises.
bool WriteLogLine(TLogLevel level, const std::string& message);

// The fallback log file: "Sekuvo.log" in the system's "Windows directory".
std::string DefaultLogFileName();

namespace detail {
// Forgets the log file and the header flag, as in a fresh process.
void ResetSessionLog();
}  // namespace detail

}  // namespace sekuvo

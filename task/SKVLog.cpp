/*
 * Appends event lines to a session log that the whole process shares. WriteLogLine and
 * SetLogLineFileName take the mutex of the one LogState and leave the work to WriteLogLineLocked,
 * which opens the file, puts the session header first if it is still due, writes the line and
 * closes. SetLogLineFileName must come first, as an empty file name in the state means logging is
 * off.
 */
#include "task/SKVLog.h"

#include <mutex>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "platform/ProgramBanner.h"
#include "platform/SysPaths.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

struct LogState {
  std::mutex mutex;
  std::string logFileName;
  bool headerWritten = false;
};

LogState& State() {
  static LogState state;
  return state;
}

// Every line break of the message, a CR LF pair or a lone CR or LF, becomes one blank, so that
// an event always takes exactly one line of the file.
std::string FoldLineBreaks(const std::string& message) {
  std::string folded;
  folded.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    // For "a\r\nb" the index moves on to the LF while c still holds the CR, so the pair yields one
    // blank: "a b".
    if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
    folded += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return folded;
}

bool WriteWholeLine(os::FileHandle file, const std::string& line) {
  const std::string terminated = line + "\r\n";
  const auto size = static_cast<int64_t>(terminated.size());
  return os::FileWrite(file, terminated.data(), size) == size;
}

// The caller holds state.mutex. It is not recursive, so SetLogLineFileName calls this function and
// not WriteLogLine, which would lock it again.
bool WriteLogLineLocked(LogState& state, TLogLevel level, const std::string& message) {
  if (state.logFileName.empty()) return false;
  const os::SystemTime now = os::GetLocalTime();
  const std::string banner = GetProgramBanner();
  const os::FileHandle file = os::FileOpenAppend(state.logFileName);
  if (file == os::kInvalidFileHandle) return false;
  bool ok = true;
  if (!state.headerWritten) {
    ok = WriteWholeLine(file, "Session logging by " + banner + " on " +
                                  FormatDateTime("dd mmm yyyy hh:nn:ss", now));
    // Set only after a complete write, so a failed header is tried again with the next line.
    state.headerWritten = ok;
  }
  if (ok) {
    ok = WriteWholeLine(file, FormatDateTime("hh:nn:ss", now) + " " + banner + ": " +
                                  LogLevelName(level) + ": " + FoldLineBreaks(message));
  }
  os::FileClose(file);
  return ok;
}

}  // namespace

std::string LogLevelName(TLogLevel level) {
  switch (level) {
    case TLogLevel::Info:
      return "Info";
    case TLogLevel::Warning:
      return "Warning";
    case TLogLevel::Error:
      return "Error";
    case TLogLevel::Detect:
      return "Detect";
    case TLogLevel::Fatal:
      return "Fatal";
  }
  return {};
}

void SetLogLineFileName(std::string& fileName, const std::string& startDir) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const std::string dir = startDir.empty() ? os::GetCurrentDirectory() : startDir;
  if (!state.logFileName.empty()) {
    throw ESKVLog("SKVLog.SetLogLineFileName called more than once");
  }
  bool ok = false;
  if (fileName.empty()) {
    state.logFileName = DefaultLogFileName();
    ok = WriteLogLineLocked(state, TLogLevel::Info, "Started on dir " + dir);
  } else {
    try {
      state.logFileName = SysMakeLongPathName(fileName);
      ok =
          WriteLogLineLocked(state, TLogLevel::Info, "Started on dir " + os::GetCurrentDirectory());
    } catch (const Exception&) {
      // A name that cannot be made absolute is handled like an unwritable file: the fallback below
      // takes over.
      ok = false;
    }
  }
  if (!ok) {
    state.logFileName = DefaultLogFileName();
    ok = WriteLogLineLocked(state, TLogLevel::Info, "Restarted on dir " + dir);
    WriteLogLineLocked(state, TLogLevel::Error,
                       "Specified logfile " + fileName + " is not writable");
  }
  // When the fallback fails too, the caller's name stays as given, while the state keeps the
  // fallback for later lines.
  if (ok) fileName = state.logFileName;
  os::SetLastError(os::kErrorSuccess);
}

bool WriteLogLine(TLogLevel level, const std::string& message) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const bool written = WriteLogLineLocked(state, level, message);
  // Clears the last error whatever the outcome, so callers that need a failed call's code must
  // read it before logging, as RequireRegularFile does.
  os::SetLastError(os::kErrorSuccess);
  return written;
}

std::string DefaultLogFileName() {
  return os::IncludeTrailingPathDelimiter(os::WindowsDirectory()) + "Sekuvo.log";
}

namespace detail {
void ResetSessionLog() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.logFileName.clear();
  state.headerWritten = false;
}
}  // namespace detail

}  // namespace sekuvo

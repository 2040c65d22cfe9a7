// The terminal's secret line on POSIX: /dev/tty with termios echo off, the signals that would
// leave it so held back until the settings are restored.
#include "os/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "os/Errors.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return posix::FailFromErrno();
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// One byte at a time, so that nothing past the line is taken from the terminal.
bool ReadLine(int fd, char* buffer, size_t capacity, size_t& length) {
  length = 0;
  for (;;) {
    char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return posix::FailFromErrno();
    if (got == 0 || byte == '\n') break;
    if (length == capacity) return posix::Fail(kErrorInsufficientBuffer);
    buffer[length++] = byte;
  }
  if (length > 0 && buffer[length - 1] == '\r') --length;
  return true;
}

}  // namespace

bool ReadHiddenLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length) {
  const posix::UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty.valid()) return posix::Fail(kErrorNotReady);
  termios saved{};
  if (tcgetattr(tty.get(), &saved) != 0) return posix::FailFromErrno();
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  quiet.c_lflag |= ICANON;
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGHUP}) sigaddset(&blocked, signal);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  // Echo goes off (and what was typed ahead is dropped) before the prompt shows, so that
  // nothing typed after the prompt can be echoed.
  bool read = false;
  if (tcsetattr(tty.get(), TCSAFLUSH, &quiet) != 0) {
    posix::FailFromErrno();
  } else {
    read = WriteAll(tty.get(), prompt) && ReadLine(tty.get(), buffer, capacity, length);
    const uint32_t code = GetLastError();
    tcsetattr(tty.get(), TCSAFLUSH, &saved);
    SetLastError(code);
  }
  const uint32_t code = GetLastError();
  WriteAll(tty.get(), "\n");
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  SetLastError(code);
  return read;
}

}  // namespace sekuvo::os

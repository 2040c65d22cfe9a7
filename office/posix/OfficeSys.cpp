// The POSIX side of sekuvo-office's system needs: termios on /dev/tty for the passphrase,
// O_TMPFILE and linkat for files that appear whole and never replace another.
#include "office/OfficeSys.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "os/System.h"

namespace sekuvo::office {
namespace {

// Attempts at a free hidden temporary name where O_TMPFILE is not available.
constexpr int kTemporaryNameAttempts = 100;
constexpr size_t kMostPassphraseBytes = 4096;

[[noreturn]] void Fail(const std::string& what) {
  throw EOfficeSys(what + ": " + std::strerror(errno));
}

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads bytes up to a line end (or the end of the input) one at a time, so that nothing past
// the line is taken from a terminal.
TSecureBytes ReadLine(int fd, const std::string& what) {
  TSecureBytes line;
  for (;;) {
    uint8_t byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(what);
    if (got == 0 || byte == '\n') break;
    if (line.size() >= kMostPassphraseBytes) {
      throw EOfficeSys(what + ": the passphrase is longer than 4096 bytes");
    }
    line.append(&byte, 1);
  }
  if (!line.empty() && line[line.size() - 1] == '\r') line.resize(line.size() - 1);
  return line;
}

void WriteAll(int fd, std::span<const uint8_t> data, const std::string& what) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail(what);
    data = data.subspan(static_cast<size_t>(written));
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

}  // namespace

void SyncDirectory(const std::string& dir) {
  const TFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || fsync(fd.get()) != 0) Fail("cannot sync " + dir);
}

namespace {

// The CPUs a cpu.max line ("quota period", or "max period") allows; 0 when there is no limit.
unsigned QuotaCpus(const std::string& path) {
  std::ifstream file(path);
  std::string quota;
  uint64_t period = 0;
  if (!(file >> quota >> period) || quota == "max" || period == 0) return 0;
  const uint64_t microseconds = std::strtoull(quota.c_str(), nullptr, 10);
  return static_cast<unsigned>(std::max<uint64_t>(1, (microseconds + period - 1) / period));
}

// The least quota of the process's control group and its parents; 0 when there is none.
unsigned ControlGroupCpus() {
  std::ifstream self("/proc/self/cgroup");
  std::string line, group;
  while (std::getline(self, line)) {
    if (line.starts_with("0::")) group = line.substr(3);
  }
  if (group.empty()) return 0;
  unsigned least = 0;
  for (std::filesystem::path dir = group;; dir = dir.parent_path()) {
    const unsigned cpus = QuotaCpus("/sys/fs/cgroup" + dir.string() + "/cpu.max");
    if (cpus != 0 && (least == 0 || cpus < least)) least = cpus;
    if (dir == dir.parent_path() || dir.empty()) break;
  }
  return least;
}

}  // namespace

unsigned UsableCpuCount() {
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cpus = std::max(1, CPU_COUNT(&set));
  }
  const unsigned quota = ControlGroupCpus();
  return quota != 0 ? std::min(cpus, quota) : cpus;
}

TSecureBytes ReadTerminalPassphrase(const std::string& prompt) {
  const TFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (tty.get() < 0) {
    throw EOfficeSys("no terminal to ask for the passphrase: give it with --passphrase-file");
  }
  termios saved{};
  if (tcgetattr(tty.get(), &saved) != 0) Fail("cannot read the terminal's settings");
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  quiet.c_lflag |= ICANON;
  // Interrupt and stop signals are held back while echo is off, so that the terminal is never
  // left without echo.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGHUP}) sigaddset(&blocked, signal);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  TSecureBytes line;
  std::string failure;
  // Echo goes off (and what was typed ahead is dropped) before the prompt shows, so that
  // nothing typed after the prompt can be echoed.
  if (tcsetattr(tty.get(), TCSAFLUSH, &quiet) != 0) {
    failure = "cannot turn the terminal's echo off";
  } else {
    try {
      WriteAll(tty.get(), {reinterpret_cast<const uint8_t*>(prompt.data()), prompt.size()},
               "cannot write to the terminal");
      line = ReadLine(tty.get(), "cannot read the passphrase from the terminal");
    } catch (const EOfficeSys& error) {
      failure = error.Message();
    }
    tcsetattr(tty.get(), TCSAFLUSH, &saved);
  }
  WriteAll(tty.get(), {reinterpret_cast<const uint8_t*>("\n"), 1}, "cannot write to the terminal");
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!failure.empty()) throw EOfficeSys(failure);
  return line;
}

TSecureBytes ReadFirstLine(const std::string& path) {
  const TFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail("cannot open " + path);
  return ReadLine(fd.get(), "cannot read " + path);
}

TUnnamedFile::TUnnamedFile(const std::string& dir, unsigned mode) {
  fd_ = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    Fail("cannot create a file in " + dir);
  }
  // A hidden temporary name where the file system has no unnamed files.
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    uint32_t number = 0;
    os::GetSystemRandomBytes({reinterpret_cast<uint8_t*>(&number), sizeof number});
    std::string temporary =
        (std::filesystem::path(dir) / (".sekuvo-office-" + std::to_string(number) + ".part"))
            .string();
    fd_ = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode));
    if (fd_ >= 0) {
      temporary_ = std::move(temporary);
      return;
    }
    if (errno != EEXIST) Fail("cannot create a temporary file in " + dir);
  }
  throw EOfficeSys("cannot find a free temporary name in " + dir);
}

TUnnamedFile::~TUnnamedFile() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  close(fd_);
}

void TUnnamedFile::Write(std::span<const uint8_t> data) { WriteAll(fd_, data, "cannot write"); }

bool TUnnamedFile::LinkAs(const std::string& path) {
  if (!synced_ && fsync(fd_) != 0) Fail("cannot write " + path);
  synced_ = true;
  const int linked = temporary_.empty()
                         ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd_)).c_str(),
                                  AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                         : link(temporary_.c_str(), path.c_str());
  if (linked == 0) return true;
  if (errno == EEXIST) return false;
  Fail("cannot create " + path);
}

bool CreateFileWhole(const std::string& path, std::span<const uint8_t> data, unsigned mode) {
  TUnnamedFile file(DirectoryOf(path), mode);
  file.Write(data);
  return file.LinkAs(path);
}

}  // namespace sekuvo::office

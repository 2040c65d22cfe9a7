// What sekuvo-office needs of the operating system beyond the program's own seam: the
// passphrase from the terminal, and files that appear whole or not at all and never replace
// another. One implementation per platform (posix/OfficeSys.cpp), picked by the build.
// Every function may be called from any thread; failures raise EOfficeSys.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

class EOfficeSys : public Exception {
  using Exception::Exception;
};

// Shows `prompt` on the controlling terminal and reads one line there with echo off (the
// terminal's settings are restored, also when interrupted). EOfficeSys when there is no
// terminal.
TSecureBytes ReadTerminalPassphrase(const std::string& prompt);

// The first line of a file, without its line end, in a buffer that wipes itself.
TSecureBytes ReadFirstLine(const std::string& path);

// A new file that has no name until it is complete: written in the directory it is meant for
// (O_TMPFILE, or a hidden temporary name where the file system has none) with permission bits
// `mode` (less the umask) from the start, then linked under a name that must not exist yet.
// Whatever is not linked is gone when the object goes. One thread at a time.
class TUnnamedFile {
 public:
  TUnnamedFile(const std::string& dir, unsigned mode);
  ~TUnnamedFile();
  TUnnamedFile(const TUnnamedFile&) = delete;
  TUnnamedFile& operator=(const TUnnamedFile&) = delete;

  void Write(std::span<const uint8_t> data);
  // Syncs the data; then links the file under `path` in its directory. False when `path`
  // exists (try another name); EOfficeSys for any other failure. The name is durable once
  // SyncDirectory ran on the directory.
  bool LinkAs(const std::string& path);

 private:
  int fd_ = -1;
  std::string temporary_;  // the hidden name, where the file system has no unnamed files
  bool synced_ = false;
};

// Writes `data` as the new file `path` through a TUnnamedFile. Returns false when `path`
// exists (nothing is written); raises EOfficeSys for any other failure (nothing is left
// behind).
bool CreateFileWhole(const std::string& path, std::span<const uint8_t> data, unsigned mode);

// The CPUs this process may run on: those of its affinity set, fewer when the quota of its
// control group (cgroup v2 cpu.max, its own and its parents') gives it less time; at least 1.
unsigned UsableCpuCount();

// Makes the names created in `dir` durable (one fsync of the directory for many files).
void SyncDirectory(const std::string& dir);

}  // namespace sekuvo::office

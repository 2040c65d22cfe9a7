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

// Writes `data` as the new file `path` with permission bits `mode` (less the umask) from the start:
// the data goes into an unnamed (or hidden temporary) file in the same directory, is synced, and is
// linked under `path` only when complete, failing if that name exists. Returns false when
// `path` exists (nothing is written); raises EOfficeSys for any other failure (nothing is left
// behind). The new name is durable once SyncDirectory ran on its directory.
bool CreateFileWhole(const std::string& path, std::span<const uint8_t> data, unsigned mode);

// Makes the names created in `dir` durable (one fsync of the directory for many files).
void SyncDirectory(const std::string& dir);

}  // namespace sekuvo::office

// sekuvo-office's files on the program's system seam (os/): files that appear whole or not at
// all and never replace another, and the passphrase from its file or the terminal.
// Every function may be called from any thread; a TUnnamedFile belongs to one thread at a time.
// Failures raise EOfficeFiles with the system's reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "os/Files.h"
#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"
#include "securedoc/WriteBackPacer.h"

namespace sekuvo::office {

class EOfficeFiles : public Exception {
  using Exception::Exception;
};

// A new file that has its name only once it is complete: written under a hidden name in the
// directory it is meant for (os::CreateFileBeside, mode 0600, held by the run; what a killed
// run left is removed by a later one), then given a name that must not exist yet. Whatever is
// not named is removed when the object goes. A large file's way to the disk is paced while it is
// written (TWriteBackPacer: write-back started, syncs on a thread of the object's own).
class TUnnamedFile {
 public:
  explicit TUnnamedFile(const std::string& dir);
  ~TUnnamedFile();
  TUnnamedFile(const TUnnamedFile&) = delete;
  TUnnamedFile& operator=(const TUnnamedFile&) = delete;

  void Write(std::span<const uint8_t> data);
  // Syncs the file and names it `path` (durably: the directory is synced too). False when
  // `path` exists: try another name.
  bool LinkAs(const std::string& path);

 private:
  // Makes the hidden file in `dir`, its name in `hidden`.
  static os::FileHandle CreateHidden(const std::string& dir, std::string& hidden);

  std::string hidden_;
  os::FileHandle handle_ = os::kInvalidFileHandle;
  TWriteBackPacer pacer_;
  bool named_ = false;
};

// Writes `data` as the new file `path` through a TUnnamedFile. Returns false when `path`
// exists (nothing is written).
bool CreateFileWhole(const std::string& path, std::span<const uint8_t> data);

// The first line of a file, without its line end, in a buffer that wipes itself.
TSecureBytes ReadFirstLine(const std::string& path);

// Shows `prompt` on the terminal and reads one line there with echo off. EOfficeFiles when
// there is no terminal.
TSecureBytes ReadTerminalPassphrase(const std::string& prompt);

}  // namespace sekuvo::office

/*
 * Writes files that appear under their final name only when complete, and reads passphrases from a
 * file or the terminal. TUnnamedFile writes to a hidden file in the target folder; LinkAs then
 * gives it its name, and the destructor deletes it if that never happened. CreateFileWhole does
 * these steps in one call.
 */
#include "office/OfficeFiles.h"

#include <algorithm>
#include <filesystem>

#include "os/Errors.h"
#include "os/Terminal.h"

namespace sekuvo::office {
namespace {

constexpr size_t kMostPassphraseBytes = 4096;
// A passphrase file is read whole; only its first line counts.
constexpr uint64_t kMostPassphraseFileBytes = uint64_t{64} * 1024;

// Reads the last system error, so it must be called before any other system call can change that.
[[noreturn]] void Fail(const std::string& what) {
  throw EOfficeFiles(what + ": " + os::SystemErrorText(os::GetLastError()));
}

}  // namespace

os::FileHandle TUnnamedFile::CreateHidden(const std::string& dir, std::string& hidden) {
  // The name beside which the hidden file is made; it is never created itself.
  const std::string beside = (std::filesystem::path(dir) / "questionnaire").string();
  if (!os::CreateFileBeside(beside, hidden)) Fail("cannot create a file in " + dir);
  const os::FileHandle handle =
      os::FileOpen(hidden, os::FileAccess::kWrite, os::FileShare::kDenyNone);
  if (handle == os::kInvalidFileHandle) {
    // The deletion may overwrite the error that Fail is to report, so the code is saved and put
    // back. The file is deleted here because the destructor does not run when construction fails.
    const uint32_t code = os::GetLastError();
    os::DeleteFile(hidden);
    os::SetLastError(code);
    Fail("cannot create a file in " + dir);
  }
  return handle;
}

// Members are initialised in the order of their declaration: hidden_ must come before handle_,
// whose initialiser fills it, and handle_ before pacer_.
TUnnamedFile::TUnnamedFile(const std::string& dir)
    : handle_(CreateHidden(dir, hidden_)), pacer_(handle_) {}

TUnnamedFile::~TUnnamedFile() {
  pacer_.Finish();
  if (handle_ != os::kInvalidFileHandle) os::FileClose(handle_);
  if (!named_) os::DeleteFile(hidden_);
}

void TUnnamedFile::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const int64_t written = os::FileWrite(handle_, data.data(), static_cast<int64_t>(data.size()));
    // Zero counts as a failure, or the loop would never end. A short write is carried on: 60 of
    // 100 bytes written leaves 40 for the next turn.
    if (written <= 0) Fail("cannot write " + hidden_);
    data = data.subspan(static_cast<size_t>(written));
    pacer_.Wrote(written);
  }
}

bool TUnnamedFile::LinkAs(const std::string& path) {
  // Skipped on a further call: after false, the caller may try another name with the same finished
  // file.
  if (handle_ != os::kInvalidFileHandle) {
    if (!pacer_.Finish()) Fail("cannot write " + hidden_);
    os::FileClose(handle_);
    handle_ = os::kInvalidFileHandle;
  }
  if (os::PutNewFileInPlace(hidden_, path)) {
    named_ = true;
    return true;
  }
  const uint32_t code = os::GetLastError();
  if (code == os::kErrorFileExists || code == os::kErrorAlreadyExists) return false;
  Fail("cannot create " + path);
}

bool CreateFileWhole(const std::string& path, std::span<const uint8_t> data) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path and means the current folder.
  TUnnamedFile file(parent.empty() ? "." : parent.string());
  file.Write(data);
  return file.LinkAs(path);
}

TSecureBytes ReadFirstLine(const std::string& path) {
  std::string text;
  if (!os::ReadWholeFile(path, text, kMostPassphraseFileBytes)) Fail("cannot read " + path);
  // Without a newline, find gives npos and the whole text is the line. "secret\r\n" has its
  // newline at 7, and dropping the CR leaves 6 bytes.
  size_t end = std::min(text.find('\n'), text.size());
  if (end > 0 && text[end - 1] == '\r') --end;
  TSecureBytes line(text.data(), end);
  std::fill(text.begin(), text.end(), '\0');
  if (line.size() > kMostPassphraseBytes) {
    throw EOfficeFiles(path + ": the passphrase is longer than 4096 bytes");
  }
  return line;
}

TSecureBytes ReadTerminalPassphrase(const std::string& prompt) {
  // The buffer has the full permitted size while reading and is cut to the length typed
  // afterwards.
  TSecureBytes line(kMostPassphraseBytes);
  size_t length = 0;
  if (!os::ReadHiddenLine(prompt, reinterpret_cast<char*>(line.data()), line.size(), length)) {
    switch (os::GetLastError()) {
      case os::kErrorNotReady:
        throw EOfficeFiles("no terminal to ask for the passphrase: give it with --passphrase-file");
      case os::kErrorInsufficientBuffer:
        throw EOfficeFiles("the passphrase is longer than 4096 bytes");
      default:
        Fail("cannot read the passphrase from the terminal");
    }
  }
  line.resize(length);
  return line;
}

}  // namespace sekuvo::office

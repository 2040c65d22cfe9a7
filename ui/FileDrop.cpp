#include "ui/FileDrop.h"

#include <filesystem>
#include <system_error>

#include "os/Files.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"

namespace sekuvo {
namespace {

namespace fs = std::filesystem;

// The program's texts are UTF-8 on every platform.
fs::path PathOf(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// The last change of `path` as packed local DOS date and time, 0 when it cannot be told.
uint32_t DosTimeOf(const std::string& path) {
  os::FileTime creation = 0;
  os::FileTime lastWrite = 0;
  os::FileTime local = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  if (!os::GetFileTimes(path, creation, lastWrite) ||
      !os::FileTimeToLocalFileTime(lastWrite, local) ||
      !os::FileTimeToDosDateTime(local, date, time)) {
    return 0;
  }
  return static_cast<uint32_t>(date) << 16 | time;
}

}  // namespace

bool FindDroppedPath(const std::string& path, TFileDropSource& found) {
  std::error_code error;
  const fs::path where = PathOf(path);
  const fs::file_status status = fs::status(where, error);
  if (error || !fs::exists(status)) return false;
  const bool directory = fs::is_directory(status);
  found.Attr = 0;
  if (directory) found.Attr |= faDirectory;
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) found.Attr |= faReadOnly;
  if (where.filename().u8string().starts_with(u8".")) found.Attr |= faHidden;
  found.Time = DosTimeOf(path);
  const uintmax_t size = directory ? 0 : fs::file_size(where, error);
  found.Size = error ? 0 : static_cast<uint32_t>(size);
  found.FileName = path;
  return true;
}

bool PassesDropTypes(TFileDropTypes types, uint16_t attr) {
  const bool directory = (attr & faDirectory) != 0;
  switch (types) {
    case fdtFiles:
      return !directory;
    case fdtDirectories:
      return directory;
    case fdtBoth:
      return true;
  }
  return false;
}

TFileDrop::TFileDrop(TDropTargetControl* owner) {
  if (owner == nullptr) throw EFileDrop(LoadResString(kSOwnerNotWinControl));
  SetOwnerControl(owner);
}

TFileDrop::~TFileDrop() { Detach(); }

void TFileDrop::SetEnabled(bool value) {
  if (owner_ != nullptr) owner_->AcceptDrops(value);
  enabled_ = value;
}

void TFileDrop::SetOwnerControl(TDropTargetControl* owner) {
  if (owner == nullptr) {
    Detach();
    return;
  }
  if (owner->attached_ != nullptr && owner->attached_ != this) {
    throw EFileDrop(LoadResString(kSOwnerHasFileDrop));
  }
  if (owner_ != owner) Detach();
  owner_ = owner;
  owner_->attached_ = this;
  if (!OnDropQuery) OnDropQuery = owner_->DragOverEvent();
  SetEnabled(enabled_);
}

void TFileDrop::Detach() noexcept {
  if (owner_ == nullptr) return;
  SetEnabled(false);
  owner_->attached_ = nullptr;
  owner_ = nullptr;
}

bool TFileDrop::WMDropFiles(const std::vector<std::string>& paths, int32_t x, int32_t y) {
  if (!Accept) return false;
  SetEnabled(false);
  // The shell counts the paths of a drop in 16 bits.
  const auto count = static_cast<uint16_t>(paths.size());
  for (int32_t i = 0; i < count && MaxFiles >= 0 && i < MaxFiles; ++i) {
    const std::string& path = paths[static_cast<size_t>(i)];
    if (path.size() >= kMaxDropPathLength) continue;
    pending_.push_back(std::make_unique<TShellPathDropSource>(TShellPathDropSource{path, x, y}));
    if (ProcessMessages) Application().ProcessMessages();
  }
  Application().PostMessage(*this, WM_PROCESSDROPS, count, 0);
  return true;
}

void TFileDrop::HandleMessage(uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_PROCESSDROPS && owner_ != nullptr) ProcessDrops();
}

void TFileDrop::ProcessDrops() {
  // Taken out first: a handler may let messages be handled, and a new drop starts a new list.
  const std::vector<std::unique_ptr<TShellPathDropSource>> drops = std::move(pending_);
  pending_.clear();
  for (const std::unique_ptr<TShellPathDropSource>& drop : drops) {
    TFileDropSource source;
    if (!FindDroppedPath(drop->Path, source) || !PassesDropTypes(DropTypes, source.Attr)) continue;
    bool accept = Accept;
    if (OnDropQuery) OnDropQuery(*this, source, drop->X, drop->Y, dsDragMove, accept);
    if (accept && owner_ != nullptr) owner_->DragDrop(source, drop->X, drop->Y);
  }
  SetEnabled(true);
}

}  // namespace sekuvo

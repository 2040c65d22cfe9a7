#include "ui/qt/QtFileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "os/System.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {
namespace {

// Paths of this length or longer do not fit the drop's path buffer and are skipped.
constexpr size_t kMaxDropPathLength = 260;

// The local files and directories a drag carries, in the file manager's order.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
  }
  return paths;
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

// The file search for a dropped path; false when nothing is found there.
bool FindDroppedPath(const std::string& path, TFileDropSource& found) {
  const QFileInfo info(ToQString(path));
  if (!info.exists()) return false;
  found.Attr = 0;
  if (info.isDir()) found.Attr |= faDirectory;
  if (!info.isWritable()) found.Attr |= faReadOnly;
  if (info.isHidden()) found.Attr |= faHidden;
  found.Time = DosTimeOf(path);
  found.Size = info.isDir() ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(info.size()));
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

}  // namespace

// Watches the owner's drag-and-drop events for the component: the rendering of the window
// procedure that the component would put in front of the owner's own.
class TFileDrop::THook final : public QObject {
 public:
  THook(TFileDrop& drop, QWidget& owner) : QObject(&owner), drop_(drop) {}

  const TFileDrop& Drop() const { return drop_; }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedPaths(drag->mimeData()).empty()) {
          drag->ignore();
        } else {
          drag->acceptProposedAction();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop_.WMDropFiles(DroppedPaths(drop->mimeData()), drop->position().toPoint())) {
          drop->acceptProposedAction();
        } else {
          drop->ignore();
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TFileDrop& drop_;
};

TFileDrop::TFileDrop(QObject* owner) { SetOwnerControl(owner); }

TFileDrop::~TFileDrop() { Detach(); }

void TFileDrop::SetEnabled(bool value) {
  if (ownerControl_) ownerControl_->setAcceptDrops(value);
  enabled_ = value;
}

void TFileDrop::SetOwnerControl(QObject* control) {
  if (control == nullptr) {
    Detach();
    return;
  }
  auto* widget = qobject_cast<QWidget*>(control);
  if (widget == nullptr) throw EFileDrop(LoadResString(kSOwnerNotWinControl));
  for (const QObject* child : widget->children()) {
    const auto* hook = dynamic_cast<const THook*>(child);
    if (hook != nullptr && &hook->Drop() != this) {
      throw EFileDrop(LoadResString(kSOwnerHasFileDrop));
    }
  }
  if (widget != ownerControl_) {
    if (ownerControl_) ownerControl_->setAcceptDrops(false);
    UnhookOwner();
  }
  ownerControl_ = widget;
  if (!OnDropQuery && widget->isWindow()) {
    if (auto* target = dynamic_cast<TDropTargetControl*>(widget)) {
      OnDropQuery = target->DragOverEvent();
    }
  }
  HookOwner();
  SetEnabled(enabled_);
}

void TFileDrop::Detach() noexcept {
  SetEnabled(false);
  UnhookOwner();
  ownerControl_ = nullptr;
}

void TFileDrop::HookOwner() {
  if (!ownerControl_ || hook_) return;
  hook_ = new THook(*this, *ownerControl_);
  ownerControl_->installEventFilter(hook_);
}

void TFileDrop::UnhookOwner() {
  // Removing the hook leaves every event filter installed after it in place.
  delete hook_.data();
  hook_ = nullptr;
}

bool TFileDrop::WMDropFiles(const std::vector<std::string>& paths, QPoint point) {
  if (!Accept) return false;
  SetEnabled(false);
  const auto count = static_cast<uint16_t>(paths.size());
  for (int32_t i = 0; i < count && MaxFiles >= 0 && i < MaxFiles; ++i) {
    const std::string& path = paths[static_cast<size_t>(i)];
    if (path.size() >= kMaxDropPathLength) continue;
    pending_.push_back(std::make_unique<TShellPathDropSource>(TShellPathDropSource{
        path, static_cast<int32_t>(point.x()), static_cast<int32_t>(point.y())}));
    if (ProcessMessages) Application().ProcessMessages();
  }
  Application().PostMessage(*this, WM_PROCESSDROPS, count, 0);
  return true;
}

void TFileDrop::HandleMessage(uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_PROCESSDROPS && hook_) ProcessDrops();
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
    if (!accept) continue;
    if (auto* target = dynamic_cast<TDropTargetControl*>(ownerControl_.data())) {
      target->DragDrop(source, drop->X, drop->Y);
    }
  }
  SetEnabled(true);
}

}  // namespace sekuvo

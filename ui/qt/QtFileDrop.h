// A drop target for files and directories dragged from the desktop's file manager onto a
// window, normally a form.
//
// TFileDrop watches its owner widget's events (in place of a window procedure it would
// subclass) and takes the dropped paths into a queue; in a second step, started by the posted
// message WM_PROCESSDROPS after the file manager's drop has ended, it hands each path to the
// owner's drag-drop operation as a TFileDropSource. Enabled says whether the owner takes drops
// from the file manager at all (the widget's acceptDrops). Created and used on the
// user-interface thread; the owner must outlive it or the component notices that it is gone.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "rtl/Exception.h"

class QObject;

namespace sekuvo {

// The drop message, posted to the owner with the number of paths of the drop.
inline constexpr uint32_t WM_PROCESSDROPS = 0x820F;

// The bits of TFileDropSource::Attr.
inline constexpr uint16_t faReadOnly = 0x01;
inline constexpr uint16_t faHidden = 0x02;
inline constexpr uint16_t faDirectory = 0x10;

enum TFileDropTypes { fdtFiles, fdtDirectories, fdtBoth };

// The drag state handed to a drop query: the path moves over the target.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class EFileDrop : public Exception {
  using Exception::Exception;
};

// One path of a drop, with the drop point in the owner's coordinates.
struct TShellPathDropSource {
  std::string Path;
  int32_t X = 0;
  int32_t Y = 0;
};

// A dropped path as the drag source of the owner's drag-drop operation, with what the file
// search found: attributes, the last change as packed DOS date (high word) and time, the low
// 32 bits of the size.
struct TFileDropSource {
  uint16_t Attr = 0;
  uint32_t Time = 0;
  uint32_t Size = 0;
  std::string FileName;
};

class TFileDrop;

// Asked for each path before it is handed on; `accept` comes in as TFileDrop::Accept.
using TDropQueryEvent = std::function<void(TFileDrop& sender, const TFileDropSource& source,
                                           int32_t x, int32_t y, TDragState state, bool& accept)>;

// What a widget offers as a target of drops: the drag-drop operation and, for a form, its
// drag-over event.
class TDropTargetControl {
 public:
  virtual void DragDrop(const TFileDropSource& source, int32_t x, int32_t y) = 0;
  virtual TDropQueryEvent DragOverEvent() { return {}; }

 protected:
  TDropTargetControl() = default;
  ~TDropTargetControl() = default;
};

class TFileDrop final : public TMessageReceiver {
 public:
  // Attaches to `owner`: EFileDrop "Owner isn't created TWinControl" when it is no widget,
  // "Owner already contains TFileDrop" when another one is attached to it.
  explicit TFileDrop(QObject* owner);
  ~TFileDrop() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Attaches to `control`, or detaches with null.
  void SetOwnerControl(QObject* control);
  QWidget* OwnerControl() const { return ownerControl_; }
  // The paths taken from the last drop that are not handed on yet.
  const std::vector<std::unique_ptr<TShellPathDropSource>>& Pending() const { return pending_; }

  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // Drops are taken at all, and the first answer for each path.
  bool Accept = true;
  TFileDropTypes DropTypes = fdtFiles;
  // The most paths taken from one drop.
  int32_t MaxFiles = INT32_MAX;
  // Let the application handle its pending messages after each path taken.
  bool ProcessMessages = false;
  TDropQueryEvent OnDropQuery;

 private:
  class THook;
  friend class THook;
  void Detach() noexcept;
  void HookOwner();
  void UnhookOwner();
  // The file manager's drop of `paths` at `point`; false when it was refused.
  bool WMDropFiles(const std::vector<std::string>& paths, QPoint point);
  void ProcessDrops();

  bool enabled_ = true;
  QPointer<QWidget> ownerControl_;
  std::vector<std::unique_ptr<TShellPathDropSource>> pending_;
  QPointer<QObject> hook_;
};

}  // namespace sekuvo

// A drop target for files and directories dragged from the desktop's file manager onto a
// window, normally a form: the rules of what a drop may be, without any toolkit.
//
// The view of the owner form receives the file manager's drop and hands its paths and point to
// WMDropFiles; the component takes them into a queue and posts itself WM_PROCESSDROPS, and in
// that second step, after the file manager's drop has ended, looks each path up, filters it by
// DropTypes, asks OnDropQuery and hands it to the owner's DragDrop as a TFileDropSource.
// Enabled says whether the owner's window takes drops from the file manager at all (the owner
// passes it on to its view). Created and used on the user-interface thread; the owner must
// outlive it.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "rtl/Exception.h"

namespace sekuvo {

// The drop message, posted to the component with the number of paths of the drop.
inline constexpr uint32_t WM_PROCESSDROPS = 0x820F;

// The bits of TFileDropSource::Attr.
inline constexpr uint16_t faReadOnly = 0x01;
inline constexpr uint16_t faHidden = 0x02;
inline constexpr uint16_t faDirectory = 0x10;

// Paths of this length or longer do not fit the drop's path buffer and are skipped.
inline constexpr size_t kMaxDropPathLength = 260;

enum TFileDropTypes { fdtFiles, fdtDirectories, fdtBoth };

// The drag state handed to a drop query: the path moves over the target.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class EFileDrop : public Exception {
  using Exception::Exception;
};

// One path of a drop, with the drop point in the owner's client coordinates.
struct TShellPathDropSource {
  std::string Path;
  int32_t X = 0;
  int32_t Y = 0;
};

// A dropped path as the drag source of the owner's drag-drop operation, with what the file
// search found: attributes, the last change as packed local DOS date (high word) and time, the
// low 32 bits of the size.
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

// What a form offers as the owner of a drop target: the drag-drop operation, its drag-over
// event, and the switch of its window's acceptance of the file manager's drops.
class TDropTargetControl {
 public:
  virtual void DragDrop(const TFileDropSource& source, int32_t x, int32_t y) = 0;
  virtual TDropQueryEvent DragOverEvent() { return {}; }
  virtual void AcceptDrops(bool accept) = 0;

 protected:
  TDropTargetControl() = default;
  virtual ~TDropTargetControl() = default;
  TDropTargetControl(const TDropTargetControl&) = default;
  TDropTargetControl& operator=(const TDropTargetControl&) = default;

 private:
  friend class TFileDrop;
  // The one drop target attached to this owner.
  TFileDrop* attached_ = nullptr;
};

// What the file search finds for a dropped path (the drop's attributes, time and size); false
// when nothing is there.
bool FindDroppedPath(const std::string& path, TFileDropSource& found);
// Whether a path with `attr` passes the filter `types`.
bool PassesDropTypes(TFileDropTypes types, uint16_t attr);

class TFileDrop final : public TMessageReceiver {
 public:
  // Attaches to `owner`: EFileDrop "Owner isn't created TWinControl" when there is none,
  // "Owner already contains TFileDrop" when another one is attached to it.
  explicit TFileDrop(TDropTargetControl* owner);
  ~TFileDrop() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Attaches to `owner`, or detaches with null.
  void SetOwnerControl(TDropTargetControl* owner);
  TDropTargetControl* OwnerControl() const { return owner_; }
  // The paths taken from the last drop that are not handed on yet.
  const std::vector<std::unique_ptr<TShellPathDropSource>>& Pending() const { return pending_; }

  // The file manager dropped `paths` at (x, y) of the owner's window: false when the drop was
  // refused (Accept false), else the paths are queued and WM_PROCESSDROPS posted.
  bool WMDropFiles(const std::vector<std::string>& paths, int32_t x, int32_t y);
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
  // Leaves the owner, whose window then takes no more drops.
  void Detach() noexcept;
  void ProcessDrops();

  bool enabled_ = true;
  TDropTargetControl* owner_ = nullptr;
  std::vector<std::unique_ptr<TShellPathDropSource>> pending_;
};

}  // namespace sekuvo

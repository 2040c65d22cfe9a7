#include "ui/win32/Win32FormView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/EventGuard.h"
#include "ui/FileDrop.h"
#include "ui/win32/DialogTemplate.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Pictures.h"
// <windows.h> last: its macros (MB_OK, IDOK, PostMessage, ...) would rename the program's own
// names in the headers above.
// clang-format off
#include "os/windows/WindowsSupport.h"
#include "ui/win32/Win32Ui.h"
#include <initguid.h>
#include <oleacc.h>
// clang-format on

namespace sekuvo {
namespace {

// Posted to the window once it is shown: the logic's Shown runs after the window is on screen.
constexpr UINT kShownMessage = WM_APP + 2;

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  os::windows::ToWide(text, wide);
  return wide;
}

// NOLINTBEGIN(performance-no-int-to-ptr): the view keeps its window handles as integers in its
// header, which does not include <windows.h>.
HWND AsWindow(uintptr_t handle) { return reinterpret_cast<HWND>(handle); }
// NOLINTEND(performance-no-int-to-ptr)

// A multi-line box breaks lines at every line feed and every carriage return; an edit control
// at a carriage return and line feed.
std::string WithWindowsLineBreaks(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

// An edit's subclass: a click into it is an event of the logic (the file fields take a new seed).
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
  if (message == WM_LBUTTONDOWN) {
    // The subclass was installed with its view as its data.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    reinterpret_cast<TWin32FormView*>(data)->EditClicked(static_cast<TControlId>(id));
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  // The view was handed over with WM_INITDIALOG and kept in the window's user data.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* view = reinterpret_cast<TWin32FormView*>(GetWindowLongPtrW(window, DWLP_USER));
  if (view == nullptr) return FALSE;
  if (message == WM_INITDIALOG) wParam = reinterpret_cast<WPARAM>(window);
  intptr_t result = 0;
  bool handled = false;
  // No exception crosses the system's code: one that leaves a handler is shown in the default
  // error box, as every window of the program does.
  RunGuarded([&] { handled = view->HandleWindowMessage(message, wParam, lParam, result); });
  if (!handled) return FALSE;
  if (message == WM_INITDIALOG) return result;
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

TWin32FormView::TWin32FormView(TForm& form, TWin32Application& application)
    : form_(form), application_(application), showsTitle_(form.Spec().mainWindow) {
  shownItems_.resize(form_.Spec().controls.size());
}

TWin32FormView::~TWin32FormView() {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  for (uintptr_t icon : icons_) DestroyIcon(reinterpret_cast<HICON>(icon));
  if (auto* taskbar = static_cast<ITaskbarList3*>(taskbar_)) taskbar->Release();
  if (auto* accessibility = static_cast<IAccPropServices*>(accessibility_)) {
    accessibility->Release();
  }
}

TModalResult TWin32FormView::RunModal(uintptr_t owner) {
  const std::vector<uint16_t> dialog =
      BuildDialogTemplate(form_.Spec(), Wide(form_.Caption()), owner == 0);
  const TWin32Application::TModalLoop modal(application_);
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), AsWindow(owner),
      DialogProcedure, reinterpret_cast<LPARAM>(this));
  return result == mrOk ? mrOk : mrCancel;
}

uintptr_t TWin32FormView::Item(TControlId id) const {
  return reinterpret_cast<uintptr_t>(GetDlgItem(AsWindow(window_), ItemIdOf(id)));
}

// ---- Window messages ----------------------------------------------------------------------

bool TWin32FormView::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                         intptr_t& result) {
  switch (message) {
    case WM_INITDIALOG:
      Created(wParam);
      // The focus was set by the logic where it says.
      result = form_.Focused() == kNoControl ? TRUE : FALSE;
      return true;
    case kShownMessage:
      form_.Shown();
      return true;
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return true;
    case WM_CLOSE:
      if (form_.CloseRequested()) EndDialog(AsWindow(window_), form_.CloseResult());
      return true;
    case WM_HELP: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      Help(info->iContextType == HELPINFO_WINDOW ? reinterpret_cast<uintptr_t>(info->hItemHandle)
                                                 : 0);
      result = TRUE;
      return true;
    }
    case WM_DROPFILES:
      DroppedFiles(wParam);
      return true;
    case WM_SETCURSOR:
      if (!busy_) return false;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      result = TRUE;
      return true;
    case WM_DPICHANGED: {
      // The system scales the dialog's controls and font; the window takes the place it offers.
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      const auto* place = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(AsWindow(window_), nullptr, place->left, place->top, place->right - place->left,
                   place->bottom - place->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    case WM_DESTROY:
      Destroyed();
      return false;
    default:
      return false;
  }
}

void TWin32FormView::Created(uintptr_t window) {
  window_ = window;
  HWND dialog = AsWindow(window);
  RECT units{0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  baseX_ = std::max<int>(units.right, 1);
  baseY_ = std::max<int>(units.bottom, 1);
  IAccPropServices* accessibility = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, reinterpret_cast<void**>(&accessibility)))) {
    accessibility_ = accessibility;
  }
  for (const TControlSpec& control : form_.Spec().controls) {
    HWND item = AsWindow(Item(control.id));
    if (control.kind == TControlKind::ckEdit || control.kind == TControlKind::ckMemo) {
      if (control.maxLength > 0) SendMessageW(item, EM_LIMITTEXT, control.maxLength, 0);
      SetWindowSubclass(item, EditProcedure, static_cast<UINT_PTR>(control.id),
                        reinterpret_cast<DWORD_PTR>(this));
    } else if (control.kind == TControlKind::ckProgressBar) {
      SendMessageW(item, PBM_SETRANGE32, 0, 100);
    }
  }
  if (showsTitle_) {
    ITaskbarList3* taskbar = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar)))) {
      if (SUCCEEDED(taskbar->HrInit())) {
        taskbar_ = taskbar;
      } else {
        taskbar->Release();
      }
    }
  }
  // A window above one that stays on top stays on top as well, or it would show behind it.
  if (HWND owner = GetWindow(dialog, GW_OWNER);
      owner != nullptr && (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ShowPictures();
  form_.Attach(this);
  if (showsTitle_) application_.SetTitleWindow(window);
  if (form_.Focused() != kNoControl) SetFocus(form_.Focused());
  if (pendingClose_ != mrNone) {
    EndDialog(dialog, pendingClose_);
    return;
  }
  PostMessageW(dialog, kShownMessage, 0, 0);
}

void TWin32FormView::Destroyed() {
  if (showsTitle_) application_.SetTitleWindow(0);
  DragAcceptFiles(AsWindow(window_), FALSE);
  form_.Attach(nullptr);
  window_ = 0;
}

void TWin32FormView::Command(int itemId, int code) {
  // Escape, and Enter where no button is the default.
  if (itemId == IDCANCEL) {
    form_.EscapePressed();
    return;
  }
  if (itemId == IDOK) {
    if (form_.DefaultButton() != kNoControl && form_.State(form_.DefaultButton()).enabled) {
      form_.Clicked(form_.DefaultButton());
    }
    return;
  }
  const TControlId id = ControlOfItem(itemId);
  if (applying_ || id < 0 || static_cast<size_t>(id) >= form_.Spec().controls.size()) return;
  HWND item = AsWindow(Item(id));
  switch (form_.SpecOf(id).kind) {
    case TControlKind::ckButton:
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
      if (code == BN_SETFOCUS) form_.FocusChanged(id);
      if (code != BN_CLICKED) return;
      if (form_.SpecOf(id).kind == TControlKind::ckRadioButton) {
        // The radio shows the user's choice; the logic clears the others.
        applying_ = true;
        SendMessageW(item, BM_SETCHECK, BST_CHECKED, 0);
        applying_ = false;
        form_.CheckedChanged(id, true);
      } else if (form_.SpecOf(id).kind == TControlKind::ckCheckBox) {
        form_.CheckedChanged(id, SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED);
      } else {
        form_.Clicked(id);
      }
      return;
    case TControlKind::ckEdit:
    case TControlKind::ckMemo:
      if (code == EN_SETFOCUS) form_.FocusChanged(id);
      if (code == EN_CHANGE) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
        form_.TextChanged(id, os::windows::ToUtf8(text));
      }
      return;
    case TControlKind::ckComboBox:
      if (code == CBN_SETFOCUS) form_.FocusChanged(id);
      if (code == CBN_SELCHANGE) {
        form_.SelectionChanged(id, static_cast<int>(SendMessageW(item, CB_GETCURSEL, 0, 0)));
      }
      return;
    default:
      return;
  }
}

void TWin32FormView::Help(uintptr_t item) {
  // Shift+F1 and a request without a control ask for the form's help.
  TControlId id = kNoControl;
  if (item != 0 && GetKeyState(VK_SHIFT) >= 0) {
    const TControlId found = ControlOfItem(GetDlgCtrlID(AsWindow(item)));
    if (found >= 0 && static_cast<size_t>(found) < form_.Spec().controls.size()) id = found;
  }
  form_.HelpRequested(id);
}

void TWin32FormView::DroppedFiles(uintptr_t dropHandle) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* drop = reinterpret_cast<HDROP>(dropHandle);
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    std::wstring path(DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, index, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(os::windows::ToUtf8(path));
  }
  POINT point{};
  DragQueryPoint(drop, &point);
  DragFinish(drop);
  // The point in design units, as the form's table places its controls.
  if (TFileDrop* target = form_.FileDropTarget()) {
    target->WMDropFiles(paths, MulDiv(point.x, 6, baseX_), MulDiv(point.y, 13, baseY_));
  }
}

int TWin32FormView::PixelsX(int designPixels) const {
  return MulDiv(DesignToDialogX(designPixels), baseX_, 4);
}

int TWin32FormView::PixelsY(int designPixels) const {
  return MulDiv(DesignToDialogY(designPixels), baseY_, 8);
}

void TWin32FormView::ShowPictures() {
  HWND window = AsWindow(window_);
  const auto keep = [this](uintptr_t icon) {
    if (icon != 0) icons_.push_back(icon);
    return icon;
  };
  // The program's icon as the window's own, in the title bar, on the taskbar and in Alt+Tab,
  // each from the frame of the size the system shows it at.
  SendMessageW(window, WM_SETICON, ICON_SMALL,
               static_cast<LPARAM>(keep(
                   LoadProgramIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)))));
  SendMessageW(window, WM_SETICON, ICON_BIG,
               static_cast<LPARAM>(keep(
                   LoadProgramIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)))));
  for (const TControlSpec& control : form_.Spec().controls) {
    if (control.kind != TControlKind::ckPicture) continue;
    const uintptr_t icon = keep(MakePictureIcon(control.picture, PixelsX(control.place.width),
                                                PixelsY(control.place.height)));
    SendMessageW(AsWindow(Item(control.id)), STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(icon));
  }
}

void TWin32FormView::FitLabel(TControlId id) {
  HWND item = AsWindow(Item(id));
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  HDC context = GetDC(item);
  // The control answers with its font's handle.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* font = reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0));
  HGDIOBJ previous = SelectObject(context, font);
  RECT needed{0, 0, 0, 0};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | DT_SINGLELINE);
  SelectObject(context, previous);
  ReleaseDC(item, context);

  const TControlSpec& control = form_.SpecOf(id);
  const TDesignRect place = PlaceOnForm(form_.Spec(), control);
  int parentRight = form_.Spec().clientWidth;
  if (control.parent != kNoControl) {
    const TDesignRect parent = PlaceOnForm(form_.Spec(), form_.SpecOf(control.parent));
    parentRight = parent.left + parent.width;
  }
  const int room = PixelsX(parentRight) - PixelsX(place.left);
  const int width = std::clamp(static_cast<int>(needed.right), PixelsX(place.width), room);
  SetWindowPos(item, nullptr, 0, 0, width, PixelsY(place.height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- What the logic shows -----------------------------------------------------------------

bool TWin32FormView::EnabledOnScreen(TControlId id, const TControlState& state) const {
  if (!state.enabled) return false;
  for (TControlId parent = form_.SpecOf(id).parent; parent != kNoControl;
       parent = form_.SpecOf(parent).parent) {
    if (!form_.State(parent).enabled) return false;
  }
  return true;
}

void TWin32FormView::ShowText(TControlId id, const std::string& text) {
  HWND item = AsWindow(Item(id));
  const std::wstring wide =
      Wide(form_.SpecOf(id).kind == TControlKind::ckMemo ? WithWindowsLineBreaks(text) : text);
  std::wstring shown(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  shown.resize(
      static_cast<size_t>(GetWindowTextW(item, shown.data(), static_cast<int>(shown.size()))));
  // An unchanged text is not set again: no flicker, and the caret stays where it is.
  if (shown != wide) SetWindowTextW(item, wide.c_str());
}

void TWin32FormView::ShowItems(TControlId id, const TControlState& state) {
  HWND item = AsWindow(Item(id));
  std::vector<std::string>& shown = shownItems_[static_cast<size_t>(id)];
  if (shown != state.items) {
    SendMessageW(item, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : state.items) {
      SendMessageW(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
    }
    shown = state.items;
  }
  SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(state.value), 0);
}

void TWin32FormView::ShowAccessibility(TControlId id, const TControlState& state) {
  auto* accessibility = static_cast<IAccPropServices*>(accessibility_);
  if (accessibility == nullptr) return;
  HWND item = AsWindow(Item(id));
  const auto set = [&](const MSAAPROPID& property, const std::string& text) {
    if (text.empty()) {
      accessibility->ClearHwndProps(item, OBJID_CLIENT, CHILDID_SELF, &property, 1);
    } else {
      accessibility->SetHwndPropStr(item, OBJID_CLIENT, CHILDID_SELF, property, Wide(text).c_str());
    }
  };
  set(PROPID_ACC_NAME, state.accessibleName);
  set(PROPID_ACC_DESCRIPTION, state.accessibleDescription);
}

void TWin32FormView::ApplyControl(TControlId id, const TControlState& state) {
  if (window_ == 0) return;
  HWND item = AsWindow(Item(id));
  const TControlKind kind = form_.SpecOf(id).kind;
  applying_ = true;
  switch (kind) {
    case TControlKind::ckEdit:
    case TControlKind::ckMemo:
      ShowText(id, state.text);
      SendMessageW(item, EM_SETREADONLY, state.readOnly ? TRUE : FALSE, 0);
      break;
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
      ShowText(id, state.text);
      SendMessageW(item, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case TControlKind::ckComboBox:
      ShowItems(id, state);
      break;
    case TControlKind::ckProgressBar:
      SendMessageW(item, PBM_SETPOS, static_cast<WPARAM>(std::clamp(state.value, 0, 100)), 0);
      if (auto* taskbar = static_cast<ITaskbarList3*>(taskbar_)) {
        HWND window = AsWindow(window_);
        if (state.visible && state.value >= 0) {
          taskbar->SetProgressState(window, TBPF_NORMAL);
          taskbar->SetProgressValue(window, static_cast<ULONGLONG>(state.value), 100);
        } else {
          taskbar->SetProgressState(window, TBPF_NOPROGRESS);
        }
      }
      break;
    case TControlKind::ckPicture:
    case TControlKind::ckPanel:
    case TControlKind::ckSeparator:
      break;
    case TControlKind::ckLabel:
      ShowText(id, state.text);
      FitLabel(id);
      break;
    default:
      ShowText(id, state.text);
      break;
  }
  applying_ = false;
  EnableWindow(item, EnabledOnScreen(id, state) ? TRUE : FALSE);
  // The window's own flag: the dialog itself is not shown yet while it is made.
  if (((GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0) != state.visible) {
    ShowWindow(item, state.visible ? SW_SHOWNA : SW_HIDE);
  }
  // The controls inside a group or panel are greyed with it.
  if (kind == TControlKind::ckGroupBox || kind == TControlKind::ckPanel) {
    for (const TControlSpec& control : form_.Spec().controls) {
      if (control.parent == id) {
        EnableWindow(AsWindow(Item(control.id)),
                     EnabledOnScreen(control.id, form_.State(control.id)) ? TRUE : FALSE);
      }
    }
  }
  if (!state.decorative) ShowAccessibility(id, state);
}

void TWin32FormView::SetCaption(const std::string& caption) {
  if (window_ != 0) SetWindowTextW(AsWindow(window_), Wide(caption).c_str());
}

void TWin32FormView::SetFocus(TControlId id) {
  if (window_ == 0 || id == kNoControl) return;
  // Through the dialog manager, which moves the default button's frame with the focus.
  SendMessageW(AsWindow(window_), WM_NEXTDLGCTL, static_cast<WPARAM>(Item(id)), TRUE);
}

void TWin32FormView::SetDefaultButton(TControlId id) {
  if (window_ == 0) return;
  if (defaultButton_ != kNoControl) {
    SendMessageW(AsWindow(Item(defaultButton_)), BM_SETSTYLE, BS_PUSHBUTTON | BS_NOTIFY, TRUE);
  }
  defaultButton_ = id;
  // Without a default button Enter sends IDOK, which presses nothing.
  SendMessageW(AsWindow(window_), DM_SETDEFID, id == kNoControl ? IDOK : ItemIdOf(id), 0);
  if (id != kNoControl) {
    SendMessageW(AsWindow(Item(id)), BM_SETSTYLE, BS_DEFPUSHBUTTON | BS_NOTIFY, TRUE);
  }
}

void TWin32FormView::SetBusy(bool busy) {
  busy_ = busy;
  if (window_ == 0) return;
  // The cursor changes at once, not only when the mouse moves next.
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  // Assistive technology hears that the window is busy.
  if (auto* accessibility = static_cast<IAccPropServices*>(accessibility_)) {
    HWND window = AsWindow(window_);
    if (busy) {
      VARIANT state{};
      state.vt = VT_I4;
      state.lVal = STATE_SYSTEM_BUSY;
      accessibility->SetHwndProp(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_STATE, state);
    } else {
      accessibility->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, &PROPID_ACC_STATE, 1);
    }
  }
}

void TWin32FormView::BringToFront() {
  if (window_ != 0) SetForegroundWindow(AsWindow(window_));
}

void TWin32FormView::AcceptFileDrops(bool accept) {
  if (window_ != 0) DragAcceptFiles(AsWindow(window_), accept ? TRUE : FALSE);
}

void TWin32FormView::CloseWindow(TModalResult result) {
  if (window_ == 0) {
    pendingClose_ = result;
    return;
  }
  EndDialog(AsWindow(window_), result);
}

TModalResult TWin32FormView::ShowChild(TForm& child) {
  TWin32FormView view(child, application_);
  return view.RunModal(window_);
}

}  // namespace sekuvo

// The Win32 view of one form's logic (ui/Forms.h): a modal dialog made from the form's control
// table (DialogTemplate.h), which shows the states the logic gives and passes the user's events
// back. It holds no rule of its own: what is enabled, checked, the default button and where the
// focus goes all come from the logic.
//
// What the view adds is how Windows draws those states: the controls in a group box or panel
// are greyed with it (they are not its children in a dialog), a progress bar is mirrored on the
// taskbar button of a window without owner, the busy cursor stays while the logic says busy, the
// file manager's drops are read with DragQueryFileW and handed on with their point in the
// form's design units, and F1, Shift+F1 and the title bar's help button become help requests.
//
// The view borrows the form and the application, which outlive it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace sekuvo {

class TWin32Application;

class TWin32FormView final : public TFormView {
 public:
  // The program's main window (the form's table says which) shows the application's title,
  // which is the program's text on the taskbar.
  TWin32FormView(TForm& form, TWin32Application& application);
  ~TWin32FormView();
  TWin32FormView(const TWin32FormView&) = delete;
  TWin32FormView& operator=(const TWin32FormView&) = delete;

  // Shows the form modally above `owner` (an HWND; 0 for none, which gives the window a
  // taskbar button) until the logic closes it; its modal result.
  TModalResult RunModal(uintptr_t owner);

  void ApplyControl(TControlId id, const TControlState& state) override;
  void SetCaption(const std::string& caption) override;
  void SetFocus(TControlId id) override;
  void SetDefaultButton(TControlId id) override;
  void SetBusy(bool busy) override;
  void BringToFront() override;
  void AcceptFileDrops(bool accept) override;
  void CloseWindow(TModalResult result) override;
  TModalResult ShowChild(TForm& child) override;

  // The dialog procedure's work for one message; true when it was handled.
  bool HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
  // A mouse click into an edit (from its subclass).
  void EditClicked(TControlId id) { form_.Clicked(id); }

 private:
  void Created(uintptr_t window);
  void Destroyed();
  void Command(int itemId, int code);
  void Help(uintptr_t item);
  void DroppedFiles(uintptr_t drop);
  // Enabled as Windows shows it: the control's own state and that of every group around it.
  bool EnabledOnScreen(TControlId id, const TControlState& state) const;
  void ShowText(TControlId id, const std::string& text);
  // A label's caption that needs more room than the design gave it gets it, within its parent.
  void FitLabel(TControlId id);
  void ShowPictures();
  // Design pixels on the form in pixels of this window.
  int PixelsX(int designPixels) const;
  int PixelsY(int designPixels) const;
  void ShowItems(TControlId id, const TControlState& state);
  void ShowAccessibility(TControlId id, const TControlState& state);
  uintptr_t Item(TControlId id) const;

  TForm& form_;
  TWin32Application& application_;
  bool showsTitle_;
  uintptr_t window_ = 0;
  // The entries each combo box shows, so that an unchanged list is not filled again.
  std::vector<std::vector<std::string>> shownItems_;
  TControlId defaultButton_ = kNoControl;
  bool busy_ = false;
  // Set while the view changes controls itself, whose notifications are then not the user's.
  bool applying_ = false;
  // A close the logic asked for before the window existed.
  TModalResult pendingClose_ = mrNone;
  // Dialog base units: pixels of 4 horizontal and 8 vertical dialog units.
  int baseX_ = 6;
  int baseY_ = 13;
  // The icons the window shows, destroyed with the view.
  std::vector<uintptr_t> icons_;
  void* accessibility_ = nullptr;  // IAccPropServices, when the system offers it
  void* taskbar_ = nullptr;        // ITaskbarList3, for a window with a taskbar button
};

}  // namespace sekuvo

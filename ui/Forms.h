// What every form of the program is made of, without any toolkit: the control table a view
// builds the window from, the state the logic gives each control, the view interface through
// which the logic draws, and TForm, the base of each form's logic.
//
// A form's logic (TMainForm, TSelectProductDialog, TDisclaimerDlg) owns every rule: which
// controls are visible, enabled, read-only or checked, their texts, accessible names and
// descriptions, the default button, where the focus goes and what each event does. A view
// (ui/qt/, ui/win32/) creates one control per row of the form's table, in table order (which is
// the reading and tab order), places it at its design position, applies the states it is given
// and passes the user's events back to the logic's event functions. It keeps no rule of its own.
//
// The logic owns its control states; the view is borrowed (Attach) and must outlive the
// attachment. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sekuvo {

// A control of a form, by its row in the form's table (each form has an enum of these).
using TControlId = int;
inline constexpr TControlId kNoControl = -1;

enum class TControlKind : uint8_t {
  ckLabel,       // a caption; with a buddy, its access key moves the focus there
  ckStaticText,  // a wrapped paragraph of explanation
  ckEdit,        // a one-line text field
  ckMemo,        // a multi-line, scrolled, wrapped text field (read-only where the form says)
  ckButton,      // a push button
  ckCheckBox,
  ckRadioButton,  // radios of one parent form one group
  ckComboBox,     // a drop-down list without free text
  ckGroupBox,     // a framed group with a title; its children are placed inside it
  ckPanel,        // a framed panel without title; its children are placed inside it
  ckPicture,      // one of the program's pictures (TPicture)
  ckProgressBar,  // 0 to 100
  ckSeparator,    // a thin horizontal line that takes no input
};

enum class TPicture : uint8_t { pcNone, pcLogo, pcSecure };

// Place and size in the form's design units: pixels of the font the form was designed with
// ("MS Shell Dlg", whose letters average 6 pixels in width at a line height of 13). A view grows
// them by its font's measure against that one (never smaller), or converts them to dialog units.
// A child's place is relative to its parent's client area.
struct TDesignRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Where a control's caption comes from: a numbered text of the string table, a window text
// named by form, control and property (resources/strings/ui.txt), or none (set at run time).
struct TCaptionSource {
  uint32_t stringId = 0;
  const char* windowText = nullptr;
};

// One row of a form's control table.
struct TControlSpec {
  TControlId id = kNoControl;
  const char* name = "";  // the control's name in the design ("edtFileIn"); views name widgets so
  TControlKind kind = TControlKind::ckLabel;
  TDesignRect place;
  TControlId parent = kNoControl;  // a group box or panel of the same table; none: the form
  TControlId buddy = kNoControl;   // a label's focus control
  TCaptionSource caption;          // the caption set at creation (the state carries it after)
  int helpKey = 0;                 // 0: none; help then falls back to the parent's, the form's
  int maxLength = 0;               // edits: the most characters; 0 for no limit
  TPicture picture = TPicture::pcNone;
  bool focusable = false;  // takes the focus by Tab (when visible and enabled)

 private:
  // A copy of the row with one field changed; defined before its users, for constant evaluation.
  template <typename Field, typename Value>
  constexpr TControlSpec With(Field TControlSpec::*field, Value value) const {
    TControlSpec changed = *this;
    changed.*field = value;
    return changed;
  }

 public:
  // The table's rows are written as Row(...) followed by what else the control has.
  constexpr TControlSpec In(TControlId group) const { return With(&TControlSpec::parent, group); }
  constexpr TControlSpec Buddy(TControlId control) const {
    return With(&TControlSpec::buddy, control);
  }
  constexpr TControlSpec Caption(TCaptionSource source) const {
    return With(&TControlSpec::caption, source);
  }
  constexpr TControlSpec Help(int key) const { return With(&TControlSpec::helpKey, key); }
  constexpr TControlSpec MaxLength(int length) const {
    return With(&TControlSpec::maxLength, length);
  }
  constexpr TControlSpec Shows(TPicture shown) const { return With(&TControlSpec::picture, shown); }
  constexpr TControlSpec TabStop() const { return With(&TControlSpec::focusable, true); }
};

constexpr TControlSpec Row(TControlId id, const char* name, TControlKind kind, TDesignRect place) {
  TControlSpec row;
  row.id = id;
  row.name = name;
  row.kind = kind;
  row.place = place;
  return row;
}

enum class TBorderIcon : uint8_t { biSystemMenu = 1, biHelp = 2, biMinimize = 4 };

// The form itself: its name, client area in design units, font height in pixels, title-bar
// buttons, whether it stays on top of other windows, whether it is the program's main window
// (a single fixed border and a button of its own on the taskbar) rather than a dialog, and its
// table in reading order.
struct TFormSpec {
  const char* name = "";
  int clientWidth = 0;
  int clientHeight = 0;
  int fontHeight = 11;
  uint8_t borderIcons = 0;  // TBorderIcon bits
  bool stayOnTop = false;
  bool mainWindow = false;
  std::span<const TControlSpec> controls;
};

// What a control shows and allows. `text` is the caption of labels, buttons, check boxes,
// radios and group boxes, and the contents of edits and memos. `value` is a progress bar's
// percentage and a combo box's selected position (-1: none); `items` a combo box's entries.
// An accessible name or description that is empty means none; `decorative` marks a picture or
// separator that assistive technology should skip.
struct TControlState {
  bool visible = true;
  bool enabled = true;
  bool readOnly = false;
  bool checked = false;
  bool decorative = false;
  int value = -1;
  std::string text;
  std::vector<std::string> items;
  std::string accessibleName;
  std::string accessibleDescription;

  bool operator==(const TControlState&) const = default;
};

// The modal results a form closes with.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TFileDrop;
class TForm;

// What a view does for its form's logic. The logic calls these; a view never decides them.
class TFormView {
 public:
  // Shows `state` on the control `id` (the logic calls it only when the state changed).
  virtual void ApplyControl(TControlId id, const TControlState& state) = 0;
  // The window's title.
  virtual void SetCaption(const std::string& caption) = 0;
  // Moves the keyboard focus to `id`.
  virtual void SetFocus(TControlId id) = 0;
  // The button Enter presses; kNoControl for none.
  virtual void SetDefaultButton(TControlId id) = 0;
  // A task step runs: the busy cursor, and the window marked busy for assistive technology.
  virtual void SetBusy(bool busy) = 0;
  // Brings the window to the front and activates it.
  virtual void BringToFront() = 0;
  // The window takes files dropped from the file manager (the form's TFileDrop decides).
  virtual void AcceptFileDrops(bool accept) = 0;
  // Ends the window's modal run with `result`; the logic has agreed to close already.
  virtual void CloseWindow(TModalResult result) = 0;
  // Shows the form `child` modally above this window (a view for it is made and released by
  // the view) and returns its modal result.
  virtual TModalResult ShowChild(TForm& child) = 0;

 protected:
  TFormView() = default;
  ~TFormView() = default;
  TFormView(const TFormView&) = default;
  TFormView& operator=(const TFormView&) = default;
};

// The base of a form's logic: its table, the state of each control, the view it draws through
// and the events every form takes. A form's own rules live in its subclass.
class TForm {
 public:
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const TFormSpec& Spec() const { return spec_; }
  const TControlSpec& SpecOf(TControlId id) const;
  const TControlState& State(TControlId id) const;
  const std::string& Caption() const { return caption_; }
  TControlId DefaultButton() const { return defaultButton_; }
  TControlId CancelButton() const { return cancelButton_; }
  TControlId Focused() const { return focused_; }
  bool Busy() const { return busy_; }

  // Connects the view (which must outlive the connection) and gives it the whole present state:
  // caption, every control, default button, busy mark. Null detaches.
  void Attach(TFormView* view);

  // --- Events: the view calls these. ---
  // The window is shown (each time; the form acts on the first).
  virtual void Shown() {}
  // A button, check box or radio pressed, or a mouse click into an edit.
  virtual void Clicked(TControlId /*id*/) {}
  // The user changed the text of an edit; the state takes it without drawing it again.
  void TextChanged(TControlId id, const std::string& text);
  // The user changed a check box or radio.
  void CheckedChanged(TControlId id, bool checked);
  // The user chose an entry of a combo box (-1: none).
  void SelectionChanged(TControlId id, int index);
  // The focus moved to `id` (the view tells each change, so that the rules know where it is).
  void FocusChanged(TControlId id) { focused_ = id; }
  // F1 for `id`, or the title bar's help button and a click on it; kNoControl (or Shift+F1):
  // the form. Shows the help text when there is one.
  void HelpRequested(TControlId id);
  // Escape: presses the cancel button when it is enabled; a form without one closes as its
  // close button closes it.
  virtual void EscapePressed();
  // The title bar's close button (or the system menu's close): true when the window may close,
  // with the result CloseResult(); false keeps it open.
  virtual bool CloseRequested() { return true; }
  virtual TModalResult CloseResult() const { return mrCancel; }

  // The drop target whose WMDropFiles takes the file manager's drops on this window; none for
  // a form that takes no drops.
  virtual TFileDrop* FileDropTarget() { return nullptr; }

  // --- Help and accessibility, the same for every view. ---
  // The help key that stands for `id`: its own, its parent's, else the form's (kNoControl: the
  // form's), as the form's present state reads it (EffectiveHelpKey).
  int HelpKeyOf(TControlId id) const;
  // The help text of `helpKey` with its captions filled in; empty when there is none.
  virtual std::string HelpText(int helpKey) const = 0;
  // The title of the box that shows a help text.
  virtual std::string HelpCaption() const { return caption_; }

 protected:
  TForm(const TFormSpec& spec, int formHelpKey);

  // Sets the captions of the table, the accessible names and descriptions; the subclass calls
  // it at the end of its constructor.
  void FormCreate();
  // Changes a control's state and draws it when it changed; names and descriptions follow a
  // changed caption, and the focus never stays on a control that became disabled or hidden.
  template <typename Change>
  void Update(TControlId id, Change&& change) {
    TControlState state = State(id);
    change(state);
    Store(id, std::move(state));
  }
  void SetText(TControlId id, std::string text);
  void SetEnabled(TControlId id, bool enabled);
  void SetVisible(TControlId id, bool visible);
  void SetReadOnly(TControlId id, bool readOnly);
  void SetChecked(TControlId id, bool checked);
  void SetValue(TControlId id, int value);
  // A combo box's entries; none is selected.
  void SetItems(TControlId id, std::vector<std::string> items);
  void SetCaption(std::string caption);
  void SetDefaultButton(TControlId id);
  void SetCancelButton(TControlId id) { cancelButton_ = id; }
  // Holds the focus rule back while several controls change at once (a stage begins), so that
  // the focus does not wander through controls on the way; when the last hold ends, the focus
  // leaves a control that cannot keep it.
  class TFocusHold {
   public:
    explicit TFocusHold(TForm& form) : form_(form) { ++form_.focusHolds_; }
    ~TFocusHold() {
      if (--form_.focusHolds_ == 0) form_.EnsureFocus();
    }
    TFocusHold(const TFocusHold&) = delete;
    TFocusHold& operator=(const TFocusHold&) = delete;

   private:
    TForm& form_;
  };
  // Moves the focus to `id` when it can take it; otherwise as EnsureFocus.
  void MoveFocus(TControlId id);
  void SetBusy(bool busy);
  // Whether the window takes files dropped from the file manager.
  void SetAcceptDrops(bool accept);
  void Close(TModalResult result);
  TFormView* View() const { return view_; }
  // Shows a help text as the form shows it (the main window through its task).
  virtual void ShowHelpText(const std::string& text);
  // Called after the user changed a control (TextChanged, CheckedChanged, SelectionChanged).
  virtual void Changed(TControlId /*id*/) {}
  // Called when a control's caption changed: the subclass refreshes descriptions that quote it.
  virtual void CaptionsChanged() { RefreshAccessibility(); }
  // A help key as the present state reads it (a button whose caption or mode changed has another
  // text); the key itself by default.
  virtual int EffectiveHelpKey(int helpKey) const { return helpKey; }
  // The name a control is announced by: the stripped caption of the label whose buddy it is,
  // else its own stripped caption (none for fields without a label).
  virtual std::string AccessibleName(TControlId id) const;
  // The description: the help text of the control's own help key, none without one.
  virtual std::string AccessibleDescription(TControlId id) const;
  // Names and descriptions of every control that is not decorative, from the present captions
  // and help texts.
  void RefreshAccessibility();
  // A control that can take the focus now: focusable, visible, enabled, and so its parents.
  bool CanFocus(TControlId id) const;
  // When the focus is on a control that cannot take it, moves it to the default button, else
  // to the first control in reading order that can take it and is not the cancel button.
  void EnsureFocus();

 private:
  void Store(TControlId id, TControlState state);
  // Where the focus goes when it cannot stay: the default button, else the first control in
  // reading order that can take it other than the cancel button, else the cancel button.
  TControlId FocusFallback() const;

  const TFormSpec& spec_;
  int formHelpKey_;
  std::vector<TControlState> states_;
  std::string caption_;
  TControlId defaultButton_ = kNoControl;
  TControlId cancelButton_ = kNoControl;
  TControlId focused_ = kNoControl;
  bool busy_ = false;
  bool acceptDrops_ = false;
  int focusHolds_ = 0;
  TFormView* view_ = nullptr;
};

}  // namespace sekuvo

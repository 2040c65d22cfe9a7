#include "ui/win32/DialogTemplate.h"

#include "ui/win32/Win32Ui.h"

namespace sekuvo {
namespace {

// The dialog font's size in points for the form's font height in pixels at 96 dots per inch.
uint16_t PointSizeOf(int fontHeightPixels) {
  return static_cast<uint16_t>(MulDiv(fontHeightPixels, 72, 96));
}

// A combo box's item in the template is as high as the box with its list dropped down.
constexpr int kDroppedListDesignHeight = 160;

class TTemplateWriter {
 public:
  void Word(uint32_t value) { words_.push_back(static_cast<uint16_t>(value)); }
  void Dword(uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<uint16_t>(c));
    Word(0);
  }
  // Items start on a 32-bit boundary of the template.
  void AlignToDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  std::vector<uint16_t> Take() { return std::move(words_); }

 private:
  std::vector<uint16_t> words_;
};

struct TItemClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

TItemClass ClassOf(const TControlSpec& control) {
  const DWORD tab = control.focusable ? WS_TABSTOP : 0;
  switch (control.kind) {
    case TControlKind::ckLabel:
      return {L"STATIC", SS_LEFT, 0};
    case TControlKind::ckStaticText:
      return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case TControlKind::ckEdit:
      return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE};
    case TControlKind::ckMemo:
      return {L"EDIT", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | tab,
              WS_EX_CLIENTEDGE};
    case TControlKind::ckButton:
      return {L"BUTTON", BS_PUSHBUTTON | BS_NOTIFY | tab, 0};
    case TControlKind::ckCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | BS_NOTIFY | tab, 0};
    // The logic checks and clears the radios of a group itself: they need not stand side by
    // side in the tab order, as automatic radios would.
    case TControlKind::ckRadioButton:
      return {L"BUTTON", BS_RADIOBUTTON | BS_NOTIFY | tab, 0};
    case TControlKind::ckComboBox:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | tab, 0};
    case TControlKind::ckGroupBox:
      return {L"BUTTON", BS_GROUPBOX, WS_EX_TRANSPARENT};
    case TControlKind::ckPanel:
      return {L"STATIC", SS_ETCHEDFRAME, 0};
    case TControlKind::ckPicture:
      return {L"STATIC", SS_ICON | SS_REALSIZEIMAGE | SS_CENTERIMAGE, 0};
    case TControlKind::ckProgressBar:
      // A tab stop while it is shown, so that Tab brings a screen reader back to the progress.
      return {PROGRESS_CLASSW, PBS_SMOOTH | tab, 0};
    case TControlKind::ckSeparator:
      return {L"STATIC", SS_ETCHEDHORZ, 0};
  }
  return {L"STATIC", 0, 0};
}

DWORD FormStyle(const TFormSpec& spec) {
  // The program's main window has a single fixed border, a dialog the dialog frame.
  DWORD style = DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION |
                (spec.mainWindow ? WS_BORDER : DS_MODALFRAME);
  if (spec.borderIcons & static_cast<uint8_t>(TBorderIcon::biSystemMenu)) style |= WS_SYSMENU;
  if (spec.borderIcons & static_cast<uint8_t>(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
  return style;
}

DWORD FormExStyle(const TFormSpec& spec, bool topLevel) {
  DWORD exStyle = WS_EX_CONTROLPARENT;
  // The title bar's help button goes only without a minimise button (Windows shows one of both).
  if ((spec.borderIcons & static_cast<uint8_t>(TBorderIcon::biHelp)) &&
      !(spec.borderIcons & static_cast<uint8_t>(TBorderIcon::biMinimize))) {
    exStyle |= WS_EX_CONTEXTHELP;
  }
  if (spec.stayOnTop) exStyle |= WS_EX_TOPMOST;
  if (topLevel) exStyle |= WS_EX_APPWINDOW;
  return exStyle;
}

}  // namespace

TDesignRect PlaceOnForm(const TFormSpec& spec, const TControlSpec& control) {
  TDesignRect place = control.place;
  for (TControlId parent = control.parent; parent != kNoControl;) {
    const TControlSpec& group = spec.controls[static_cast<size_t>(parent)];
    place.left += group.place.left;
    place.top += group.place.top;
    parent = group.parent;
  }
  return place;
}

int DesignToDialogX(int designPixels) { return MulDiv(designPixels, 4, 6); }
int DesignToDialogY(int designPixels) { return MulDiv(designPixels, 8, 13); }

std::vector<uint16_t> BuildDialogTemplate(const TFormSpec& spec, const std::wstring& caption,
                                          bool topLevel) {
  TTemplateWriter out;
  out.Word(1);       // version of DLGTEMPLATEEX
  out.Word(0xFFFF);  // its signature
  out.Dword(0);      // help id
  out.Dword(FormExStyle(spec, topLevel));
  out.Dword(FormStyle(spec));
  out.Word(static_cast<uint32_t>(spec.controls.size()));
  out.Word(0);
  out.Word(0);
  out.Word(static_cast<uint32_t>(DesignToDialogX(spec.clientWidth)));
  out.Word(static_cast<uint32_t>(DesignToDialogY(spec.clientHeight)));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(caption);
  out.Word(PointSizeOf(spec.fontHeight));
  out.Word(FW_NORMAL);
  out.Word(DEFAULT_CHARSET << 8);  // not italic; the character set
  out.Text(L"MS Shell Dlg");

  for (const TControlSpec& control : spec.controls) {
    const TItemClass itemClass = ClassOf(control);
    TDesignRect place = PlaceOnForm(spec, control);
    if (control.kind == TControlKind::ckComboBox) place.height = kDroppedListDesignHeight;
    out.AlignToDword();
    out.Dword(0);  // help id
    out.Dword(itemClass.exStyle);
    out.Dword(WS_CHILD | WS_VISIBLE | itemClass.style);
    out.Word(static_cast<uint32_t>(DesignToDialogX(place.left)));
    out.Word(static_cast<uint32_t>(DesignToDialogY(place.top)));
    out.Word(static_cast<uint32_t>(DesignToDialogX(place.width)));
    out.Word(static_cast<uint32_t>(DesignToDialogY(place.height)));
    out.Dword(static_cast<uint32_t>(ItemIdOf(control.id)));
    out.Text(itemClass.name);
    out.Text(L"");
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace sekuvo

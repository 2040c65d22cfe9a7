// The dialog template of a form, built in memory from the form's control table
// (ui/Forms.h), so that each place and caption is written once, in the table: a DLGTEMPLATEEX
// with the "MS Shell Dlg" font (DS_SHELLFONT), the form's client area and one item per row, in
// table order (the reading and tab order), each a standard control (BUTTON, EDIT, STATIC,
// COMBOBOX, msctls_progress32) that screen readers know.
//
// The table's design units are pixels of a font whose letters average 6 pixels in width at a
// line height of 13: 6 design pixels make 4 horizontal dialog units, and 13 make 8 vertical
// ones, so that Windows lays the form out for the font and the monitor's scale it finds. A
// child's place is relative to its group box or panel; items are placed on the form.
// A value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace sekuvo {

// The item id of control `id` in the dialog: clear of IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Escape.
inline constexpr int kFirstItemId = 100;
inline int ItemIdOf(TControlId id) { return kFirstItemId + id; }
inline TControlId ControlOfItem(int itemId) { return itemId - kFirstItemId; }

// The place of `control` on the form: its own place plus those of the groups around it.
TDesignRect PlaceOnForm(const TFormSpec& spec, const TControlSpec& control);

// Design pixels in dialog units, rounded.
int DesignToDialogX(int designPixels);
int DesignToDialogY(int designPixels);

// The template of `spec` with `caption`, ready for DialogBoxIndirectParamW; the controls' texts
// are left empty for the view to set. `topLevel` gives
// the window a button of its own on the taskbar (a form without owner).
std::vector<uint16_t> BuildDialogTemplate(const TFormSpec& spec, const std::wstring& caption,
                                          bool topLevel);

}  // namespace sekuvo

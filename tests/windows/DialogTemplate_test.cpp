// The dialog templates built from the forms' control tables, made into windows by the system
// under Wine on a desktop (windows_WineWindows_test runs this program there): every row becomes its
// standard control, at its place on the form (a child's place added to its group's), in table
// order, with a tab stop where the table gives one, and the form gets its client area.
#include "ui/win32/DialogTemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/FDisclaimer.h"
#include "ui/FMain.h"
#include "ui/GetPrefs.h"
// <windows.h> last: its macros would rename the program's own names in the headers above.
// clang-format off
#include "ui/win32/Win32Ui.h"
// clang-format on

namespace sekuvo {
namespace {

INT_PTR CALLBACK NoProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

const wchar_t* ExpectedClass(TControlKind kind) {
  switch (kind) {
    case TControlKind::ckEdit:
    case TControlKind::ckMemo:
      return L"Edit";
    case TControlKind::ckButton:
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
    case TControlKind::ckGroupBox:
      return L"Button";
    case TControlKind::ckComboBox:
      return L"ComboBox";
    case TControlKind::ckProgressBar:
      return L"msctls_progress32";
    default:
      return L"Static";
  }
}

// The place of a design rectangle in the dialog's pixels, as the system converts a template's
// place and size: each on its own.
RECT InPixels(HWND dialog, const TDesignRect& place) {
  RECT origin{DesignToDialogX(place.left), DesignToDialogY(place.top), 0, 0};
  RECT size{DesignToDialogX(place.width), DesignToDialogY(place.height), 0, 0};
  MapDialogRect(dialog, &origin);
  MapDialogRect(dialog, &size);
  return {origin.left, origin.top, origin.left + size.left, origin.top + size.top};
}

class DialogTemplateTest : public ::testing::TestWithParam<const TFormSpec*> {};

TEST_P(DialogTemplateTest, EveryRowIsItsControlAtItsPlace) {
  const TFormSpec& spec = *GetParam();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const std::vector<uint16_t> made = BuildDialogTemplate(spec, L"Sekuvo", false);
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                           reinterpret_cast<LPCDLGTEMPLATEW>(made.data()), nullptr,
                                           NoProcedure, 0);
  const DWORD error = GetLastError();
  ASSERT_NE(dialog, nullptr) << "error " << error;

  RECT client{};
  GetClientRect(dialog, &client);
  const RECT expected = InPixels(dialog, {0, 0, spec.clientWidth, spec.clientHeight});
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
  HWND previous = nullptr;
  for (const TControlSpec& control : spec.controls) {
    SCOPED_TRACE(control.name);
    HWND item = GetDlgItem(dialog, ItemIdOf(control.id));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ClassOf(item), ExpectedClass(control.kind));
    // Tab stops where the table says the control takes the focus by Tab.
    EXPECT_EQ((GetWindowLongW(item, GWL_STYLE) & WS_TABSTOP) != 0, control.focusable);
    // Table order is the order of the dialog's children: the reading and tab order.
    EXPECT_EQ(GetWindow(item, GW_HWNDPREV), previous);
    previous = item;
    RECT place{};
    GetWindowRect(item, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    const RECT wanted = InPixels(dialog, PlaceOnForm(spec, control));
    EXPECT_EQ(place.left, wanted.left);
    EXPECT_EQ(place.top, wanted.top);
    // A combo box is as high as its dropped list, and an etched line takes the size the system
    // draws it in; the others have their design size (labels grow to their caption in the
    // view, after this).
    if (control.kind == TControlKind::ckComboBox || control.kind == TControlKind::ckSeparator) {
      continue;
    }
    EXPECT_EQ(place.right, wanted.right);
    EXPECT_EQ(place.bottom, wanted.bottom);
  }
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogTemplateTest,
                         ::testing::Values(&TMainForm::FormSpec(),
                                           &TSelectProductDialog::FormSpec(),
                                           &TDisclaimerDlg::FormSpec()),
                         [](const ::testing::TestParamInfo<const TFormSpec*>& row) {
                           return std::string(row.param->name);
                         });

}  // namespace
}  // namespace sekuvo

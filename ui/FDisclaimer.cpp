/*
 * Builds a window from a constant table of a text box and an OK button, and fills the box with a
 * text joined from string resources. The constructor sets caption and default button, runs
 * FormCreate and only then loads the text; pressing OK closes the window with mrOk.
 */
#include "ui/FDisclaimer.h"

#include <array>

#include "platform/MultLang.h"
#include "resources/StringIds.h"

namespace sekuvo {
namespace {

using enum TControlKind;
using D = TDisclaimerDlg;

constexpr std::array<TControlSpec, D::kControlCount> kControls{
    Row(D::mmoDisclaimer, "mmoDisclaimer", ckMemo, {13, 13, 345, 183}).TabStop(),
    Row(D::btnOK, "btnOK", ckButton, {260, 208, 98, 27})
        .Caption({kSDisclaimerOK, nullptr})
        .TabStop(),
};

constexpr TFormSpec kForm{
    .name = "TDisclaimerDlg",
    .clientWidth = 373,
    .clientHeight = 247,
    .fontHeight = 10,
    .borderIcons = static_cast<uint8_t>(TBorderIcon::biSystemMenu) |
                   static_cast<uint8_t>(TBorderIcon::biMinimize),
    .stayOnTop = false,
    .mainWindow = false,
    .controls = kControls,
};

}  // namespace

const TFormSpec& TDisclaimerDlg::FormSpec() { return kForm; }

TDisclaimerDlg::TDisclaimerDlg() : TForm(kForm, 0) {
  SetCaption("Sekuvo - " + LoadResString(kSDisclaimerCaption));
  SetDefaultButton(btnOK);
  FormCreate();
  SetReadOnly(mmoDisclaimer, true);
  SetText(mmoDisclaimer, DisclaimerText());
}

std::string TDisclaimerDlg::DisclaimerText() {
  // The four pieces are joined with nothing between them, so any line break or space at a joint
  // must be part of the resource strings.
  std::string text = LoadResString(kSDisclaimerText1) + LoadResString(kSDisclaimerText2) +
                     LoadResString(kSDisclaimerCopyright) + LoadResString(kSDisclaimerWebAddress);
  // One character replaces one, so the length stays the same: "a\rb" becomes "a\nb", while
  // "a\r\nb" would become "a\n\nb" with an empty line between.
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

void TDisclaimerDlg::Clicked(TControlId id) {
  if (id == btnOK) Close(mrOk);
}

std::string TDisclaimerDlg::AccessibleName(TControlId id) const {
  // The text box is named by what it holds, the window's subject.
  if (id == mmoDisclaimer) return LoadResString(kSDisclaimerCaption);
  return TForm::AccessibleName(id);
}

}  // namespace sekuvo

/*
 * Lays out the configuration dialog as constant data and runs its logic on top of it.
 * FillConfigDialog puts the caller's data into the list and the exchange fields, the first Shown
 * moves the fields into the controls, and OK reads the controls back for TakeConfigDialog. In
 * between the controls hold the state, and SetAutomatic keeps the two radio buttons and what
 * depends on them in step. The data has to be filled in before the dialog is shown; Cancel leaves
 * the fields as they were.
 */
#include "ui/GetPrefs.h"

#include <array>

#include "os/Files.h"
#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "ui/EventGuard.h"
#include "ui/FDisclaimer.h"

namespace sekuvo {
namespace {

using enum TControlKind;
using D = TSelectProductDialog;

constexpr int kMaxRespondentIdLength = 80;

constexpr TCaptionSource Numbered(uint32_t id) { return {id, nullptr}; }

// The design of the dialog, in reading order; a child's place is inside its group or panel.
constexpr std::array<TControlSpec, D::kControlCount> kControls{
    Row(D::grpRespondent, "grpRespondent", ckGroupBox, {7, 7, 393, 72})
        .Caption(Numbered(kSConfigRespondent))
        .Help(D::htRespondent),
    Row(D::lblRespondentID, "lblRespondentID", ckLabel, {20, 20, 282, 13})
        .In(D::grpRespondent)
        .Buddy(D::edtRespondentID)
        .Caption(Numbered(kSConfigRespondentId)),
    Row(D::edtRespondentID, "edtRespondentID", ckEdit, {39, 39, 326, 21})
        .In(D::grpRespondent)
        .MaxLength(kMaxRespondentIdLength)
        .TabStop(),
    Row(D::grpChoices, "grpChoices", ckGroupBox, {7, 86, 393, 265})
        .Caption(Numbered(kSConfigChoices))
        .Help(D::htChoices),
    Row(D::rbtAuto, "rbtAuto", ckRadioButton, {16, 24, 361, 17})
        .In(D::grpChoices)
        .Caption(Numbered(kSConfigAuto))
        .Help(D::htAuto)
        .TabStop(),
    Row(D::lblMapiProducts, "lblMapiProducts", ckLabel, {40, 48, 83, 13})
        .In(D::grpChoices)
        .Buddy(D::cbxMapiProducts)
        .Caption(Numbered(kSConfigMailPrograms)),
    Row(D::cbxMapiProducts, "cbxMapiProducts", ckComboBox, {40, 64, 329, 21})
        .In(D::grpChoices)
        .Help(D::htMapiProducts)
        .TabStop(),
    Row(D::pnlMapiAddressHandling, "pnlMapiAddressHandling", ckPanel, {40, 96, 329, 129})
        .In(D::grpChoices),
    Row(D::stcMapiAddressHandling, "stcMapiAddressHandling", ckStaticText, {8, 8, 305, 89})
        .In(D::pnlMapiAddressHandling)
        .Caption(Numbered(kSConfigAddressHandling)),
    Row(D::chkMapiAddressHandling, "chkMapiAddressHandling", ckCheckBox, {8, 104, 313, 17})
        .In(D::pnlMapiAddressHandling)
        .Caption(Numbered(kSConfigAddressToClipboard))
        .Help(D::htAddressHandling)
        .TabStop(),
    Row(D::rbtManual, "rbtManual", ckRadioButton, {16, 232, 361, 25})
        .In(D::grpChoices)
        .Caption(Numbered(kSConfigManual))
        .Help(D::htManual)
        .TabStop(),
    Row(D::chkRemember, "chkRemember", ckCheckBox, {145, 358, 253, 17})
        .Caption(Numbered(kSConfigRemember))
        .Help(D::htRemember)
        .TabStop(),
    Row(D::btnDisclaim, "btnDisclaim", ckButton, {13, 384, 97, 25})
        .Caption(Numbered(kSConfigDisclaimer))
        .TabStop(),
    Row(D::btnOk, "btnOk", ckButton, {145, 384, 96, 25})
        .Caption(Numbered(kSConfigOk))
        .Help(D::htOk)
        .TabStop(),
    Row(D::btnCancel, "btnCancel", ckButton, {253, 384, 96, 25})
        .Caption(Numbered(kSConfigCancel))
        .Help(D::htCancel)
        .TabStop(),
};

// The controls fit the client area with a small margin: the group boxes end at 7 + 393 = 400 of
// 406 across, the lowest buttons at 384 + 25 = 409 of 418 down. Moving or growing a control means
// checking these sums again.
constexpr TFormSpec kForm{
    .name = "TSelectProductDialog",
    .clientWidth = 406,
    .clientHeight = 418,
    .fontHeight = 11,
    .borderIcons =
        static_cast<uint8_t>(TBorderIcon::biSystemMenu) | static_cast<uint8_t>(TBorderIcon::biHelp),
    .stayOnTop = true,
    .mainWindow = false,
    .controls = kControls,
};

}  // namespace

const TFormSpec& TSelectProductDialog::FormSpec() { return kForm; }

// The current directory is read here, at construction, because CloseRequested goes back to it.
TSelectProductDialog::TSelectProductDialog()
    : TForm(kForm, htDialog), startDir_(os::GetCurrentDirectory()) {
  SetCaption(LoadResString(kSConfigCaption));
  SetDefaultButton(btnOk);
  SetCancelButton(btnCancel);
  FormCreate();
  // Matches the default of UseMapi; Prepare sets the real state when the dialog is shown.
  SetAutomatic(true);
}

TSelectProductDialog::~TSelectProductDialog() = default;

// Has to come before the first Shown: Prepare and Shown read the list from the combo box to decide
// whether a mail program can be chosen and which entry to select.
void TSelectProductDialog::FillProviders(const std::vector<std::string>& names) {
  SetItems(cbxMapiProducts, names);
}

void TSelectProductDialog::SetAutomatic(bool on) {
  // Changed calls this method too, so a change reported while the buttons are being set ends here
  // instead of starting over with a half-set pair.
  if (settingAutomatic_) return;
  settingAutomatic_ = true;
  SetChecked(rbtAuto, on);
  SetChecked(rbtManual, !on);
  // Only the check box greys: the panel's explanation stays in the normal text colour, so that
  // it reads as well as any other text while it explains why the box cannot be changed.
  SetEnabled(chkMapiAddressHandling, on);
  SetEnabled(cbxMapiProducts, on);
  settingAutomatic_ = false;
}

// The edit becomes read-only and its whole group is disabled, so both have to be switched
// together.
void TSelectProductDialog::SetRespondentEditable(bool on) {
  SetReadOnly(edtRespondentID, !on);
  SetEnabled(grpRespondent, on);
}

void TSelectProductDialog::Prepare() {
  SetChecked(chkRemember, RememberSettings);
  SetText(edtRespondentID, RespondentIdText);
  SetRespondentEditable(RespondentIdEditable);
  // Without any mail program only saving as a file is left to choose.
  const bool mailPrograms = !State(cbxMapiProducts).items.empty();
  SetEnabled(rbtAuto, mailPrograms);
  // An empty list overrules UseMapi in the controls only; the field itself keeps the caller's
  // value until OK.
  SetAutomatic(UseMapi && mailPrograms);
  // Any value but 2 checks the box, and TakeChoices writes 1 for a checked box, so a 0 from the
  // caller comes back as 1 after OK.
  SetChecked(chkMapiAddressHandling, AddressHandlingChoice != 2);
}

void TSelectProductDialog::Shown() {
  // A later showing must not run Prepare again, as it would overwrite what the user has chosen
  // with the exchange fields.
  if (shown_) return;
  shown_ = true;
  Prepare();
  const auto count = static_cast<int>(State(cbxMapiProducts).items.size());
  // With no mail program saving as a file is chosen, and OK takes it.
  if (count == 0) return;
  // An index outside the list falls back to the first entry: with three programs, -1 and 3 both
  // select 0, while 2 stays 2.
  SetValue(cbxMapiProducts, SelectedIndex < 0 || SelectedIndex >= count ? 0 : SelectedIndex);
}

// Each button is read for its own state, inverted for the manual one, so that checking either or
// clearing either leads to the same call of SetAutomatic.
void TSelectProductDialog::Changed(TControlId id) {
  if (id == rbtAuto) SetAutomatic(State(rbtAuto).checked);
  if (id == rbtManual) SetAutomatic(!State(rbtManual).checked);
}

void TSelectProductDialog::Clicked(TControlId id) {
  switch (id) {
    case btnOk:
      // The choices are taken before closing, so that Confirmed and the fields are already right
      // when the caller gets control back.
      TakeChoices();
      CloseWith(mrOk);
      break;
    case btnCancel:
      CloseWith(mrCancel);
      break;
    case btnDisclaim:
      // Without a view nothing is shown; either way the configuration dialog stays open.
      RunGuarded([this] {
        TDisclaimerDlg disclaimer;
        if (View() != nullptr) View()->ShowChild(disclaimer);
      });
      break;
    default:
      break;
  }
}

// The one place that sets confirmed_ and writes the controls back to the exchange fields; Cancel
// never comes here.
void TSelectProductDialog::TakeChoices() {
  confirmed_ = true;
  RememberSettings = State(chkRemember).checked;
  UseMapi = State(rbtAuto).checked;
  AddressHandlingChoice = State(chkMapiAddressHandling).checked ? 1 : 2;
  SelectedIndex = State(cbxMapiProducts).value;
  RespondentIdText = State(edtRespondentID).text;
}

bool TSelectProductDialog::CloseRequested() {
  // Detecting the mail programs may have changed the current directory; a failure to go back
  // does not keep the dialog open.
  os::SetCurrentDirectory(startDir_);
  return true;
}

void TSelectProductDialog::CloseWith(TModalResult result) {
  // Called for its effect, going back to the starting directory, so that OK and Cancel do so as
  // well; its result is not needed.
  CloseRequested();
  Close(result);
}

std::string TSelectProductDialog::HelpText(int topic) const {
  const auto text = [](uint32_t id, std::initializer_list<FormatArg> captions) {
    return Format(LoadResString(id), captions);
  };
  // Help texts quote the captions as the controls now show them, without the accelerator mark, so
  // they follow the loaded language.
  const auto caption = [this](TControlId id) { return StripAccelerator(State(id).text); };
  switch (topic) {
    case htDialog:
      return text(kSHelpConfigDialog, {StripAccelerator(Caption())});
    case htRespondent:
      return text(kSHelpConfigRespondent, {caption(grpRespondent)});
    case htChoices:
      return text(kSHelpConfigChoices, {caption(grpChoices)});
    case htAuto:
      return text(kSHelpConfigAuto, {caption(rbtAuto)});
    case htManual:
      return text(kSHelpConfigManual, {caption(rbtManual)});
    case htMapiProducts:
      // The combo box has no caption of its own, so its label's is quoted.
      return text(kSHelpConfigMailPrograms, {caption(lblMapiProducts)});
    case htAddressHandling:
      return text(kSHelpConfigAddressToClipboard, {caption(chkMapiAddressHandling)});
    case htRemember:
      return text(kSHelpConfigRemember, {caption(chkRemember), caption(btnOk)});
    case htOk:
      return text(kSHelpConfigOk, {caption(btnOk)});
    case htCancel:
      return text(kSHelpConfigCancel, {caption(btnCancel)});
    default:
      return {};
  }
}

void FillConfigDialog(TSelectProductDialog& dialog, const TConfigDialogData& data) {
  dialog.FillProviders(data.mailPrograms);
  dialog.SelectedIndex = data.selectedIndex;
  dialog.RespondentIdText = data.respondentId;
  dialog.RespondentIdEditable = data.respondentIdEditable;
  dialog.RememberSettings = data.rememberSettings;
  dialog.UseMapi = data.useMapi;
  dialog.AddressHandlingChoice = data.addressHandling;
}

// The program list and RespondentIdEditable are input only and are not copied back. Call it only
// after OK, when the fields hold the user's choices.
void TakeConfigDialog(const TSelectProductDialog& dialog, TConfigDialogData& data) {
  data.selectedIndex = dialog.SelectedIndex;
  data.respondentId = dialog.RespondentIdText;
  data.rememberSettings = dialog.RememberSettings;
  data.useMapi = dialog.UseMapi;
  data.addressHandling = dialog.AddressHandlingChoice;
}

}  // namespace sekuvo

// The configuration dialog's logic: how the secured questionnaire leaves the computer (through a
// mail program, which one, and whether the address is passed to it or put on the clipboard; or
// saved as a file to be mailed by hand), the respondent's identification and whether the choices
// are remembered.
//
// The dialog reads and writes no settings. The caller fills the list and the exchange fields,
// shows it once (a view runs it modally; the first Shown puts the exchange fields into the
// controls and selects the entry) and, when it closed with OK (Confirmed), takes them back. With an
// empty list only "Handmatig opslaan als bestand en zelf mailen" can be chosen, and is, and
// Enter cancels. Closing it in any way restores the current directory of its creation.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "ui/Forms.h"

namespace sekuvo {

class TSelectProductDialog final : public TForm {
 public:
  // The controls, in reading order (top to bottom, left to right), which is the tab order.
  enum TControl : TControlId {
    grpRespondent,
    lblRespondentID,
    edtRespondentID,
    grpChoices,
    rbtAuto,
    lblMapiProducts,
    cbxMapiProducts,
    pnlMapiAddressHandling,
    stcMapiAddressHandling,
    chkMapiAddressHandling,
    rbtManual,
    chkRemember,
    btnDisclaim,
    btnOk,
    btnCancel,
    kControlCount,
  };
  // The help topics of the dialog and its controls.
  enum THelpTopic : int {
    htDialog = 1,
    htRespondent,
    htChoices,
    htAuto,
    htManual,
    htMapiProducts,
    htAddressHandling,
    htRemember,
    htOk,
    htCancel,
  };

  TSelectProductDialog();
  ~TSelectProductDialog() override;

  static const TFormSpec& FormSpec();

  // The mail programs' names, in list order; none is selected.
  void FillProviders(const std::vector<std::string>& names);
  // Events of the view.
  void Shown() override;
  void Clicked(TControlId id) override;
  bool CloseRequested() override;
  std::string HelpText(int topic) const override;
  // True when the dialog closed with OK; the exchange fields then hold the choices.
  bool Confirmed() const { return confirmed_; }

  // Exchange fields.
  int SelectedIndex = -1;
  std::string RespondentIdText;
  bool RespondentIdEditable = true;
  bool RememberSettings = false;
  bool UseMapi = true;
  // 1: the address goes to the clipboard; 2: it is passed to the mail program.
  uint8_t AddressHandlingChoice = 2;

 private:
  // Puts the exchange fields into the controls, as the dialog is shown.
  void Prepare();
  void SetAutomatic(bool on);
  void SetRespondentEditable(bool on);
  void Changed(TControlId id) override;
  void TakeChoices();
  void CloseWith(TModalResult result);

  std::string startDir_;
  bool settingAutomatic_ = false;
  bool shown_ = false;
  bool confirmed_ = false;
};

// The exchange between the application interface's data and the dialog: before it is shown, and
// after it was confirmed.
void FillConfigDialog(TSelectProductDialog& dialog, const TConfigDialogData& data);
void TakeConfigDialog(const TSelectProductDialog& dialog, TConfigDialogData& data);

}  // namespace sekuvo

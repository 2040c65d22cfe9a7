// The configuration dialog: how the secured questionnaire leaves the computer (through a mail
// program, which one, and whether the address is passed to it or put on the clipboard; or saved
// as a file to be mailed by hand), the respondent's identification and whether the choices are
// remembered.
//
// The dialog reads and writes no settings. The caller fills the list and the exchange fields,
// runs it once with RunModal and, when that returns true, takes the fields back. With an empty
// list only "Handmatig opslaan als bestand en zelf mailen" can be chosen, and is. Closing it in
// any way restores the current directory of its creation. User-interface thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sekuvo {

class TSelectProductDialog final : public QDialog {
 public:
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

  explicit TSelectProductDialog(QWidget* owner = nullptr);

  // The mail programs' names, in list order; none is selected.
  void FillProviders(const std::vector<std::string>& names);
  // Shows the dialog modally; true when it was closed with OK, the exchange fields then
  // holding the choices. Otherwise the fields stay as they were.
  bool RunModal();
  // The text of a help topic with its captions filled in.
  std::string HelpText(int topic) const;

  // Exchange fields.
  int SelectedIndex = -1;
  std::string RespondentIdText;
  bool RespondentIdEditable = true;
  bool RememberSettings = false;
  bool UseMapi = true;
  // 1: the address goes to the clipboard; 2: it is passed to the mail program.
  uint8_t AddressHandlingChoice = 2;

  QGroupBox* const grpRespondent;
  QLabel* const lblRespondentID;
  QLineEdit* const edtRespondentID;
  QGroupBox* const grpChoices;
  QRadioButton* const rbtAuto;
  QLabel* const lblMapiProducts;
  QComboBox* const cbxMapiProducts;
  QFrame* const pnlMapiAddressHandling;
  QLabel* const stcMapiAddressHandling;
  QCheckBox* const chkMapiAddressHandling;
  QRadioButton* const rbtManual;
  QCheckBox* const chkRemember;
  QPushButton* const btnDisclaim;
  QPushButton* const btnOk;
  QPushButton* const btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void LayOut();
  void FormCreate();
  void FormShow();
  void SetAutomatic(bool on);
  void SetRespondentEditable(bool on);
  void btnDisclaimClick();
  void FormHelp(int topic);

  std::string startDir_;
  bool settingAutomatic_ = false;
  bool shown_ = false;
};

}  // namespace sekuvo

// The configuration dialog on Qt: the dialog's logic (ui/GetPrefs.h) drawn by the Qt view, with
// its widgets under the design's names. User-interface thread only.
#pragma once

#include "ui/GetPrefs.h"
#include "ui/qt/QtForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sekuvo {

class TQtSelectProductDialog final : public TQtForm<TSelectProductDialog> {
 public:
  explicit TQtSelectProductDialog(QWidget* owner = nullptr);

  // Shows the dialog modally with the exchange fields of the logic; true when it was closed
  // with OK, the fields then holding the choices.
  bool RunModal();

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
};

}  // namespace sekuvo

/*
 * Binds the configuration dialog's widgets to typed pointers at construction, and reduces a modal
 * run to a yes or no taken from the dialog's logic.
 */
#include "ui/qt/QtSelectProductDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace sekuvo {

using D = TSelectProductDialog;

// The base is constructed before these members, so the lookups can read its widget table. A
// control that changes its widget type needs the same change here, since the cast checks nothing.
TQtSelectProductDialog::TQtSelectProductDialog(QWidget* owner)
    : TQtForm<TSelectProductDialog>(owner),
      grpRespondent(Control<QGroupBox>(D::grpRespondent)),
      lblRespondentID(Control<QLabel>(D::lblRespondentID)),
      edtRespondentID(Control<QLineEdit>(D::edtRespondentID)),
      grpChoices(Control<QGroupBox>(D::grpChoices)),
      rbtAuto(Control<QRadioButton>(D::rbtAuto)),
      lblMapiProducts(Control<QLabel>(D::lblMapiProducts)),
      cbxMapiProducts(Control<QComboBox>(D::cbxMapiProducts)),
      pnlMapiAddressHandling(Control<QFrame>(D::pnlMapiAddressHandling)),
      stcMapiAddressHandling(Control<QLabel>(D::stcMapiAddressHandling)),
      chkMapiAddressHandling(Control<QCheckBox>(D::chkMapiAddressHandling)),
      rbtManual(Control<QRadioButton>(D::rbtManual)),
      chkRemember(Control<QCheckBox>(D::chkRemember)),
      btnDisclaim(Control<QPushButton>(D::btnDisclaim)),
      btnOk(Control<QPushButton>(D::btnOk)),
      btnCancel(Control<QPushButton>(D::btnCancel)) {}

bool TQtSelectProductDialog::RunModal() {
  // The qualifier is needed: a bare RunModal() would call this function again without end. The
  // modal result is dropped.
  TQtFormView::RunModal();
  return Logic().Confirmed();
}

}  // namespace sekuvo

/*
 * The base class builds the window first, so both typed pointers can be taken from its finished
 * widgets.
 */
#include "ui/qt/QtDisclaimerDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace sekuvo {

TQtDisclaimerDlg::TQtDisclaimerDlg(QWidget* owner)
    : TQtForm<TDisclaimerDlg>(owner),
      mmoDisclaimer(Control<QPlainTextEdit>(TDisclaimerDlg::mmoDisclaimer)),
      btnOK(Control<QPushButton>(TDisclaimerDlg::btnOK)) {}

}  // namespace sekuvo

/*
 * Binds the main form's widgets to typed pointers once, while the window is constructed. The base
 * class takes the parent and the task first; each pointer is then looked up by control id in the
 * view's widget table. The pointers are const, so they stay bound to the same widgets.
 */
#include "ui/qt/QtMainForm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace sekuvo {

// Control is an unchecked static_cast: the type named here must fit the widget made for that id.
TQtMainForm::TQtMainForm(TTask& task, QWidget* parent)
    : TQtForm<TMainForm>(parent, task),
      imgSecure(Control<QLabel>(TMainForm::imgSecure)),
      imgLogo(Control<QLabel>(TMainForm::imgLogo)),
      lblZEB(Control<QLabel>(TMainForm::lblZEB)),
      prgSecure(Control<QProgressBar>(TMainForm::prgSecure)),
      stcSepLine(Control<QFrame>(TMainForm::stcSepLine)),
      lblTo(Control<QLabel>(TMainForm::lblTo)),
      edtTo(Control<QLineEdit>(TMainForm::edtTo)),
      lblFileIn(Control<QLabel>(TMainForm::lblFileIn)),
      edtFileIn(Control<QLineEdit>(TMainForm::edtFileIn)),
      lblFileOut(Control<QLabel>(TMainForm::lblFileOut)),
      edtFileOut(Control<QLineEdit>(TMainForm::edtFileOut)),
      lblMessageId(Control<QLabel>(TMainForm::lblMessageId)),
      edtMessageId(Control<QLineEdit>(TMainForm::edtMessageId)),
      btnConfig(Control<QPushButton>(TMainForm::btnConfig)),
      btnOpen(Control<QPushButton>(TMainForm::btnOpen)),
      btnSend(Control<QPushButton>(TMainForm::btnSend)),
      btnClose(Control<QPushButton>(TMainForm::btnClose)) {}

}  // namespace sekuvo

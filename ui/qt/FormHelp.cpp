#include "ui/qt/FormHelp.h"

#include <QApplication>
#include <QHelpEvent>
#include <QShortcut>
#include <QWhatsThis>

namespace sekuvo {

TFormHelp::TFormHelp(QWidget& form, THelpHandler handler)
    : QObject(&form), form_(form), handler_(std::move(handler)) {
  form_.setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  form_.installEventFilter(this);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &form_);
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, [this] { RequestHelp(QApplication::focusWidget()); });
  // The window's own help, for desktops whose title bars draw no help button.
  auto* shiftF1 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), &form_);
  shiftF1->setContext(Qt::WindowShortcut);
  connect(shiftF1, &QShortcut::activated, this, [this] { RequestHelp(&form_); });
}

void TFormHelp::RequestHelp(const QWidget* control) { handler_(control); }

bool TFormHelp::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &form_) return false;
  switch (event->type()) {
    case QEvent::QueryWhatsThis:
      event->accept();
      return true;
    case QEvent::WhatsThis: {
      // The event comes up from the control clicked; its position is the form's by now.
      const QPoint position = static_cast<QHelpEvent*>(event)->pos();
      QWidget* control = form_.childAt(position);
      QWhatsThis::leaveWhatsThisMode();
      event->accept();
      RequestHelp(control != nullptr ? control : &form_);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace sekuvo

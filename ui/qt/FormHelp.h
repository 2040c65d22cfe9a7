// Help on request for the controls of a form: F1 asks for the control that has the focus, the
// title bar's help button (Qt's What's This mode) for the control clicked next, Shift+F1 for the
// form as a whole.
//
// The handler receives the widget asked about (the form itself for the form) and has the form's
// logic show its text; the platform's own help is never called. Owned by the form (a child object);
// user-interface thread only.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace sekuvo {

class TFormHelp final : public QObject {
 public:
  using THelpHandler = std::function<void(const QWidget* control)>;

  TFormHelp(QWidget& form, THelpHandler handler);

  // Help for `control`, as F1 asks for it.
  void RequestHelp(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& form_;
  THelpHandler handler_;
};

}  // namespace sekuvo

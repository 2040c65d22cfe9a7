// Help on request for the controls of a form: F1 asks for the control that has the focus, the
// title bar's help button (Qt's What's This mode) for the control clicked next, Shift+F1 for the
// form as a whole.
//
// A control may carry a help key; one without a key takes its nearest parent's, and the form's
// own key stands for everything else. The form's handler receives the key and shows the text;
// the platform's own help is never called. Owned by the form (a child object); user-interface
// thread only.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace sekuvo {

class TFormHelp final : public QObject {
 public:
  using THelpHandler = std::function<void(int helpKey)>;

  TFormHelp(QWidget& form, int formKey, THelpHandler handler);

  static void SetHelpKey(QWidget& control, int helpKey);
  // The key that stands for `control`: its own, its nearest parent's, else the form's.
  int HelpKeyOf(const QWidget* control) const;
  // Help for `control`, as F1 asks for it.
  void RequestHelp(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& form_;
  int formKey_;
  THelpHandler handler_;
};

}  // namespace sekuvo

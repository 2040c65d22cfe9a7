// The Qt 6 Widgets view of a form's logic: a dialog that makes one widget per row of the form's
// control table, in table order (so the tab order and the order assistive technology reads
// equal the visual order), places it at its design place grown to the desktop's font, applies
// the states the logic gives, and passes every user event back to the logic.
//
// The view borrows its form, which must outlive it; it attaches itself on creation and detaches
// when it goes. It holds no rule of its own: what is enabled, checked or the default button,
// where the focus goes, whether the window may close, what F1 shows, all come from the form.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

class QLabel;

#include "ui/Forms.h"

namespace sekuvo {

class TFormHelp;

class TQtFormView : public QDialog, public TFormView {
 public:
  TQtFormView(TForm& form, QWidget* parent);
  ~TQtFormView() override;

  TForm& Form() const { return form_; }
  // Shows the window modally until the form closes it; the modal result.
  TModalResult RunModal();
  // The widget of control `id`.
  QWidget* Widget(TControlId id) const { return widgets_[static_cast<size_t>(id)]; }
  template <typename T>
  T* Control(TControlId id) const {
    return static_cast<T*>(Widget(id));
  }
  // The control a widget belongs to: the widget's own, or its nearest parent's; kNoControl for
  // the window itself.
  TControlId ControlOf(const QWidget* widget) const;

  // TFormView.
  void ApplyControl(TControlId id, const TControlState& state) override;
  void SetCaption(const std::string& caption) override;
  void SetFocus(TControlId id) override;
  void SetDefaultButton(TControlId id) override;
  void SetBusy(bool busy) override;
  void BringToFront() override;
  void AcceptFileDrops(bool accept) override;
  void CloseWindow(TModalResult result) override;
  TModalResult ShowChild(TForm& child) override;

  // Escape, and every close that is not the form's own, ask the form first.
  void reject() override;
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Build();
  QWidget* Make(const TControlSpec& control, QWidget* parent);
  void Connect(const TControlSpec& control, QWidget* widget);
  void Place();
  void FitLabel(const TControlSpec& control, QLabel& label) const;

  TForm& form_;
  std::vector<QWidget*> widgets_;
  // The form closes the window: no question is asked of it again.
  bool closing_ = false;
  bool cursorSet_ = false;
  bool shown_ = false;
};

}  // namespace sekuvo

// A form's logic together with its Qt view, for the windows the Qt application shows: the
// window owns the logic it draws. User-interface thread only.
#pragma once

#include <utility>

#include "ui/qt/QtFormView.h"

namespace sekuvo {

// Holds the logic so that it is made before the view, which attaches to it, and goes after.
template <typename TLogic>
class TLogicHolder {
 protected:
  template <typename... Args>
  explicit TLogicHolder(Args&&... args) : logic_(std::forward<Args>(args)...) {}
  TLogic logic_;
};

template <typename TLogic>
class TQtForm : private TLogicHolder<TLogic>, public TQtFormView {
 public:
  template <typename... Args>
  explicit TQtForm(QWidget* parent, Args&&... args)
      : TLogicHolder<TLogic>(std::forward<Args>(args)...), TQtFormView(this->logic_, parent) {}

  TLogic& Logic() { return this->logic_; }
  const TLogic& Logic() const { return this->logic_; }
};

}  // namespace sekuvo

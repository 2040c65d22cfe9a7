// Small settings shared by the forms' controls. User-interface thread only.
#pragma once

class QLineEdit;
class QWidget;

namespace sekuvo {

// A read-only edit takes its parent's colour; an editable one the window colour of edits.
void SetEditReadOnly(QLineEdit& edit, bool readOnly);

// Places `window` in the middle of the screen it is on.
void CenterOnScreen(QWidget& window);

}  // namespace sekuvo

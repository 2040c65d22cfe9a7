/*
 * Sets the colour of read-only edits and the place of a window on its screen.
 */
#include "ui/qt/Controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace sekuvo {

void SetEditReadOnly(QLineEdit& edit, bool readOnly) {
  edit.setReadOnly(readOnly);
  QPalette palette = edit.palette();
  const QWidget* parent = edit.parentWidget();
  // An edit without a parent keeps the normal edit colour even when read-only.
  palette.setColor(QPalette::Base, readOnly && parent != nullptr
                                       ? parent->palette().color(QPalette::Window)
                                       : QApplication::palette(&edit).color(QPalette::Base));
  edit.setPalette(palette);
}

void CenterOnScreen(QWidget& window) {
  if (const QScreen* screen = window.screen()) {
    // For a 1920 pixel wide area and a 400 pixel window, x is 959 - 199 = 760.
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

}  // namespace sekuvo

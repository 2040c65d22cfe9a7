// The program's windows in the desktop's Qt style, with one change: a push button that has the
// keyboard focus draws a frame of its own inside its border, in the palette's highlight colour,
// so that the focus can be told from the default button (many styles, Fusion among them, give
// both the same highlighted outline). Made by the application object, which hands it to Qt; used
// on the user-interface thread.
#pragma once

#include <QProxyStyle>

namespace sekuvo {

class TFocusFrameStyle final : public QProxyStyle {
 public:
  // `baseKey`: the style to draw with, by its name ("Fusion"); the one the desktop or -style
  // chose when empty.
  explicit TFocusFrameStyle(const QString& baseKey = {});

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

  // How far inside the button's edge the focus frame is drawn, and its width, in pixels.
  static constexpr int kFrameInset = 3;
  static constexpr int kFrameWidth = 2;
};

}  // namespace sekuvo

// The places and sizes of a form's design, in pixels of the font it was designed with (a dialog
// font whose letters average 6 pixels in width at a line height of 13), grown to the font the
// desktop gives the form, so that no text is clipped. Never smaller than the design.
// A scale is a value made from the form's font; like every widget, on the main (GUI) thread.
#pragma once

#include <QSize>

class QWidget;

namespace sekuvo {

class TDesignScale {
 public:
  explicit TDesignScale(const QWidget& form);

  int X(int designPixels) const;
  int Y(int designPixels) const;
  QSize Size(int designWidth, int designHeight) const { return {X(designWidth), Y(designHeight)}; }

 private:
  double x_ = 1.0;
  double y_ = 1.0;
};

}  // namespace sekuvo

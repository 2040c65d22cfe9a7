/*
 * Takes one factor for each axis from the form's font at construction and multiplies design pixels
 * by it; a later font change needs a new scale.
 */
#include "ui/qt/DesignScale.h"

#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace sekuvo {
namespace {

constexpr double kDesignLetterWidth = 6.0;
constexpr double kDesignLineHeight = 13.0;

}  // namespace

TDesignScale::TDesignScale(const QWidget& form) {
  const QFontMetricsF metrics(form.font());
  // Measured as Windows measures a dialog font: the average width of the 52 letters.
  const double letterWidth =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  // An average letter of 7.5 pixels gives 1.25, so X(20) is 25; one of 5 pixels gives 1.0.
  x_ = std::max(1.0, letterWidth / kDesignLetterWidth);
  y_ = std::max(1.0, metrics.height() / kDesignLineHeight);
}

int TDesignScale::X(int designPixels) const {
  return static_cast<int>(std::lround(designPixels * x_));
}

int TDesignScale::Y(int designPixels) const {
  return static_cast<int>(std::lround(designPixels * y_));
}

}  // namespace sekuvo

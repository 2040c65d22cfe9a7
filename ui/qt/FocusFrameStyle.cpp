/*
 * Lets the base style draw each control first and then adds the focus frame on top of a focused
 * push button.
 */
#include "ui/qt/FocusFrameStyle.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace sekuvo {

TFocusFrameStyle::TFocusFrameStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

void TFocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
  // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
  painter->save();
  QPen pen(option->palette.color(QPalette::Highlight), kFrameWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->setRenderHint(QPainter::Antialiasing, false);
  // The pen straddles the rectangle's edge: half its width inside, half outside.
  const int inset = kFrameInset + kFrameWidth / 2;
  // The inset is 3 + 2 / 2 = 4, so the line starts 3 pixels inside the edge.
  painter->drawRect(option->rect.adjusted(inset, inset, -inset, -inset));
  painter->restore();
}

}  // namespace sekuvo

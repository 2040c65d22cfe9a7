// The focused button is told from the default button: in the program's style a button with the
// keyboard focus draws a frame in the highlight colour inside its border, and the default button
// without the focus does not, in each style the desktop may choose.
#include "ui/qt/FocusFrameStyle.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <memory>

#include "tests/ui/qt/support/UiTesting.h"

namespace sekuvo::test {
namespace {

// Whether the focus frame's ring, halfway along each side of `button`'s picture, has the
// highlight colour.
bool DrawsFocusFrame(QPushButton& button) {
  const QImage picture = button.grab().toImage();
  const QColor highlight = button.palette().color(QPalette::Highlight);
  const int ring = TFocusFrameStyle::kFrameInset;
  const int w = picture.width();
  const int h = picture.height();
  for (const QPoint point : {QPoint(w / 2, ring), QPoint(w / 2, h - 1 - ring), QPoint(ring, h / 2),
                             QPoint(w - 1 - ring, h / 2)}) {
    if (picture.pixelColor(point) != highlight) return false;
  }
  return true;
}

}  // namespace

class FocusFrameStyleTest : public QObject {
  Q_OBJECT

 private slots:
  void theFocusedButtonIsToldFromTheDefaultOne_data() {
    QTest::addColumn<QString>("base");
    for (const QString& key : QStyleFactory::keys()) QTest::newRow(qPrintable(key)) << key;
  }
  void theFocusedButtonIsToldFromTheDefaultOne() {
    QFETCH(QString, base);
    TFocusFrameStyle style(base);
    QDialog window;
    window.setStyle(&style);
    auto* defaultButton = new QPushButton("Verzenden...", &window);
    auto* focused = new QPushButton("Annuleren", &window);
    auto* other = new QPushButton("Openen...", &window);
    int left = 0;
    for (QPushButton* button : {defaultButton, focused, other}) {
      button->setStyle(&style);
      button->setAutoDefault(
          false);  // the default stays on its own button while another has the focus
      button->setGeometry(left, 0, 120, 32);
      left += 130;
    }
    defaultButton->setDefault(true);
    window.resize(400, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    focused->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focused->hasFocus());

    QVERIFY(DrawsFocusFrame(*focused));
    QVERIFY(!DrawsFocusFrame(*defaultButton));
    QVERIFY(!DrawsFocusFrame(*other));
  }
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::FocusFrameStyleTest)

#include "FocusFrameStyle_test.moc"

// The windows as assistive technology reads them through Qt's accessibility interfaces: every
// control named by the label the user sees and described by its help text, the progress bar
// named, the window marked busy while a step runs, and the reading order the visual order.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtDisclaimerDlg.h"
#include "ui/qt/QtMainForm.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// Asks Qt for the object's accessible interface and returns one of its texts. An object without an
// interface gives an empty string, so a check against a non-empty name fails with a readable
// difference instead of a crash. An empty result alone does not prove that an interface exists.
QString Read(QObject* object, QAccessible::Text what) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  return accessible != nullptr ? accessible->text(what) : QString();
}

// The names of the window's accessible children that are shown, in the order a reader meets them.
QStringList ReadingOrder(QWidget& window) {
  QStringList names;
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
  for (int i = 0; i < accessible->childCount(); ++i) {
    QObject* child = accessible->child(i)->object();
    auto* widget = qobject_cast<QWidget*>(child);
    // Children that are no widgets fall out through the null cast. isVisibleTo tells whether the
    // child would show once the window does, so a control hidden on its own account is left out
    // while the window itself need not be on screen.
    if (widget != nullptr && widget->isVisibleTo(&window)) names << child->objectName();
  }
  return names;
}

}  // namespace

// Reads the windows through the same interfaces a screen reader uses, without starting one. Qt
// Test runs init and cleanup around every test function and every data row, so each check starts
// with a new home, task and main window, and a busy state or a shown window cannot leak into the
// next.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // The order matters: the questionnaire must be written into the home before the task gets its
  // path as an argument, and the form is built on a reference to the task.
  void init() {
    home_ = std::make_unique<UiHome>();
    task_ = home_->StartTask({home_->WriteFile("data/opgave.xml", "<opgave/>")});
    form_ = std::make_unique<TQtMainForm>(*task_);
  }
  // Runs backwards through init, so the window goes before the task it refers to, and the home
  // with its files goes last.
  void cleanup() {
    form_.reset();
    task_.reset();
    home_.reset();
  }

  // The description column holds only the beginning of the help text. An empty value does not mean
  // "anything will do": the test then demands that the description is empty.
  void theMainWindowsControlsAreNamedAndDescribed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("descriptionStart");
    QTest::newRow("the address, by its own label") << "edtTo"
                                                   << "Internet e-mailadres"
                                                   << "Het tekstvak \"Internet e-mailadres\"";
    QTest::newRow("the questionnaire") << "edtFileIn"
                                       << "Bestandsnaam te beveiligen ingevulde vragenlijst"
                                       << "Invoervak";
    QTest::newRow("the number") << "edtMessageId"
                                << "Toegekend berichtnummer"
                                << "Het tekstvak \"Toegekend berichtnummer\"";
    // The button's caption holds an ampersand for its shortcut key, "&Verzenden..."; the
    // accessible name must come without it.
    QTest::newRow("a button") << "btnSend"
                              << "Verzenden..."
                              << "Indrukken van de knop \"Verzenden...\"";
    QTest::newRow("the progress") << "prgSecure"
                                  << "Voortgang van het beveiligen"
                                  << "";
  }
  void theMainWindowsControlsAreNamedAndDescribed() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, descriptionStart);
    QWidget* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(Read(widget, QAccessible::Name), name);
    const QString description = Read(widget, QAccessible::Description);
    // QString::startsWith accepts every text when given an empty prefix, so the row without a
    // description needs its own check on emptiness.
    QVERIFY2(descriptionStart.isEmpty() ? description.isEmpty()
                                        : description.startsWith(descriptionStart),
             qPrintable(description));
  }

  void theReadingOrderIsTheVisualOrder() {
    form_->show();
    // The progress bar prgSecure is absent from the list because it is hidden while no step runs.
    // A new visible control, or a change in the order of the accessible children, has to be
    // entered here at the place where the user sees it.
    QCOMPARE(ReadingOrder(*form_),
             (QStringList{"imgSecure", "imgLogo", "lblZEB", "stcSepLine", "lblTo", "edtTo",
                          "lblFileIn", "edtFileIn", "lblFileOut", "edtFileOut", "lblMessageId",
                          "edtMessageId", "btnConfig", "btnOpen", "btnSend", "btnClose"}));
  }

  void theWindowIsBusyWhileAStepRuns() {
    // One interface is kept and asked for its state three times, so the busy flag has to follow
    // the form's logic and cannot be a value fixed when the interface was made.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    QCOMPARE(window->role(), QAccessible::Dialog);
    QVERIFY(!window->state().busy);
    form_->Logic().SetBusy();
    QVERIFY(window->state().busy);
    form_->Logic().TaskDone(true, true);
    QVERIFY(!window->state().busy);
  }

  void theOtherWindowsNameTheirControls() {
    // Both dialogs are only constructed, not shown, so names and descriptions must be in place
    // when the constructor returns.
    TQtSelectProductDialog dialog;
    QCOMPARE(Read(dialog.cbxMapiProducts, QAccessible::Name), QString("E-mailprogramma"));
    QCOMPARE(Read(dialog.edtRespondentID, QAccessible::Name), QString("Uw kenmerk"));
    QVERIFY(Read(dialog.chkRemember, QAccessible::Description).startsWith("Met het selectievakje"));
    TQtDisclaimerDlg disclaimer;
    QCOMPARE(Read(disclaimer.mmoDisclaimer, QAccessible::Name),
             QString("Copyright, aansprakelijkheid en licentie"));
  }

 private:
  std::unique_ptr<UiHome> home_;
  std::unique_ptr<TTask> task_;
  std::unique_ptr<TQtMainForm> form_;
};

}  // namespace sekuvo::test

// The test class is declared in a .cpp file, so the moc output has to be included at the end of
// this same file for its Q_OBJECT code to be compiled.
SEKUVO_UI_TEST_MAIN(sekuvo::test::AccessibilityTest)

#include "Accessibility_test.moc"

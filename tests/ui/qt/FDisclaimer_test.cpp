// The disclaimer window: its caption and text from the numbered texts, and how it closes.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/MultLang.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtDisclaimerDlg.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {

// Builds the disclaimer window with the built-in texts and with a small language module, then
// closes it in three ways. The texts are read from the widgets without showing the window; the
// closing test runs it modally and acts from a script queued beforehand. A module has to be loaded
// before the dialog is constructed, and cleanup unloads it again so that the next test starts with
// the built-in texts.
class DisclaimerTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { UnloadLanguageModule(); }

  void showsTheCopyrightAndTheAddressOnLinesOfTheirOwn() {
    TQtDisclaimerDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("Sekuvo - Copyright, aansprakelijkheid en licentie"));
    QCOMPARE(dialog.btnOK->text(), QString("OK"));
    QCOMPARE(dialog.mmoDisclaimer->toPlainText().split('\n'),
             (QStringList{" ", "", "Copyright © Zebhuis. Alle rechten voorbehouden.", "",
                          "https://www.zebhuis.example/sekuvo/"}));
    QVERIFY(dialog.mmoDisclaimer->isReadOnly());
  }

  void aLanguageModuleReplacesCaptionAndTextButNotThePrefix() {
    UiHome home;
    // Numbers 65292 to 65295 are joined into one text. The escaped \x20 keeps the space at the end
    // of the first sentence, which the second one follows on the same line; each \n\r gives two
    // line breaks, hence the empty lines expected below.
    home.WriteFile(
        "bin/sekuvo.XX",
        "65290 = Legal\n65291 = Fine\n65292 = First sentence.\\x20\n"
        "65293 = Second sentence.\n65294 = \\n\\r(c) Maker\n65295 = \\n\\rmaker.example\n");
    QVERIFY(LoadLanguageModuleBeside(home.ProgramFile(), "XX"));
    TQtDisclaimerDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("Sekuvo - Legal"));
    QCOMPARE(dialog.btnOK->text(), QString("Fine"));
    QCOMPARE(
        dialog.mmoDisclaimer->toPlainText().split('\n'),
        (QStringList{"First sentence. Second sentence.", "", "(c) Maker", "", "maker.example"}));
  }

  void closesWithOkOnlyThroughItsButton_data() {
    QTest::addColumn<int>("how");  // 0 the OK button, 1 Enter in the text, 2 the close box
    QTest::addColumn<bool>("withOk");
    QTest::newRow("OK button") << 0 << true;
    QTest::newRow("Enter in the text presses OK") << 1 << true;
    QTest::newRow("close box") << 2 << false;
  }

  void closesWithOkOnlyThroughItsButton() {
    QFETCH(int, how);
    QFETCH(bool, withOk);
    TQtDisclaimerDlg dialog;
    ModalScript script;
    // Queued before ShowDisclaimer, because that call returns only after the window has closed.
    script.Then([&dialog, how](QWidget&) {
      switch (how) {
        case 0:
          QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
          break;
        case 1:
          // The text has the focus here, so this row shows that a read-only multi-line field
          // passes Enter on to the button instead of keeping it.
          dialog.mmoDisclaimer->setFocus();
          QTest::keyClick(dialog.mmoDisclaimer, Qt::Key_Return);
          break;
        default:
          dialog.close();
      }
    });
    QCOMPARE(dialog.ShowDisclaimer(), withOk);
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::DisclaimerTest)

#include "FDisclaimer_test.moc"

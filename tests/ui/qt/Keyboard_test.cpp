// The windows from the keyboard: Tab goes through each window from top to bottom and left to
// right, every mnemonic is unique within its window (in Dutch and in English), and Shift+F1
// gives the window's own help.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "platform/MultLang.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtDisclaimerDlg.h"
#include "ui/qt/QtMainForm.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// The names of the controls in the Tab chain, in order, starting at the first.
QStringList TabOrder(QWidget& window, QWidget& first) {
  QStringList names;
  QWidget* widget = &first;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window) &&
        widget->window() == &window) {
      names << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != &first);
  return names;
}

// The captions of a window that carry a mnemonic, by their letter; every letter once.
QString DoubleMnemonics(QWidget& window) {
  std::map<QChar, QStringList> byLetter;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    const qsizetype mark = text.indexOf('&');
    if (mark < 0 || mark + 1 >= text.size()) continue;
    byLetter[text[mark + 1].toLower()] << text;
  }
  QString doubles;
  for (const auto& [letter, captions] : byLetter) {
    if (captions.size() > 1) doubles += captions.join(" / ") + "; ";
  }
  return doubles;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { UnloadLanguageModule(); }

  void tabGoesFromTopToBottom_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("main window") << "TQtMainForm"
                                 << QStringList{"edtTo",        "edtFileIn", "edtFileOut",
                                                "edtMessageId", "btnConfig", "btnOpen",
                                                "btnSend",      "btnClose"};
    QTest::newRow("configuration")
        << "TQtSelectProductDialog"
        << QStringList{
               "edtRespondentID", "rbtAuto",     "cbxMapiProducts", "chkMapiAddressHandling",
               "rbtManual",       "chkRemember", "btnDisclaim",     "btnOk",
               "btnCancel"};
    QTest::newRow("disclaimer") << "TQtDisclaimerDlg" << QStringList{"mmoDisclaimer", "btnOK"};
  }

  void tabGoesFromTopToBottom() {
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    UiHome home;
    std::unique_ptr<TTask> task = home.StartTask({});
    std::unique_ptr<QWidget> shown = Make(window, *task);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    auto* first = shown->findChild<QWidget*>(order.front());
    QVERIFY(first != nullptr);
    QCOMPARE(TabOrder(*shown, *first), order);
  }

  void everyMnemonicIsUniqueInItsWindow_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("language");  // empty: Dutch
    for (const char* language : {"", "EN"}) {
      for (const char* window : {"TQtMainForm", "TQtSelectProductDialog"}) {
        QTest::newRow((std::string(window) + " " + (*language ? language : "NL")).c_str())
            << window << language;
      }
    }
  }

  void everyMnemonicIsUniqueInItsWindow() {
    QFETCH(QString, window);
    QFETCH(QString, language);
    if (!language.isEmpty()) {
      QVERIFY(LoadLanguageModuleBeside(SEKUVO_SOURCE_DIR "/resources/lang/sekuvo",
                                       FromQString(language)));
    }
    UiHome home;
    std::unique_ptr<TTask> task = home.StartTask({});
    std::unique_ptr<QWidget> shown = Make(window, *task);
    QCOMPARE(DoubleMnemonics(*shown), QString());
    if (auto* form = dynamic_cast<TQtMainForm*>(shown.get()); form != nullptr) {
      // The captions the buttons change to after a send or in file mode.
      form->btnClose->setText(ToQString(WindowText("TQtMainForm.btnClose.DoneCaption")));
      form->btnSend->setText(ToQString(WindowText("TQtMainForm.btnSend.SaveCaption")));
      QCOMPARE(DoubleMnemonics(*shown), QString());
    }
  }

  void shiftF1GivesTheWindowsHelp_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("text");
    QTest::newRow("main window")
        << "TQtMainForm"
        << "Het programma \"Beveiligen en verzenden van de ingevulde vragenlijst\" beveiligt de "
           "ingevulde vragenlijst door hem te versleutelen. Vervolgens wordt de vragenlijst ter "
           "verzending over Internet aangeboden aan uw e-mailprogramma.";
    QTest::newRow("configuration")
        << "TQtSelectProductDialog"
        << "Het dialoogvenster \"Configureren beveiligen en verzenden\" geeft weer hoe de "
           "ingevulde vragenlijst via Internet e-mail naar het ZEB moet worden gezonden.";
  }

  void shiftF1GivesTheWindowsHelp() {
    QFETCH(QString, window);
    QFETCH(QString, text);
    UiHome home;
    std::unique_ptr<TTask> task = home.StartTask({});
    std::unique_ptr<QWidget> shown = Make(window, *task);
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    // Asked for from a control that has a help text of its own.
    QWidget* control =
        shown->findChild<QWidget*>(window == "TQtMainForm" ? "btnOpen" : "edtRespondentID");
    control->setFocus();
    ModalScript script;
    script.ThenBox();
    QTest::keyClick(control, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(script.Boxes().size(), size_t{1});
    QCOMPARE(ToQString(script.Boxes()[0].text), text);
  }

  // The main window from the keyboard alone: Enter opens the dialog, the chosen questionnaire
  // puts the focus on the default button, and Enter then saves it; at no point has "Annuleren"
  // the focus, so that Enter or Space never ends the run unsent.
  void enterChoosesAFileAndThenSendsIt() {
    UiHome home;
    home.ChooseFileMode();
    const std::string questionnaire = home.WriteFile("data/opgave.xml", "<opgave/>\r\n");
    std::unique_ptr<TTask> task = home.StartTask({});
    TQtMainForm form(*task);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ModalScript script;

    script.ThenFileDialog(questionnaire);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form.edtFileIn->text(), ToQString(questionnaire));
    // Back from the dialog, the window is active again.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.focusWidget(), form.btnSend);
    QVERIFY(form.btnSend->isDefault());

    script.ThenFileDialog(home.At("data/uit.txt"));
    script.ThenBox();  // the save dialog asks before it makes a new file
    script.ThenBox();  // the closing message
    QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    QVERIFY(script.Boxes().size() == 2 &&
            script.Boxes()[1].text.find("opgeslagen als") != std::string::npos);
    QVERIFY(form.isVisible());
    QVERIFY(task->Parameters().Success);
    QVERIFY(!home.ReadFile("data/uit.txt").empty());
    QCOMPARE(form.focusWidget(), form.edtMessageId);
  }

  // A choice that fails (the file is gone) leaves the focus on "Openen...", to choose again.
  void aFailedChoiceLeavesTheFocusOnOpen() {
    UiHome home;
    std::unique_ptr<TTask> task = home.StartTask({});
    TQtMainForm form(*task);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.btnClose->setFocus();
    form.Logic().SelectFile(home.At("data/weg.xml"));
    QCOMPARE(form.focusWidget(), form.btnOpen);
    QVERIFY(form.btnOpen->isDefault());
  }

 private:
  static std::unique_ptr<QWidget> Make(const QString& window, TTask& task) {
    if (window == "TQtMainForm") return std::make_unique<TQtMainForm>(task);
    if (window == "TQtSelectProductDialog") {
      auto dialog = std::make_unique<TQtSelectProductDialog>();
      dialog->Logic().FillProviders({"Recorder"});
      return dialog;
    }
    return std::make_unique<TQtDisclaimerDlg>();
  }
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::KeyboardTest)

#include "Keyboard_test.moc"

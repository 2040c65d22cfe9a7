// The configuration dialog as a person uses it: the exchange fields in and out, the switch
// between sending and saving, the help texts of its controls and the disclaimer.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "os/Files.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// Two entries make 0 and 1 the valid indexes and 2 the first one beyond the list.
const std::vector<std::string> kMailPrograms = {"Eerste mailprogramma", "Tweede mailprogramma"};

// Sends a real mouse press and release, so a disabled button does not react. When the button opens
// a modal window, the call returns only after that window has closed.
void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

// A test fills the fields of Logic(), queues steps in a ModalScript and then calls RunModal, which
// does not return until the dialog closes. The steps therefore have to be queued beforehand, and
// one of them has to close the dialog. What the person chose is read from Logic() afterwards.
class ConfigDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void okTakesTheChoicesBack() {
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().SelectedIndex = 0;
    dialog.Logic().RespondentIdText = "K-123";
    dialog.Logic().RememberSettings = true;
    dialog.Logic().UseMapi = true;
    ModalScript script;
    script.Then([&dialog](QWidget&) {
      QCOMPARE(dialog.edtRespondentID->text(), QString("K-123"));
      QVERIFY(dialog.chkRemember->isChecked());
      // Emptied first, so that the result does not depend on where the cursor stands in the old
      // text.
      dialog.edtRespondentID->clear();
      QTest::keyClicks(dialog.edtRespondentID, "K-456");
      dialog.cbxMapiProducts->setCurrentIndex(1);
      // One click has to end in choice 1, the checked state, so the box starts unchecked when the
      // test leaves AddressHandlingChoice alone.
      QTest::mouseClick(dialog.chkMapiAddressHandling, Qt::LeftButton);
      // RememberSettings was set to true above, so this click clears the box and false comes back.
      QTest::mouseClick(dialog.chkRemember, Qt::LeftButton);
      Press(dialog.btnOk);
    });
    QVERIFY(dialog.RunModal());
    QCOMPARE(dialog.Logic().RespondentIdText, std::string("K-456"));
    QCOMPARE(dialog.Logic().SelectedIndex, 1);
    QCOMPARE(dialog.Logic().AddressHandlingChoice, uint8_t{1});
    QVERIFY(!dialog.Logic().RememberSettings);
    QVERIFY(dialog.Logic().UseMapi);
  }

  void everyOtherWayOutLeavesTheFieldsAlone_data() {
    QTest::addColumn<int>("how");  // 0 Cancel, 1 Escape, 2 the close box
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
  }

  void everyOtherWayOutLeavesTheFieldsAlone() {
    QFETCH(int, how);
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().SelectedIndex = 1;
    dialog.Logic().RespondentIdText = "K-123";
    ModalScript script;
    script.Then([&dialog, how](QWidget&) {
      // The controls are changed before leaving, so they differ from the fields. The old values
      // can only survive if the dialog writes the fields on OK and not while the person types or
      // clicks.
      QTest::keyClicks(dialog.edtRespondentID, "-gewijzigd");
      QTest::mouseClick(dialog.rbtManual, Qt::LeftButton);
      if (how == 0) Press(dialog.btnCancel);
      if (how == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
      if (how == 2) dialog.close();
    });
    QVERIFY(!dialog.RunModal());
    QCOMPARE(dialog.Logic().RespondentIdText, std::string("K-123"));
    QCOMPARE(dialog.Logic().SelectedIndex, 1);
    // The test does not set UseMapi: true is its starting value, and the click on rbtManual has
    // not reached it.
    QVERIFY(dialog.Logic().UseMapi);
  }

  void addressHandlingChoiceInAndOut_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("stored");
    // Not a round trip: 0 shows a checked box, and OK stores a checked box as 1, so the value
    // changes although the person touched nothing. The values 1 and 2 come back as they went in.
    QTest::newRow("0, as the registry may hold it, reads as the clipboard") << 0 << true << 1;
    QTest::newRow("1, the clipboard") << 1 << true << 1;
    QTest::newRow("2, passed to the mail program") << 2 << false << 2;
  }

  void addressHandlingChoiceInAndOut() {
    QFETCH(int, choice);
    QFETCH(bool, checked);
    QFETCH(int, stored);
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().AddressHandlingChoice = static_cast<uint8_t>(choice);
    ModalScript script;
    bool shownChecked = false;
    script.Then([&](QWidget&) {
      // Read while the dialog is open and compared after it has closed.
      shownChecked = dialog.chkMapiAddressHandling->isChecked();
      Press(dialog.btnOk);
    });
    QVERIFY(dialog.RunModal());
    QCOMPARE(shownChecked, checked);
    // The column holds an int, and QCOMPARE wants the same type on both sides.
    QCOMPARE(int(dialog.Logic().AddressHandlingChoice), stored);
  }

  void theSelectionStartsInTheList_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("shown");
    // With two programs in the list, -1 and 2 both fall outside it and end at the first entry, 0.
    QTest::newRow("none") << -1 << 0;
    QTest::newRow("beyond the list") << 2 << 0;
    QTest::newRow("the second") << 1 << 1;
  }

  void theSelectionStartsInTheList() {
    QFETCH(int, selected);
    QFETCH(int, shown);
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().SelectedIndex = selected;
    ModalScript script;
    // OK is pressed with nothing touched, so the index that comes back is the one the dialog chose
    // when it opened.
    script.Then([&](QWidget&) { Press(dialog.btnOk); });
    QVERIFY(dialog.RunModal());
    QCOMPARE(dialog.Logic().SelectedIndex, shown);
  }

  void withoutMailProgramsOnlySavingAsAFileIsLeft() {
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders({});
    // Sending is asked for on purpose: with an empty list the dialog has to overrule it, show
    // rbtManual as chosen and give back false.
    dialog.Logic().UseMapi = true;
    ModalScript script;
    script.Then([&](QWidget&) {
      QVERIFY(dialog.rbtManual->isChecked());
      QVERIFY(dialog.rbtManual->isEnabled());
      QVERIFY(!dialog.rbtAuto->isEnabled());
      QVERIFY(!dialog.cbxMapiProducts->isEnabled());
      QVERIFY(!dialog.chkMapiAddressHandling->isEnabled());
      QVERIFY(dialog.btnOk->isDefault());
      dialog.edtRespondentID->setFocus();
      // Return in the edit field sets off the default button. No button is clicked in this test,
      // so RunModal gives true only if btnOk is that default.
      QTest::keyClick(dialog.edtRespondentID, Qt::Key_Return);
    });
    QVERIFY(dialog.RunModal());
    QVERIFY(!dialog.Logic().UseMapi);
    // In an empty list there is no first entry to fall back on, so the index is -1 here and not 0.
    QCOMPARE(dialog.Logic().SelectedIndex, -1);
  }

  void okWithNothingSelectedGivesMinusOne() {
    TQtSelectProductDialog dialog;
    // UseMapi is left at its starting value here, and OK is clicked with the mouse. The index has
    // to be -1 by this way as well.
    dialog.Logic().FillProviders({});
    ModalScript script;
    script.Then([&](QWidget&) { Press(dialog.btnOk); });
    QVERIFY(dialog.RunModal());
    QCOMPARE(dialog.Logic().SelectedIndex, -1);
  }

  void savingByHandLocksTheMailProgramChoice() {
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    // Choice 1 makes the check box start checked, which the later check needs to show that
    // disabling and enabling did not clear it.
    dialog.Logic().AddressHandlingChoice = 1;
    ModalScript script;
    script.Then([&](QWidget&) {
      QTest::mouseClick(dialog.rbtManual, Qt::LeftButton);
      QVERIFY(!dialog.rbtAuto->isChecked());
      QVERIFY(!dialog.cbxMapiProducts->isEnabled());
      // In Qt a disabled parent disables its children too. The panel stays enabled, so the check
      // box on it has to be disabled by itself.
      QVERIFY2(dialog.pnlMapiAddressHandling->isEnabled(), "the explanation stays readable");
      QVERIFY(!dialog.chkMapiAddressHandling->isEnabled());
      QTest::mouseClick(dialog.rbtAuto, Qt::LeftButton);
      QVERIFY(!dialog.rbtManual->isChecked());
      QVERIFY(dialog.cbxMapiProducts->isEnabled());
      QVERIFY(dialog.pnlMapiAddressHandling->isEnabled());
      QVERIFY(dialog.chkMapiAddressHandling->isEnabled());
      QVERIFY2(dialog.chkMapiAddressHandling->isChecked(), "the check box keeps its state");
      // Back to saving by hand before OK, so that UseMapi has to come back as false.
      QTest::mouseClick(dialog.rbtManual, Qt::LeftButton);
      Press(dialog.btnOk);
    });
    QVERIFY(dialog.RunModal());
    QVERIFY(!dialog.Logic().UseMapi);
  }

  void anIdentificationFromTheCallerCanBeReadButNotChanged() {
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().RespondentIdText = "K-123";
    dialog.Logic().RespondentIdEditable = false;
    ModalScript script;
    script.Then([&](QWidget&) {
      QCOMPARE(dialog.edtRespondentID->text(), QString("K-123"));
      QVERIFY(dialog.edtRespondentID->isReadOnly());
      // Disabling the group box also disables the edit field inside it, on top of the field being
      // read-only.
      QVERIFY(!dialog.grpRespondent->isEnabled());
      // Had this key been taken, the text would have gained a 9, and OK would have brought it back
      // in RespondentIdText.
      QTest::keyClicks(dialog.edtRespondentID, "9");
      Press(dialog.btnOk);
    });
    QVERIFY(dialog.RunModal());
    QCOMPARE(dialog.Logic().RespondentIdText, std::string("K-123"));
  }

  void closingRestoresTheCurrentDirectory() {
    UiHome home;
    // Read before the dialog is constructed, so a change made by the constructor would be noticed
    // too.
    const std::string start = os::GetCurrentDirectory();
    TQtSelectProductDialog dialog;
    ModalScript script;
    script.Then([&](QWidget&) {
      // The current directory belongs to the whole process. The step moves it while the dialog is
      // open, as a file dialog might.
      QVERIFY(os::SetCurrentDirectory(home.At("data")));
      Press(dialog.btnCancel);
    });
    dialog.RunModal();
    // The dialog object still exists here, so the directory has to be restored by the time
    // RunModal returns, not in the destructor.
    QCOMPARE(os::GetCurrentDirectory(), start);
  }

  void theDisclaimerOpensAndClosesOverTheDialog() {
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    dialog.Logic().RespondentIdText = "K-123";
    ModalScript script;
    QString disclaimerTitle;
    script.Then([&](QWidget&) {
      // This call blocks while the disclaimer is open. The second step runs inside it and closes
      // the disclaimer, and only then do the checks below follow.
      Press(dialog.btnDisclaim);
      QCOMPARE(dialog.edtRespondentID->text(), QString("K-123"));
      QVERIFY(dialog.isVisible());
      Press(dialog.btnOk);
    });
    // Queued before RunModal, because the first step cannot go on until this one has closed the
    // disclaimer.
    script.Then([&](QWidget& disclaimer) {
      disclaimerTitle = disclaimer.windowTitle();
      QCOMPARE(disclaimer.parentWidget(), &dialog);
      // The button is found by its object name, btnOK, which is spelled differently from the
      // dialog's own btnOk.
      QTest::mouseClick(disclaimer.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QVERIFY(dialog.RunModal());
    QCOMPARE(disclaimerTitle, QString("Sekuvo - Copyright, aansprakelijkheid en licentie"));
    QCOMPARE(dialog.Logic().RespondentIdText, std::string("K-123"));
  }

  // The rows cover controls with a help text of their own and controls that fall back: the
  // identification field and the label get the text of their group, and the disclaimer button gets
  // the text of the whole dialog. The texts are compared in full, so a changed letter or space
  // fails the row.
  void helpExplainsEachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("whatsThis");  // the title bar's help button rather than F1
    QTest::addColumn<QString>("text");
    QTest::newRow("a button without a topic: the dialog")
        << "btnDisclaim" << false
        << "Het dialoogvenster \"Configureren beveiligen en verzenden\" geeft weer hoe de "
           "ingevulde vragenlijst via Internet e-mail naar het ZEB moet worden gezonden.";
    QTest::newRow("the identification: its group")
        << "edtRespondentID" << false
        << "In het vak \"Uw gegevens\" kunt u de gegevens invullen, die uw opgave "
           "identificeren.";
    QTest::newRow("a label in the choices: its group")
        << "lblMapiProducts" << true
        << "In het vak \"Als e-mail via Internet naar ZEB verzenden door\" kiest u het "
           "e-mailprogramma dat wordt aangestuurd om berichten over Internet te verzenden. Als u "
           "een Microsoft Internet Explorer gebruikt, kan het aldaar onder Internet-opties "
           "ingestelde e-mailprogramma ook van belang zijn.";
    QTest::newRow("automatic sending")
        << "rbtAuto" << false
        << "Door het keuzerondje \"Automatisch aansturen van uw e-mailprogramma via MAPI\" te "
           "selecteren, wordt een poging gedaan uw ingevulde vragenlijst automatisch beveiligd "
           "te verzenden. Dat gaat niet altijd in één keer goed. Sommige e-mailprogramma's "
           "moeten eerst voor MAPI-ondersteuning worden geconfigureerd. Als u de beschikking "
           "heeft over Microsoft Word, probeer dan eerst de menu-opdracht \"Verzenden naar\" in "
           "dat programma werkend te krijgen. Daarna kunt u dit programma opnieuw configureren.";
    QTest::newRow("saving by hand")
        << "rbtManual" << true
        << "Als u het keuzerondje \"Handmatig opslaan als bestand en zelf mailen\" selecteert, "
           "kunt u de te verzenden vragenlijst als bestand opslaan en dit bestand dan als "
           "bijlage zelf handmatig met uw e-mailprogramma verzenden.";
    // The quoted name in this text is the caption of the label beside the box, since a combo box
    // has no caption of its own.
    QTest::newRow("the mail program box: the label's caption")
        << "cbxMapiProducts" << false
        << "Met de keuzelijst \"E-mailprogramma\" selecteert u het e-mailprogramma dat u "
           "gebruikt om berichten over Internet te verzenden. Programma-instellingen van "
           "eventueel op uw computer aanwezige Microsoft Internet voorzieningen (Internet "
           "Explorer Eigenschappen, Windows Instellingen Configuratiescherm "
           "\"Internet-opties\") kunnen daarbij ook van belang zijn.";
    QTest::newRow("the clipboard")
        << "chkMapiAddressHandling" << false
        << "Door het selectievakje \"E-mailadres als plakbare tekst op klembord kopiëren\" aan "
           "te vinken, zal de tekst op uw actuele klembord worden vervangen door het e-mailadres "
           "van het ZEB. Dat gebeurt zodra u opdracht tot \"Verzenden\" geeft. Het adres wordt "
           "dan niet meer automatisch aan uw e-mailprogramma doorgegeven. Dit kan nodig zijn "
           "als uw e-mailprogramma geen doorgegeven e-mailadressen accepteert.";
    QTest::newRow("remembering")
        << "chkRemember" << false
        << "Met het selectievakje \"Deze instellingen onthouden\" geeft u aan of de nu gekozen "
           "instellingen bewaard moeten blijven zodra u op de knop \"OK\" drukt. Maak het vak "
           "leeg als u wilt dat bewaarde instellingen gewist worden.";
    QTest::newRow("OK") << "btnOk" << false
                        << "Door de knop \"OK\" in te drukken, sluit u dit venster. De getoonde "
                           "instellingen worden toegepast.";
    QTest::newRow("Cancel") << "btnCancel" << true
                            << "Door de knop \"Annuleren\" in te drukken, sluit u dit venster. "
                               "De oude instellingen blijven toegepast.";
  }

  void helpExplainsEachControl() {
    QFETCH(QString, control);
    QFETCH(bool, whatsThis);
    QFETCH(QString, text);
    TQtSelectProductDialog dialog;
    dialog.Logic().FillProviders(kMailPrograms);
    ModalScript script;
    script.Then([&](QWidget&) {
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      // The search goes by object name, so the names in the table have to match those set in the
      // dialog. A renamed control gives null and fails the next check.
      auto* widget = dialog.findChild<QWidget*>(control);
      QVERIFY(widget != nullptr);
      // The help text appears in a message box on top of the dialog. The step queued with ThenBox
      // deals with that box, after which this step goes on and cancels the dialog.
      AskForHelp(*widget, whatsThis);
      Press(dialog.btnCancel);
    });
    script.ThenBox();
    dialog.RunModal();
    // Exactly one box: a request that is answered by both the control and its group would show up
    // here as two.
    QCOMPARE(script.Boxes().size(), size_t{1});
    QCOMPARE(ToQString(script.Boxes()[0].text), text);
    QCOMPARE(script.Boxes()[0].caption, std::string("Configureren beveiligen en verzenden"));
    QCOMPARE(script.Boxes()[0].icon, QMessageBox::Information);
  }
};

}  // namespace sekuvo::test

// Stands outside the namespace, hence the qualified class name. The moc output is included after
// it because the class with Q_OBJECT is defined in this .cpp file.
SEKUVO_UI_TEST_MAIN(sekuvo::test::ConfigDialogTest)

#include "GetPrefs_test.moc"

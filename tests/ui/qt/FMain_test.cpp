// The main window as a person uses it: a questionnaire known at start, chosen with the open
// dialog or dropped from the file manager, sent to the recording mail program or saved as a
// file, a failed hand-over, a close while a step runs, the help texts and the configuration.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "platform/MultLang.h"
#include "task/FTask.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtMainForm.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

const std::string kQuestionnaire = "<opgave><omzet>987</omzet></opgave>\r\n";
// Stands before the message number in the window but not in the mail subject. It is nine
// characters long, a length the test of saving counts on.
const char* const kSentPrefix = "Sekuvo - ";

// The click is delivered at once, so the call returns only after everything the button started,
// modal boxes included, has ended. Scripts and timers must therefore be set up before it.
void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A generated questionnaire large enough to be secured for a second or more.
std::string LargeQuestionnaire(size_t mebibytes) {
  // Shifting by 20 turns mebibytes into bytes: 24 becomes 25165824. Each line carries the offset
  // at which it starts, 0 for the first and 33 for the second, so no two lines are equal. The last
  // line may run a little past the requested size.
  std::string text;
  text.reserve(mebibytes << 20);
  while (text.size() < (mebibytes << 20)) {
    text += "<regel nr=\"" + std::to_string(text.size()) + "\">omzet 987</regel>\r\n";
  }
  return text;
}

// The files left in the private temporary directory.
std::vector<std::string> TemporaryFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Folders do not count, so an empty subfolder left behind still gives an empty list.
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

// Compares whole lines; part of a log message is not found.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Where a drop onto `widget` of the form lands, in the form's coordinates.
QPoint CentreOf(QWidget& form, QWidget& widget) {
  return widget.mapTo(&form, widget.rect().center());
}

}  // namespace

// Drives the real main window with mouse, keys and drops, and judges it by its controls, the
// program's log and what the recording mail program received. Most tests prepare the home, call
// Open, queue the expected dialogs in a ModalScript and then press a button. The queue has to
// follow the order in which the program shows its dialogs.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Leaves the window unopened, because mail programs, file mode and the language module have to
  // be settled by a test before its task starts.
  void init() {
    home_ = std::make_unique<UiHome>();
    questionnaire_ = home_->WriteFile("data/opgave.xml", kQuestionnaire);
  }
  // The window goes before its task and the task before the home. The language module is not owned
  // by any of them and is unloaded separately, so the English test does not change the language of
  // another.
  void cleanup() {
    form_.reset();
    task_.reset();
    home_.reset();
    UnloadLanguageModule();
  }

  void aKnownQuestionnaireIsValidatedAtStart() {
    Open({questionnaire_});
    QCOMPARE(form_->edtFileIn->text(), ToQString(questionnaire_));
    QVERIFY(form_->btnSend->isEnabled());
    QVERIFY(form_->btnSend->isDefault());
    // Once a questionnaire is accepted the choice is locked: no open button and a read-only name.
    // Later tests rely on this pair to tell whether a choice was made.
    QVERIFY(!form_->btnOpen->isEnabled());
    QVERIFY(form_->edtFileIn->isReadOnly());
    QCOMPARE(form_->btnSend->text(), QString("&Verzenden..."));
    QCOMPARE(form_->edtTo->text(), QString("ontvangst@zebdal.example"));
    QVERIFY(Contains(home_->LogMessages(), "Info: Validate on task parameters: ok"));
  }

  void aMissingQuestionnaireShowsTheLastError() {
    ModalScript script;
    script.ThenBox();
    Open({"/FileToSecure:" + home_->At("data/weg.xml")});
    // Open waits only until the window is exposed, and the box may come after that, so the test
    // waits for it before reading its text.
    QVERIFY(WaitUntil([&] { return !script.Boxes().empty(); }));
    QCOMPARE(script.Boxes()[0].text,
             "De ingevulde vragenlijst \"" + home_->At("data/weg.xml") + "\" is niet gevonden.");
    QVERIFY(!form_->btnSend->isEnabled());
    QVERIFY(form_->btnOpen->isEnabled());
    QVERIFY(form_->btnOpen->isDefault());
    QVERIFY(!form_->edtFileIn->isReadOnly());
  }

  void afterAFailedQuietAttemptNothingIsValidatedAgain() {
    task_ = home_->StartTask({questionnaire_});
    // The flag has to be set between the start of the task and the construction of the form, which
    // is why this test does not use Open.
    task_->QuietAttemptFailed = true;
    form_ = std::make_unique<TQtMainForm>(*task_);
    QVERIFY(!form_->btnSend->isEnabled());
    // The name is still shown; only the validation is left out.
    QCOMPARE(form_->edtFileIn->text(), ToQString(questionnaire_));
    QVERIFY(!Contains(home_->LogMessages(), "Info: Validate on task parameters: ok"));
  }

  // A questionnaire removed after it was chosen: one Dutch box that names it, and the window
  // lets another be chosen.
  void aQuestionnaireGoneAfterTheChoiceCanBeChosenAgain() {
    Open({questionnaire_});
    QVERIFY(form_->btnSend->isEnabled());
    // Removed after the validation at start has passed, so it is the send button that first meets
    // the missing file.
    std::filesystem::remove(questionnaire_);
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    QCOMPARE(script.Boxes().size(), size_t{1});
    QCOMPARE(ToQString(script.Boxes()[0].text),
             ToQString("De ingevulde vragenlijst \"" + questionnaire_ + "\" is niet gevonden."));
    QVERIFY(form_->btnOpen->isEnabled());
    QVERIFY(!form_->edtFileIn->isReadOnly());
    QCOMPARE(form_->focusWidget(), form_->btnOpen);
  }

  void theOpenDialogChoosesTheQuestionnaire() {
    Open({});
    QVERIFY(!form_->btnSend->isEnabled());
    ModalScript script;
    QString title;
    QStringList filters;
    // A failed check inside this function leaves only the function, not the test. Title and
    // filters are therefore carried out of it and compared once the dialog has closed.
    script.Then([&](QWidget& modal) {
      auto& dialog = static_cast<QFileDialog&>(modal);
      title = dialog.windowTitle();
      filters = dialog.nameFilters();
      // Qt's own file dialog has a name field with this object name, whereas a native one offers
      // no such child to type into.
      QVERIFY(dialog.findChild<QLineEdit*>("fileNameEdit") != nullptr);
      EnterFileName(dialog, ToQString(questionnaire_));
    });
    Press(form_->btnOpen);
    QCOMPARE(title, QString("Openen te beveiligen ingevulde vragenlijst"));
    QCOMPARE(filters, QStringList{"Ingevulde ZEB-vragenlijsten (*)"});
    QCOMPARE(form_->edtFileIn->text(), ToQString(questionnaire_));
    QVERIFY(form_->btnSend->isEnabled());
    QVERIFY(!form_->btnOpen->isEnabled());
    QVERIFY(form_->edtFileIn->isReadOnly());
  }

  void droppedPathsSelectTheQuestionnaire_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("selected");  // empty: nothing selected
    QTest::newRow("one file") << QStringList{"data/opgave.xml"} << "data/opgave.xml";
    // The first path dropped is not the first by name: sorting would put derde.xml in front, so
    // the row shows that the order of the drop decides.
    QTest::newRow("three files: only the first")
        << QStringList{"data/tweede.xml", "data/opgave.xml", "data/derde.xml"} << "data/tweede.xml";
    QTest::newRow("a folder is ignored") << QStringList{"data"} << "";
  }

  void droppedPathsSelectTheQuestionnaire() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, selected);
    home_->WriteFile("data/tweede.xml", kQuestionnaire);
    home_->WriteFile("data/derde.xml", kQuestionnaire);
    Open({});
    QStringList paths;
    for (const QString& path : dropped) paths << ToQString(home_->At(FromQString(path)));
    // The drop has to be delivered in every row, the folder included; whether it selects anything
    // is decided when the messages are processed, in the next step.
    QVERIFY(DropPaths(*form_, paths, CentreOf(*form_, *form_->edtFileIn)));
    Application().ProcessMessages();
    if (selected.isEmpty()) {
      QCOMPARE(form_->edtFileIn->text(), QString());
      QVERIFY(!form_->btnSend->isEnabled());
      QVERIFY(!Contains(home_->LogMessages(), "Info: File was dropped on window"));
    } else {
      QCOMPARE(form_->edtFileIn->text(), ToQString(home_->At(FromQString(selected))));
      QVERIFY(form_->btnSend->isEnabled());
      QVERIFY(Contains(home_->LogMessages(), "Info: File was dropped on window"));
    }
  }

  void aDropAfterTheChoiceChangesNothing() {
    const std::string other = home_->WriteFile("data/andere.xml", kQuestionnaire);
    Open({});
    QVERIFY(DropPaths(*form_, {ToQString(questionnaire_)}, QPoint(20, 20)));
    Application().ProcessMessages();
    // Shows that the first drop was taken, without which the second one would prove nothing.
    QVERIFY(!form_->btnOpen->isEnabled());
    QVERIFY2(form_->Logic().DropTarget().Enabled(), "a processed drop enables the target again");
    QVERIFY(DropPaths(*form_, {ToQString(other)}, QPoint(20, 20)));
    Application().ProcessMessages();
    QCOMPARE(form_->edtFileIn->text(), ToQString(questionnaire_));
    const std::vector<std::string> log = home_->LogMessages();
    // The second drop reaches the window but is not logged as one, so the count stays at one as
    // well as the name.
    QCOMPARE(std::count(log.begin(), log.end(), "Info: File was dropped on window"), 1);
  }

  void sendHandsTheQuestionnaireToTheMailProgram() {
    Open({questionnaire_});
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);

    const std::vector<MapiRecord> records = home_->Records();
    QCOMPARE(records.size(), size_t{1});
    const std::string number = records[0].at("subject");
    // The subject is the bare message number of 36 characters; the window shows the same number
    // behind its prefix.
    QCOMPARE(number.size(), size_t{36});
    QCOMPARE(form_->edtMessageId->text(), ToQString(kSentPrefix + number));
    // The secured file named in the window must be the very file attached to the message.
    QCOMPARE(form_->edtFileOut->text(), ToQString(records[0].at("file0.pathName")));
    QVERIFY(form_->edtFileOut->text().endsWith("NAARZEB.TXT"));
    QCOMPARE(script.Boxes().size(), size_t{1});
    QVERIFY(script.Boxes()[0].text.starts_with(
        "De beveiligde vragenlijst is ter verzending aangeboden aan het programma "
        "\"Recorder\"."));
    QVERIFY(script.Boxes()[0].text.find("\"" + number + "\"") != std::string::npos);
    ExpectDoneState();
    QVERIFY(task_->Parameters().Success);
  }

  void saveStoresTheSecuredQuestionnaireInFileMode() {
    // File mode is read when the task starts, so it has to be chosen before Open; the caption of
    // the button then changes from sending to saving.
    home_->ChooseFileMode();
    Open({questionnaire_});
    QCOMPARE(form_->btnSend->text(), QString("Opslaan a&ls..."));
    const std::string target = home_->At("data/verzonden.txt");
    ModalScript script;
    // Three dialogs in the order they appear: the file name, the question about the new file, and
    // the closing message. Only the last two are message boxes, so the script records two and the
    // closing message has index 1.
    script.ThenFileDialog(target);
    script.ThenBox(QMessageBox::Yes);  // the new file may be created
    script.ThenBox();
    Press(form_->btnSend);

    QVERIFY(std::filesystem::exists(target));
    QCOMPARE(form_->edtFileOut->text(), ToQString(target));
    QVERIFY(form_->edtMessageId->text().startsWith(kSentPrefix));
    // Nine characters of prefix and 36 of the number make 45.
    QCOMPARE(form_->edtMessageId->text().size(), qsizetype{9 + 36});
    QCOMPARE(script.Boxes().size(), size_t{2});
    QVERIFY(script.Boxes()[1].text.starts_with(
        "De ingevulde vragenlijst is beveiligd en opgeslagen als:\n\n" + target));
    ExpectDoneState();
  }

  void aFailedHandOverLeavesSendForAnotherAttempt() {
    Open({questionnaire_});
    // A result other than zero makes the mail program report a failure for each send until it is
    // set back to 0 below.
    home_->SetMapiResult(2);
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    QCOMPARE(script.Boxes().size(), size_t{1});
    QVERIFY(script.Boxes()[0].text.find("heeft het aangeboden bericht niet verwerkt.") !=
            std::string::npos);
    QVERIFY(form_->btnSend->isEnabled());
    // After a failure the default moves to the configuration, while sending stays possible and the
    // questionnaire stays chosen.
    QVERIFY(form_->btnConfig->isDefault());
    QVERIFY(!form_->btnOpen->isEnabled());
    QCOMPARE(form_->btnClose->text(), QString("Annuleren"));
    QCOMPARE(form_->edtMessageId->text(), QString());
    QVERIFY(!task_->Parameters().Success);

    home_->SetMapiResult(0);
    script.ThenBox();
    Press(form_->btnSend);
    const std::vector<MapiRecord> records = home_->Records();
    QCOMPARE(records.size(), size_t{2});
    // A failed hand-over does not reuse the secured message: the next attempt gets a new number. A
    // cancelled save behaves differently and keeps its number, as a later test shows.
    QVERIFY2(records[0].at("subject") != records[1].at("subject"),
             "the second attempt secures the questionnaire again");
    QCOMPARE(form_->edtMessageId->text(), ToQString(kSentPrefix + records[1].at("subject")));
    ExpectDoneState();
  }

  void closingIsRefusedWhileAStepRuns() {
    Open({questionnaire_});
    // Makes the mail program keep the message, so the step stays unfinished until ReleaseSends and
    // the test has time to try to close the window.
    home_->HoldSends();
    bool busyDuringSend = false;
    bool stayedOpen = false;
    // Acts once the mail program has the message and holds it.
    QTimer whileSending;
    connect(&whileSending, &QTimer::timeout, this, [&] {
      // The timer also fires before the message has arrived; until a record exists there is
      // nothing to observe yet.
      if (home_->Records().empty()) return;
      // Stopped before anything else, so that events handled during the attempts to close cannot
      // start this function a second time.
      whileSending.stop();
      busyDuringSend = form_->Logic().Busy() && !form_->btnClose->isEnabled() &&
                       !form_->btnSend->isEnabled() && !form_->btnConfig->isEnabled();
      // Two ways to close, the window's own and Escape; both must be refused.
      form_->close();
      QTest::keyClick(form_.get(), Qt::Key_Escape);
      stayedOpen = form_->isVisible();
      // Without the release the send would stay held and the click on the send button below would
      // not return.
      home_->ReleaseSends();
    });
    whileSending.start(10);
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    QVERIFY(busyDuringSend);
    QVERIFY(stayedOpen);
    QVERIFY(Contains(home_->LogMessages(), "Info: Form Close request denied: still busy"));
    QVERIFY(!form_->Logic().Busy());
    // The same request is granted once the step has ended, so the refusal came from the busy
    // state.
    QVERIFY(form_->close());
  }

  void theProgressShowsInTheTitleAndTheWindowWhileItRuns() {
    // Large enough for several timer ticks to fall within the securing; a small file would be
    // ready before a percentage could be seen.
    const std::string large = home_->WriteFile("data/groot.xml", LargeQuestionnaire(24));
    Open({large});
    std::vector<int> percentages;
    bool barShown = true;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      const QString title = form_->windowTitle();
      if (!title.startsWith("Bezig met beveiligen... ") || !title.endsWith("%")) return;
      // The title starts with 24 characters of text and ends with a percent sign, 25 characters
      // that are not the number. "Bezig met beveiligen... 42%" has 27, so two are taken from
      // position 24: 42.
      const int percent = title.mid(24, title.size() - 25).toInt();
      // The timer ticks more often than the number changes; a repeated value is recorded once.
      if (!percentages.empty() && percentages.back() == percent) return;
      percentages.push_back(percent);
      // One bad sample makes this false for good. The close button has to be enabled here, unlike
      // while the mail program holds the message, because it cancels the securing.
      barShown = barShown && form_->prgSecure->isVisible() && form_->btnClose->isEnabled() &&
                 !form_->btnSend->isEnabled();
    });
    watch.start(5);
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    watch.stop();
    // Also guards the check on the bar, which would keep its initial true if no sample had been
    // taken.
    QVERIFY2(percentages.size() >= 3, "the window answers and shows the progress meanwhile");
    QVERIFY(std::is_sorted(percentages.begin(), percentages.end()));
    QVERIFY(percentages.back() < 100);
    QVERIFY(barShown);
    QVERIFY(!form_->prgSecure->isVisible());
    QCOMPARE(home_->Records().size(), size_t{1});
    ExpectDoneState();
  }

  void annulerenStopsTheSecuringAndLeavesNothing() {
    home_->ChooseFileMode();
    const std::string large = home_->WriteFile("data/groot.xml", LargeQuestionnaire(32));
    const std::string target = home_->At("data/uit.txt");
    // The target is given as an argument, so no file dialog is scripted. No other step asks
    // anything before the securing starts.
    Open({"/XportFileToSend:" + target, large});
    bool pressed = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!form_->windowTitle().startsWith("Bezig met beveiligen... ")) return;
      // Stopped first, because a second tick would press the button again while the first press is
      // being handled.
      watch.stop();
      pressed = true;
      // Pressed from the timer while the click on the send button is still being handled, just as
      // a user would do it.
      Press(form_->btnClose);
    });
    watch.start(5);
    ModalScript script;  // no box: the user asked for the stop
    Press(form_->btnSend);
    QVERIFY(pressed);
    // The cancel also closes the window, so the test goes on with the task, the files and the log.
    QVERIFY(!form_->isVisible());
    QVERIFY(!std::filesystem::exists(target));
    // Neither the target nor any temporary file may stay behind, as a part of the secured
    // questionnaire could be in it.
    QCOMPARE(TemporaryFiles(home_->At("tmp")), std::vector<std::string>{});
    QCOMPARE(task_->LastError(), std::string("Het beveiligen is geannuleerd."));
    QVERIFY(!task_->Parameters().Success);
    QVERIFY(Contains(home_->LogMessages(), "Info: Securing cancelled by user"));
  }

  void afterACancelledSaveTheMessageIsNotSecuredAgain() {
    home_->ChooseFileMode();
    Open({questionnaire_});
    ModalScript script;
    // Escape goes to the file dialog, which ends the save after the questionnaire has been
    // secured.
    script.Then([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    script.ThenBox();  // the save was cancelled
    Press(form_->btnSend);
    // The number already exists although nothing was saved; it is kept to compare with the one
    // after the second attempt.
    const std::string first = task_->Parameters().MessageNumber;
    QCOMPARE(first.size(), size_t{36});

    const std::string target = home_->At("data/verzonden.txt");
    script.ThenFileDialog(target);
    script.ThenBox(QMessageBox::Yes);
    script.ThenBox();
    Press(form_->btnSend);
    // An equal number means that the message secured before was used again, which the log line
    // below confirms.
    QCOMPARE(task_->Parameters().MessageNumber, first);
    QCOMPARE(form_->edtMessageId->text(), ToQString(kSentPrefix + first));
    QVERIFY(Contains(home_->LogMessages(), "Info: Secured message still valid: " + first));
    QVERIFY(std::filesystem::exists(target));
  }

  void withoutAMailProgramTheUserSavesByHand() {
    // An empty list leaves no mail program registered. It has to be set before Open, as the task
    // starts there.
    home_->RegisterMailPrograms({});
    Open({questionnaire_});
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    QCOMPARE(script.Boxes().size(), size_t{1});
    QVERIFY(script.Boxes()[0].text.starts_with("Er is geen e-mailprogramma gevonden."));
    QVERIFY(form_->btnConfig->isDefault());

    // Without mail programs the dialog offers only saving by hand, already chosen, so pressing OK
    // is enough to change the mode.
    script.Then([](QWidget& modal) {
      auto& dialog = static_cast<TQtSelectProductDialog&>(modal);
      QVERIFY(dialog.rbtManual->isChecked());
      QVERIFY(!dialog.rbtAuto->isEnabled());
      QVERIFY(!dialog.cbxMapiProducts->isEnabled());
      Press(dialog.btnOk);
    });
    Press(form_->btnConfig);
    QCOMPARE(form_->btnSend->text(), QString("Opslaan a&ls..."));

    const std::string target = home_->At("data/verzonden.txt");
    script.ThenFileDialog(target);
    script.ThenBox(QMessageBox::Yes);
    script.ThenBox();
    Press(form_->btnSend);
    QVERIFY(std::filesystem::exists(target));
    ExpectDoneState();
  }

  void theFormsRequests() {
    Open({questionnaire_});
    ModalScript script;
    script.ThenBox();
    Application().PostMessage(form_->Logic(), WM_TASKSTAGE, TMainForm::rqShowUsage, 0);
    // Posted behind the request for the usage text. One box and a window that is still visible are
    // all that may result from the two.
    Application().PostMessage(form_->Logic(), WM_TASKSTAGE, 4, 0);
    QVERIFY(WaitUntil([&] { return script.Boxes().size() == 1; }));
    QVERIFY(script.Boxes()[0].text.find("Usage: Sekuvo") != std::string::npos);
    QVERIFY(form_->isVisible());
    // Closing is requested by message too, so its effect is waited for instead of being checked at
    // once.
    Application().PostMessage(form_->Logic(), WM_TASKSTAGE, TMainForm::rqClose, 0);
    QVERIFY(WaitUntil([&] { return !form_->isVisible(); }));
  }

  void helpExplainsEachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("whatsThis");  // the title bar's help button rather than F1
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<QString>("text");
    // Shared by the two rows for controls that show the help of the form as a whole.
    const QString form =
        "Het programma \"Beveiligen en verzenden van de ingevulde vragenlijst\" beveiligt de "
        "ingevulde vragenlijst door hem te versleutelen. Vervolgens wordt de vragenlijst ter "
        "verzending over Internet aangeboden aan uw e-mailprogramma.";
    QTest::newRow("the name of the office: the form") << "lblZEB" << true << false << form;
    QTest::newRow("the logo: the form") << "imgLogo" << true << false << form;
    QTest::newRow("address")
        << "edtTo" << false << false
        << "Het tekstvak \"Internet e-mailadres\" bevat het bestemmingsadres op Internet van het "
           "beveiligde ZEB-ontvangstproces, dat de ingevulde vragenlijst verwerkt. Zonodig kunt "
           "u het adres in dit vak selecteren en als tekst kopiëren om het in het \"Aan\"-vak "
           "van uw e-mailprogramma te plakken.";
    QTest::newRow("questionnaire")
        << "edtFileIn" << false << false
        << "Invoervak \"Bestandsnaam te beveiligen ingevulde vragenlijst\" is voor de volledige "
           "naam van de ingevulde vragenlijst. Als het vak niet van tevoren is ingevuld kunt u "
           "de bestandsnaam zonodig Slepen vanuit de Windows Verkenner en op dit venster "
           "neerzetten. Met de knop \"Openen...\" kunt u bladeren. Er kan slechts één opgave per "
           "keer worden beveiligd.";
    QTest::newRow("secured file")
        << "edtFileOut" << true << false
        << "Invoervak \"Bestandsnaam nieuw beveiligde vragenlijst\" is voor de volledige naam "
           "van de aan te maken en te verzenden versleutelde vragenlijst. Er kan slechts één "
           "opgave per keer worden beveiligd.";
    QTest::newRow("message number")
        << "edtMessageId" << false << false
        << "Het tekstvak \"Toegekend berichtnummer\" toont, na succesvolle verzending, het "
           "referentienummer van het bericht. Dat nummer kunt u in uw contacten met het ZEB "
           "gebruiken.";
    QTest::newRow("configure")
        << "btnConfig" << false << false
        << "Indrukken van de knop \"Configureren...\" opent een dialoogvenster waarmee u opties "
           "in kunt stellen. Eén van de opties is het aan te sturen e-mailprogramma.";
    QTest::newRow("open")
        << "btnOpen" << false << false
        << "Indrukken van de knop \"Openen...\" opent een dialoog om de te verzenden vragenlijst "
           "te selecteren. De ingevulde vragenlijst wordt versleuteld. Daarbij wordt sterke "
           "encryptie gebruikt.";
    QTest::newRow("send, mail mode")
        << "btnSend" << true << false
        << "Indrukken van de knop \"Verzenden...\" versleutelt de door u ingevulde vragenlijst "
           "en biedt die zo ter verzending aan het door u geconfigureerde e-mailprogramma aan. "
           "De knop wijzigt in \"Opslaan als...\" als u bij het configureren voor \"Handmatig "
           "opslaan als bestand en zelf mailen\" kiest.";
    // The same button as in the row above, in file mode. The two texts describe each other's
    // caption, so a change to one caption touches both rows.
    QTest::newRow("send, file mode")
        << "btnSend" << true << true
        << "Indrukken van de knop \"Opslaan als...\" start een dialoog om de door u ingevulde "
           "vragenlijst versleuteld in een bestand op te slaan. De zo opgeslagen vragenlijst "
           "kunt u handmatig naar het ZEB mailen. De knop wijzigt in \"Verzenden...\" als u bij "
           "het configureren voor \"Automatisch aansturen van uw e-mailprogramma via MAPI\" "
           "kiest.";
    QTest::newRow("close before sending")
        << "btnClose" << false << false
        << "Indrukken van de knop \"Annuleren\" beëindigt dit hulpprogramma zonder verzending "
           "van de ingevulde vragenlijst. Zodra de vragenlijst met succes is aangeboden aan uw "
           "e-mailprogramma of voor handmatige verzending in een bestand is opgeslagen, "
           "verandert de tekst van deze knop in \"Afsluiten\".";
  }

  void helpExplainsEachControl() {
    QFETCH(QString, control);
    QFETCH(bool, whatsThis);
    QFETCH(bool, fileMode);
    QFETCH(QString, text);
    // Has to come before Open, which starts the task that reads the mode.
    if (fileMode) home_->ChooseFileMode();
    Open({});
    QCOMPARE(AskHelp(FromQString(control), whatsThis), text);
  }

  void helpOnCloseAfterASendTellsOfEndingTheProgram() {
    Open({questionnaire_});
    ModalScript script;
    script.ThenBox();
    Press(form_->btnSend);
    // The close button now has its other caption, and its help must change along with it; the data
    // row for this button covers the text before a send.
    QCOMPARE(AskHelp("btnClose", false),
             QString("Indrukken van de knop \"Afsluiten\" beëindigt dit hulpprogramma voor het "
                     "beveiligen en verzenden van de ingevulde vragenlijst."));
  }

  void configurationIsStoredAndReadBackAtTheNextStart() {
    home_->RegisterMailPrograms({"Eerste recorder", "Tweede recorder"});
    Open({});
    ModalScript script;
    script.Then([](QWidget& modal) {
      auto& dialog = static_cast<TQtSelectProductDialog&>(modal);
      QCOMPARE(dialog.cbxMapiProducts->count(), 2);
      QTest::keyClicks(dialog.edtRespondentID, "K-77");
      // Index 1 is the second program. It is chosen before manual saving is switched on, so that
      // both settings differ from the defaults and can be recognised in the stored values.
      dialog.cbxMapiProducts->setCurrentIndex(1);
      QTest::mouseClick(dialog.rbtManual, Qt::LeftButton);
      // Checked without a click from the test, so remembering is the default here and the values
      // below are stored.
      QVERIFY(dialog.chkRemember->isChecked());
      Press(dialog.btnOk);
    });
    Press(form_->btnConfig);
    QCOMPARE(form_->btnSend->text(), QString("Opslaan a&ls..."));
    QVERIFY(form_->btnConfig->isEnabled());
    const std::string hive = home_->UserHiveText();
    QVERIFY(hive.find("\"DoManual\"=dword:00000001") != std::string::npos);
    // The mail program is stored even though saving by hand was chosen, so a later return to
    // automatic sending finds it again.
    QVERIFY(hive.find("\"EMailProvider\"=\"Tweede recorder\"") != std::string::npos);
    QVERIFY(hive.find("\"RespondentID\"=\"K-77\"") != std::string::npos);
    QVERIFY(hive.find("\"Remember\"=dword:00000001") != std::string::npos);

    // Stands for the end of the program. The form has to go first because it refers to the task,
    // and Open would otherwise replace the task under a living form. The home stays, and with it
    // the stored settings.
    form_.reset();
    task_.reset();
    Open({});
    QVERIFY(!task_->Parameters().UseMapi);
    QCOMPARE(task_->Parameters().IdRespondent, std::string("K-77"));
    QCOMPARE(form_->btnSend->text(), QString("Opslaan a&ls..."));
    script.Then([](QWidget& modal) {
      auto& dialog = static_cast<TQtSelectProductDialog&>(modal);
      QVERIFY(dialog.rbtManual->isChecked());
      QCOMPARE(dialog.cbxMapiProducts->currentText(), QString("Tweede recorder"));
      QCOMPARE(dialog.edtRespondentID->text(), QString("K-77"));
      // Cancel closes the dialog without storing anything; this second visit only reads.
      Press(dialog.btnCancel);
    });
    Press(form_->btnConfig);
  }

  void theProgramRunsTheWindowModallyWithTheTitle() {
    // Only the task is made here: ExecuteMainWindow provides the window itself, so form_ stays
    // empty and the script receives the window as the modal one.
    task_ = home_->StartTask({questionnaire_});
    ModalScript script;
    QString title;
    script.Then([&title](QWidget& modal) {
      title = modal.windowTitle();
      // Setting the program's title while the window runs must show in its caption at once.
      Application().SetTitle("Bezig met verzenden...");
      QCOMPARE(modal.windowTitle(), QString("Bezig met verzenden..."));
      // The window is not held by this test, so its button is found by object name. Pressing it
      // ends the modal run and lets the call below return.
      Press(modal.findChild<QPushButton*>("btnClose"));
    });
    QVERIFY(Application().ExecuteMainWindow(*task_));
    QCOMPARE(title, QString("Beveiligen en verzenden van de ingevulde vragenlijst"));
  }

  void theEnglishModuleSwitchesTheWindow() {
    // The path without extension and the language code together lead to the file sekuvo.EN in the
    // source tree. It is loaded before Open so that the form is built with the English texts.
    QVERIFY(LoadLanguageModuleBeside(SEKUVO_SOURCE_DIR "/resources/lang/sekuvo", "EN"));
    Open({});
    QCOMPARE(form_->windowTitle(), QString("Securing and sending the filled-in questionnaire"));
    QCOMPARE(form_->btnOpen->text(), QString("&Open..."));
    QCOMPARE(form_->btnSend->text(), QString("Se&nd..."));
    QCOMPARE(AskHelp("btnOpen", false),
             QString("Pressing the button \"Open...\" opens a dialog to select the "
                     "questionnaire to be sent. The filled-in questionnaire is encrypted. Strong "
                     "encryption is used for that."));
  }

 private:
  // Starts a task with the given command line arguments and shows a new main window on it. The
  // previous task is replaced before the previous form, so a test that calls this twice has to
  // reset form_ itself first.
  void Open(const std::vector<std::string>& arguments) {
    task_ = home_->StartTask(arguments);
    form_ = std::make_unique<TQtMainForm>(*task_);
    // The window shows the title, as when the program runs it.
    static_cast<TQtApplication&>(Application()).SetTitleWindow(form_.get());
    form_->show();
    // Mouse, keys and drops need a window that is on screen, so no test goes on before that.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The text that F1 (or the help button and a click) shows for the control named `control`.
  QString AskHelp(const std::string& control, bool whatsThis) {
    auto* widget = form_->findChild<QWidget*>(ToQString(control));
    // The reasons for a failure are returned as text, so the caller's comparison prints them next
    // to the help text it expected.
    if (widget == nullptr) return "no such control";
    form_->activateWindow();
    // The help key goes to the active window, so being visible is not enough.
    if (!QTest::qWaitForWindowActive(form_.get())) return "the window is not active";
    ModalScript script;
    script.ThenBox();
    AskForHelp(*widget, whatsThis);
    // Exactly one box: none means no help was shown, and more would leave open which of them is
    // the answer.
    if (script.Boxes().size() != 1) return "no help shown";
    if (script.Boxes()[0].icon != QMessageBox::Information) return "not an information box";
    return ToQString(script.Boxes()[0].text);
  }

  // After a successful hand-over or save.
  void ExpectDoneState() {
    QVERIFY(!form_->btnSend->isEnabled());
    QVERIFY(!form_->btnOpen->isEnabled());
    QVERIFY(form_->btnConfig->isEnabled());
    QVERIFY(form_->btnClose->isEnabled());
    QCOMPARE(form_->btnClose->text(), QString("Af&sluiten"));
    QVERIFY(form_->btnClose->isDefault());
    // A finished window takes no further questionnaire, so dropping is switched off together with
    // the open button.
    QVERIFY(!form_->Logic().DropTarget().Enabled());
  }

  // Declared in order of dependence. Members are destroyed in reverse, so the window would go
  // before the task and the task before the home even without cleanup.
  std::unique_ptr<UiHome> home_;
  std::string questionnaire_;
  std::unique_ptr<TTask> task_;
  std::unique_ptr<TQtMainForm> form_;
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::MainWindowTest)

#include "FMain_test.moc"

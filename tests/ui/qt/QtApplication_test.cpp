// The Qt application object: posted messages through Qt's event queue, message boxes as the
// flags ask for them, the open and save dialogs, the clipboard and the title.
#include "ui/qt/QtApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/MultLang.h"
#include "rtl/Exception.h"
#include "rtl/Thread.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// Exercises the installed application object through its general interface, with real Qt event
// loops and real modal windows. Posted messages end up in a Recorder, whose list shows what
// arrived and in which order. Calls that open a window block until it closes, so a ModalScript
// gets its actions first and carries them out from a timer while the call is running. WaitUntil
// keeps the event loop turning wherever a result comes later or from another thread. The
// application object is shared by the tests, while recorders, scripts and home folders belong to a
// single test.
TQtApplication& QtApp() { return dynamic_cast<TQtApplication&>(Application()); }

// Writes down the messages it receives; a handler may be given for one of them.
class Recorder final : public TMessageReceiver {
 public:
  // The value is stored before the handler runs, so a message whose handler throws still counts as
  // received; aFailingHandlerShowsTheDefaultErrorBox waits for two entries on that ground.
  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    received.push_back(wParam);
    if (onMessage) onMessage(message, wParam);
  }
  // Holds the wParam values and not the message numbers, so a test gives each post its own wParam
  // to make the order readable.
  std::vector<uintptr_t> received;
  std::function<void(uint32_t, uintptr_t)> onMessage;
};

// A thread that ends when it is told to.
class Waiter final : public TThread {
 public:
  // Atomic because the test's thread sets it while Execute reads it.
  std::atomic<bool> end{false};

 protected:
  // Has no time limit of its own: end must be set before WaitFor is called, or that wait never
  // finishes.
  void Execute() override {
    while (!end) std::this_thread::yield();
  }
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. RunUiTests installs one application for the whole run, so a title set in
// one test is still there in the next.
class QtApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void postedMessagesArriveInOrderWhileQtRuns() {
    Recorder recorder;
    for (uintptr_t i = 1; i <= 3; ++i) Application().PostMessage(recorder, 38690, i, 0);
    // 1 to 3 are already posted when this thread starts, so its 4 can only come last.
    std::thread other([&recorder] { Application().PostMessage(recorder, 38690, 4, 0); });
    // No event loop runs during the join, so this also shows that posting from another thread does
    // not wait for this one to handle the message.
    other.join();
    QVERIFY(WaitUntil([&] { return recorder.received.size() == 4; }));
    QCOMPARE(recorder.received, (std::vector<uintptr_t>{1, 2, 3, 4}));
  }

  void messagesReachAModalWindowsLoop() {
    Recorder recorder;
    ModalScript script;
    // Runs inside the loop of dialog.exec() below, so the message has to be delivered while the
    // modal window is open. If the check fails, the lambda returns before accept(), and
    // ModalScript then closes the dialog so that exec() still ends.
    script.Then([&](QWidget& modal) {
      Application().PostMessage(recorder, 33295, 7, 0);
      QVERIFY(WaitUntil([&] { return !recorder.received.empty(); }));
      static_cast<QDialog&>(modal).accept();
    });
    QDialog dialog;
    dialog.exec();
    QCOMPARE(recorder.received, (std::vector<uintptr_t>{7}));
  }

  void processMessagesLeavesWhatHandlersPostForLater() {
    Recorder recorder;
    // Posts again for 1 only; the 2 it posts triggers nothing further, so the chain ends there.
    recorder.onMessage = [&](uint32_t, uintptr_t wParam) {
      if (wParam == 1) Application().PostMessage(recorder, 38690, 2, 0);
    };
    Application().PostMessage(recorder, 38690, 1, 0);
    Application().ProcessMessages();
    // The 2 was posted during the call and stays queued until the next one. Handling it at once
    // would let handlers that keep posting hold ProcessMessages forever.
    QCOMPARE(recorder.received, (std::vector<uintptr_t>{1}));
    Application().ProcessMessages();
    QCOMPARE(recorder.received, (std::vector<uintptr_t>{1, 2}));
  }

  void aFailingHandlerShowsTheDefaultErrorBox() {
    Recorder recorder;
    recorder.onMessage = [](uint32_t, uintptr_t wParam) {
      if (wParam == 1) throw Exception("Bestand niet gevonden");
    };
    Application().SetTitle("Beveiligen en verzenden van de ingevulde vragenlijst");
    ModalScript script;
    script.ThenBox();
    Application().PostMessage(recorder, 38690, 1, 0);
    Application().PostMessage(recorder, 38690, 2, 0);
    // The arrival of 2 shows that the exception from 1 did not stop the delivery of later
    // messages.
    QVERIFY(WaitUntil([&] { return recorder.received.size() == 2; }));
    QCOMPARE(script.Boxes().size(), size_t{1});
    QCOMPARE(script.Boxes()[0].text, std::string("Bestand niet gevonden"));
    QCOMPARE(script.Boxes()[0].caption,
             std::string("Beveiligen en verzenden van de ingevulde vragenlijst"));
    QCOMPARE(script.Boxes()[0].icon, QMessageBox::Critical);
  }

  void waitForAThreadSeesItsEndAndMessages() {
    Waiter waiter;
    waiter.Start();
    // The thread is still spinning and nothing has been posted to the recorder, so a zero timeout
    // comes back as kTimeout.
    QCOMPARE(Application().MsgWaitForThread(waiter, 0), TWaitResult::kTimeout);
    Recorder recorder;
    Application().PostMessage(recorder, 38690, 1, 0);
    // The thread cannot end yet, so the message posted just before is what ends this wait, well
    // within its limit.
    QCOMPARE(Application().MsgWaitForThread(waiter, 5000), TWaitResult::kMessage);
    QVERIFY2(recorder.received.empty(), "the wait handles nothing itself");
    Application().ProcessMessages();
    QCOMPARE(recorder.received, (std::vector<uintptr_t>{1}));
    waiter.end = true;
    TWaitResult result = TWaitResult::kTimeout;
    // One wait may return for another reason than the thread's end, such as a timeout or a pending
    // event, so short waits are repeated until kThreadEnded comes back.
    QVERIFY(WaitUntil([&] {
      result = Application().MsgWaitForThread(waiter, 50);
      return result == TWaitResult::kThreadEnded;
    }));
    waiter.WaitFor();
  }

  void messageBoxFollowsTheFlags_data() {
    // QFETCH needs exactly the type of the column, hence the uint and int casts in the rows; the
    // test casts press back to a button.
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("press");  // a QMessageBox::StandardButton, NoButton for the default
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("result");
    // No button flag is given, which in the Windows flags means MB_OK, a single OK button.
    QTest::newRow("information, OK")
        << uint(MB_SETFOREGROUND | MB_ICONINFORMATION) << int(QMessageBox::NoButton)
        << int(QMessageBox::Information) << IDOK;
    QTest::newRow("error, system modal")
        << uint(MB_ICONERROR | MB_SYSTEMMODAL) << int(QMessageBox::NoButton)
        << int(QMessageBox::Critical) << IDOK;
    QTest::newRow("question, No pressed")
        << uint(MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::No) << int(QMessageBox::Question)
        << IDNO;
    QTest::newRow("warning, Cancel pressed")
        << uint(MB_OKCANCEL | MB_ICONWARNING) << int(QMessageBox::Cancel)
        << int(QMessageBox::Warning) << IDCANCEL;
    QTest::newRow("retry is the default") << uint(MB_RETRYCANCEL) << int(QMessageBox::NoButton)
                                          << int(QMessageBox::NoIcon) << IDRETRY;
    // QMessageBox has no standard Continue button, so Ignore stands in for it; the result must
    // still be IDCONTINUE and not IDIGNORE.
    QTest::newRow("continue is the later ignore")
        << uint(MB_CANCELTRYCONTINUE) << int(QMessageBox::Ignore) << int(QMessageBox::NoIcon)
        << IDCONTINUE;
  }

  void messageBoxFollowsTheFlags() {
    QFETCH(uint, flags);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(int, result);
    ModalScript script;
    // Queued before the call because MessageBox returns only after the box is closed. With
    // NoButton the script presses the box's default button, which is how the retry row proves its
    // default.
    script.ThenBox(static_cast<QMessageBox::StandardButton>(press));
    QCOMPARE(Application().MessageBox("Eerste regel\r\nTweede regel", "Titel", flags), result);
    QCOMPARE(script.Boxes().size(), size_t{1});
    QCOMPARE(script.Boxes()[0].caption, std::string("Titel"));
    // The CR LF in the given text reaches the box as a single line feed.
    QCOMPARE(script.Boxes()[0].text, std::string("Eerste regel\nTweede regel"));
    QCOMPARE(int(script.Boxes()[0].icon), icon);
  }

  void escapeCancelsABoxWithCancel() {
    ModalScript script;
    script.Then([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(Application().MessageBox("Doorgaan?", "Titel", MB_OKCANCEL), IDCANCEL);
  }

  void aBoxAskedForByAnotherThreadIsShownByThisOne() {
    ModalScript script;
    script.ThenBox();
    // Zero means no answer yet; the button results such as IDOK are not zero.
    std::atomic<int> answer{0};
    std::thread other(
        [&answer] { answer = Application().MessageBox("not Main thread", "Titel", MB_OK); });
    // The box is shown by this thread, so its loop must run before the join; joining first would
    // leave both threads waiting for each other.
    QVERIFY(WaitUntil([&] { return answer != 0; }));
    other.join();
    QCOMPARE(answer.load(), IDOK);
    QCOMPARE(script.Boxes().size(), size_t{1});
  }

  void openDialogShowsWhatItIsGivenAndReturnsTheChoice() {
    UiHome home;
    const std::string chosen = home.WriteFile("data/opgave.xml", "<opgave/>");
    home.WriteFile("data/extensionless", "x");
    TFileDialog dialog;
    dialog.title = "Openen te beveiligen ingevulde vragenlijst";
    // Label and pattern alternate, separated by bars, so this text describes two filters.
    dialog.filter = "Ingevulde ZEB-vragenlijsten (*.*)|*.*|XML (*.xml)|*.xml";
    dialog.initialDir = home.At("data");
    dialog.options = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    ModalScript script;
    QStringList filters;
    QString directory;
    QStringList listed;
    // The dialog's state is copied out while it is open, since it can no longer be asked once the
    // call has returned.
    script.Then([&](QWidget& modal) {
      auto& fileDialog = static_cast<QFileDialog&>(modal);
      QCOMPARE(fileDialog.windowTitle(), QString("Openen te beveiligen ingevulde vragenlijst"));
      filters = fileDialog.nameFilters();
      directory = fileDialog.directory().absolutePath();
      // A bare name, so the result equals the full path in chosen only if the dialog really opened
      // in initialDir.
      fileDialog.findChild<QLineEdit*>("fileNameEdit")->setText("opgave.xml");
      QTest::keyClick(fileDialog.findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    });
    QVERIFY(Application().ExecuteOpenDialog(dialog));
    QCOMPARE(dialog.fileName, chosen);
    // Filters count from 1, so this is the first one.
    QCOMPARE(dialog.filterIndex, 1);
    QCOMPARE(directory, ToQString(home.At("data")));
    // "*.*" means every file, also one without an extension.
    QCOMPARE(filters, (QStringList{"Ingevulde ZEB-vragenlijsten (*)", "XML (*.xml)"}));
  }

  void cancelledOpenDialogKeepsTheFileName() {
    TFileDialog dialog;
    dialog.fileName = "/tmp/was.xml";
    ModalScript script;
    script.Then([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    QVERIFY(!Application().ExecuteOpenDialog(dialog));
    QCOMPARE(dialog.fileName, std::string("/tmp/was.xml"));
  }

  void saveDialogAddsTheExtensionAndAsksBeforeCreating() {
    UiHome home;
    TFileDialog dialog;
    dialog.title = "Naar ZEB te mailen beveiligde vragenlijst opslaan als";
    dialog.filter = "Beveiligde ZEB-vragenlijsten (*.txt)|*.txt|Alle bestanden (*.*)|*.*";
    dialog.initialDir = home.At("data");
    dialog.fileName = home.At("data/NAARZEB.TXT");
    dialog.defaultExt = "txt";
    dialog.options = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT;
    ModalScript script;
    // The name is typed without an extension, and defaultExt turns it into verzending.txt. The
    // same name is entered twice because the answer No brings the dialog back.
    script.ThenFileDialog(home.At("data/verzending"));
    script.ThenBox(QMessageBox::No);  // not created: the dialog opens again
    script.ThenFileDialog(home.At("data/verzending"));
    script.ThenBox(QMessageBox::Yes);
    QVERIFY(Application().ExecuteSaveDialog(dialog));
    QCOMPARE(dialog.fileName, home.At("data/verzending.txt"));
    QCOMPARE(script.Boxes().size(), size_t{2});
    // The question already names the path with .txt, so the extension is added before the check
    // whether the file exists.
    QVERIFY(script.Boxes()[0].text.starts_with(home.At("data/verzending.txt") + "\n"));
    QCOMPARE(script.Boxes()[0].caption, dialog.title);
  }

  void saveDialogRefusesAFolderThatDoesNotExist() {
    UiHome home;
    TFileDialog dialog;
    dialog.title = "Opslaan als";
    dialog.options = OFN_PATHMUSTEXIST;
    ModalScript script;
    // UiHome makes no folder called nergens, so the path check fails.
    script.ThenFileDialog(home.At("nergens/NAARZEB.TXT"));
    script.ThenBox();
    // After the message the dialog is open again, and rejecting it is what ends the call with
    // false.
    script.Then([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    QVERIFY(!Application().ExecuteSaveDialog(dialog));
    QCOMPARE(script.Boxes().size(), size_t{1});
    QVERIFY(script.Boxes()[0].text.find("Het pad bestaat niet.") != std::string::npos);
  }

  void clipboardTakesThePlainText() {
    QVERIFY(Application().SetClipboardText("ontvangst@zebdal.example"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("ontvangst@zebdal.example"));
  }

  void theTitleWindowShowsTheTitle() {
    QWidget window;
    QtApp().SetTitleWindow(&window);
    Application().SetTitle("Bezig met verzenden...");
    QCOMPARE(window.windowTitle(), QString("Bezig met verzenden..."));
    // The window is local to this test while the application lives on, so it is detached here; the
    // title set next must leave it unchanged.
    QtApp().SetTitleWindow(nullptr);
    Application().SetTitle("Gereed met verzenden");
    QCOMPARE(window.windowTitle(), QString("Bezig met verzenden..."));
  }

  void theQtApplicationShowsWindows() { QVERIFY(Application().CanShowWindows()); }

  // Qt's own buttons speak the program's language: Dutch, or the loaded module's, whatever the
  // locale of the machine.
  void qtsOwnTextsFollowTheProgramsLanguage() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_nl.qm")) {
      QSKIP("Qt's Dutch translation (qt6-translations-l10n) is not installed");
    }
    // Opens a fresh box on each call, because the button text is fixed when the box is made.
    // Escape closes it, and the answer is ignored. The ampersand in the returned text marks the
    // mnemonic.
    const auto yesButtonText = [] {
      ModalScript script;
      QString text;
      script.Then([&text](QWidget& box) {
        text = static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->text();
        QTest::keyClick(&box, Qt::Key_Escape);
      });
      Application().MessageBox("Doorgaan?", "Titel", MB_YESNO);
      return text;
    };
    QCOMPARE(yesButtonText(), QString("&Ja"));
    UiHome home;
    // The module has no text for a Yes button, so the "&Yes" below comes from Qt following the
    // loaded language.
    home.WriteFile("bin/sekuvo.EN", "65168 = Title\n");
    QVERIFY(LoadLanguageModuleBeside(home.At("bin/sekuvo"), "EN"));
    QCOMPARE(yesButtonText(), QString("&Yes"));
    UnloadLanguageModule();
    QCOMPARE(yesButtonText(), QString("&Ja"));
  }
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::QtApplicationTest)

#include "QtApplication_test.moc"

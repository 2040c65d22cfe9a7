// Pictures of the windows as the desktop draws them, for looking at by eye: the main window
// before and after a send to the recording mail program, the configuration dialog (as it opens
// and with saving by hand chosen) and the
// disclaimer, in Dutch and with the English language module.
//
//   xvfb-run -a build/tests/ui_screenshots <folder>
//
// writes <folder>/<language>-<window>.png. Run on a real display, the windows flash by.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>

#include "platform/MultLang.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtMainForm.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

class Photographer {
 public:
  explicit Photographer(QString folder) : folder_(std::move(folder)) {}

  void Take(QWidget& window, const QString& language, const QString& name) {
    QTest::qWait(200);
    const QString file = folder_ + "/" + language + "-" + name + ".png";
    if (!window.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  }

  void AllWindows(const QString& language) {
    UiHome home;
    home.RegisterMailPrograms({"Recorder", "Thunderbird"});
    const std::string questionnaire =
        home.WriteFile("data/opgave-2024-kwartaal-3.xml", "<opgave><omzet>987</omzet></opgave>");
    std::unique_ptr<TTask> task = home.StartTask({questionnaire});
    TQtMainForm form(*task);
    form.show();
    Take(form, language, "main-before");

    ModalScript script;
    script.Then([&](QWidget& dialog) {
      Take(dialog, language, "config");
      // Saving by hand greys the mail program's controls, not the explanation beside them.
      QTest::mouseClick(dialog.findChild<QWidget*>("rbtManual"), Qt::LeftButton);
      Take(dialog, language, "config-manual");
      QTest::mouseClick(dialog.findChild<QPushButton*>("btnDisclaim"), Qt::LeftButton);
      QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    script.Then([&](QWidget& disclaimer) {
      Take(disclaimer, language, "disclaimer");
      QTest::mouseClick(disclaimer.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(form.btnConfig, Qt::LeftButton);

    script.Then([&](QWidget& box) {
      Take(box, language, "closing-message");
      static_cast<QDialog&>(box).accept();
    });
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    Take(form, language, "main-after");
  }

 private:
  QString folder_;
};

}  // namespace
}  // namespace sekuvo::test

int main(int argc, char** argv) {
  using namespace sekuvo;
  SetApplication(std::make_unique<TQtApplication>(argc, argv));
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: ui_screenshots <folder>\n");
    return 2;
  }
  QDir().mkpath(arguments[1]);
  test::Photographer photographer(arguments[1]);
  photographer.AllWindows("nl");
  LoadLanguageModuleBeside(SEKUVO_SOURCE_DIR "/resources/lang/sekuvo", "EN");
  photographer.AllWindows("en");
  SetApplication(nullptr);
  return 0;
}

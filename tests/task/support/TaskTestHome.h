// A fresh machine for one test of the task control: both registry hives, the home, the state,
// temporary and system directories lie in a scratch folder, the program file is
// <scratch>/bin/sekuvo (the file itself need not exist), the session log is forgotten before
// and after, and the run starts in the scratch folder itself (the current directory, which is
// restored after). The current application answers
// message boxes, file dialogs and the program's windows from a script; it can show windows
// until told otherwise.
// The home belongs to the test that makes it and changes the process's environment: one at a
// time, from the test's thread.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "tests/support/RegistryTesting.h"
#include "tests/support/ScriptedApplication.h"

namespace sekuvo::test {

// A scripted application that also answers the configuration dialog and records the showings
// of the main window; while it cannot show windows it refuses them as the headless one does.
class WindowedApplication : public ScriptedApplication {
 public:
  // The next configuration dialog: confirmed with `choice` as the user's settings, or cancelled.
  void AnswerConfigDialog(std::optional<TConfigDialogData> choice);

  bool ExecuteMainWindow(TTask& task) override;
  bool ExecuteConfigDialog(TConfigDialogData& data) override;

  int MainWindowShowings() const { return mainWindowShowings_; }
  // What each configuration dialog was shown with.
  const std::vector<TConfigDialogData>& ConfigDialogs() const { return configDialogs_; }

 private:
  std::deque<std::optional<TConfigDialogData>> configAnswers_;
  std::vector<TConfigDialogData> configDialogs_;
  int mainWindowShowings_ = 0;
};

class TaskTestHome {
 public:
  TaskTestHome();
  ~TaskTestHome();
  TaskTestHome(const TaskTestHome&) = delete;
  TaskTestHome& operator=(const TaskTestHome&) = delete;

  const ScratchDir& Dir() const { return hives_.Dir(); }
  std::string At(const std::string& relative) const { return Dir().At(relative); }
  std::string ProgramFile() const { return At("bin/sekuvo"); }
  // Creates the folders of `relative` and writes `content`; returns the full path.
  std::string WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const { return Dir().ReadFile(relative); }
  // The remembered preferences: "REGEDIT4" and the preferences key with these value lines.
  void WritePreferences(const std::string& valueLines) const;
  std::string UserHiveText() const { return hives_.UserHiveText(); }
  // Registers a mail program "Recorder" whose library is `library`.
  void RegisterMailProgram(const std::string& library) const;

  WindowedApplication& App() const { return *application_; }
  // The whole command line of a run of the program file with `arguments`.
  std::string CommandLine(const std::string& arguments) const;

 private:
  TestHome hives_;
  ScopedCurrentDir currentDir_;
  WindowedApplication* application_;  // owned by the current-application registry
};

}  // namespace sekuvo::test

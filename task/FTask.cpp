#include "task/FTask.h"

#include <memory>

#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "task/SKVLog.h"

namespace sekuvo {

TTaskPixelForm::TTaskPixelForm(TTask& task) : task_(task) {
  task_.SetPixelForm(this);
  PostStage(FirstStage());
}

TTaskPixelForm::~TTaskPixelForm() { task_.SetPixelForm(nullptr); }

// The order settles conflicts: with ExecConfigOnly, HelpRequested and QuietStartup all set, the
// result is tsConfigureOnly. That path also leaves before a fresh Seed2 is drawn.
uintptr_t TTaskPixelForm::FirstStage() {
  TTaskParameters& parameters = task_.Parameters();
  if (parameters.ExecConfigOnly) return tsConfigureOnly;
  parameters.Seed2 = TTaskParameters::NewSeed();
  if (parameters.HelpRequested) return tsShowUsage;
  if (parameters.QuietStartup) return tsQuietSecureAndSend;
  return tsShowMainWindow;
}

void TTaskPixelForm::PostStage(uintptr_t stage) {
  Application().PostMessage(*this, WM_TASKSTAGE, stage, 0);
}

void TTaskPixelForm::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (message != WM_TASKSTAGE) return;
  switch (wParam) {
    case tsClose:
      Application().Terminate();
      break;
    case tsShowLastError:
      task_.ShowLastError();
      break;
    case tsShowUsage:
      task_.ShowUsage();
      Application().ProcessMessages();
      PostStage(tsClose);
      break;
    case tsQuietSecureAndSend:
      QuietSecureAndSend();
      break;
    case tsShowMainWindow:
      ShowMainWindow();
      break;
    case tsConfigureOnly:
      ConfigureOnly();
      break;
    default:
      break;
  }
}

// A failed attempt closes an unattended run but opens the main window otherwise. With that window
// already showing nothing is posted, because ShowMainWindow posts tsClose itself once the window
// returns.
void TTaskPixelForm::QuietSecureAndSend() {
  const bool sent = task_.SecureAndSend();
  Application().ProcessMessages();
  if (sent) {
    PostStage(tsClose);
    return;
  }
  task_.QuietAttemptFailed = true;
  if (task_.Parameters().UnattendedExec) {
    PostStage(tsClose);
  } else if (!showingMainWindow_) {
    PostStage(tsShowMainWindow);
  }
}

void TTaskPixelForm::ShowMainWindow() {
  showingMainWindow_ = true;
  if (CanShowWindowOrSay(kSNoDisplayMainWindow)) Application().ExecuteMainWindow(task_);
  showingMainWindow_ = false;
  Application().ProcessMessages();
  PostStage(tsClose);
}

void TTaskPixelForm::ConfigureOnly() {
  const bool confirmed = task_.Configure();
  WriteLogLine(TLogLevel::Info,
               confirmed ? "Use Config Dialog result" : "Config Dialog cancelled by user");
  task_.Parameters().Success = confirmed;
  Application().ProcessMessages();
  PostStage(tsClose);
}

int RunProgram(const std::string& commandLine, const std::string& programFileName) {
  int exitCode = 1;
  std::unique_ptr<TTask> task;
  try {
    task = std::make_unique<TTask>(commandLine, programFileName);
    TTaskPixelForm form(*task);
    Application().Run(form);
    task->Finish();
    exitCode = task->Parameters().Success ? 0 : 1;
  } catch (const Exception& error) {
    // A task that could not be made has logged why.
    if (task) WriteLogLine(TLogLevel::Error, error.Message());
    Application().MessageBox(TextForUser(error), LoadResString(kSTitle),
                             MB_ICONERROR | MB_SYSTEMMODAL);
    exitCode = 1;
  }
  task.reset();
  Application().KeepClipboard();
  return exitCode;
}

}  // namespace sekuvo

// The spine of a run: the program entry, which creates the one task and turns its outcome into
// the exit code, and the dispatcher TTaskPixelForm, the application's invisible main receiver,
// which drives the run as a chain of stages.
//
// Each stage is requested by the stage message 38690 that the dispatcher posts to itself, and
// starts from the message loop after the previous one has returned; each ends by posting its
// successor, and stage 1 ends the loop. The dispatcher borrows the task. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Application.h"
#include "task/SKVTask.h"

namespace sekuvo {

// The stage message; WParam names the stage, LParam is 0.
inline constexpr uint32_t WM_TASKSTAGE = 38690;

enum TTaskStage : uintptr_t {
  tsClose = 1,
  tsShowLastError = 2,
  tsShowUsage = 3,
  tsQuietSecureAndSend = 5,
  tsShowMainWindow = 6,
  tsConfigureOnly = 7,
};

class TTaskPixelForm final : public TMessageReceiver {
 public:
  // Gives the task a reference to the form and posts the first stage.
  explicit TTaskPixelForm(TTask& task);
  ~TTaskPixelForm() override;

  void PostStage(uintptr_t stage);
  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // The main window is being shown by stage 6.
  bool ShowingMainWindow() const { return showingMainWindow_; }

 private:
  uintptr_t FirstStage();
  void QuietSecureAndSend();
  void ShowMainWindow();
  void ConfigureOnly();

  TTask& task_;
  bool showingMainWindow_ = false;
};

// Runs the program for `commandLine` with the current application and returns the exit code:
// 0 when the task succeeded, 1 otherwise. An error that ends the run is logged and shown in an
// error box. `programFileName` is the program file, beside which its own files are looked for;
// the run starts in the current directory.
int RunProgram(const std::string& commandLine,
               const std::string& programFileName = TTaskParameters::DefaultProgramFileName());

}  // namespace sekuvo

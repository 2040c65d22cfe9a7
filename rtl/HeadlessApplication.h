// The application for runs without a display: no desktop a person sees, or SEKUVO_HEADLESS=1.
//
// Posted messages are handled by the loop of TApplication. A message box is written to the
// error output (its caption on one line, then its text); where the system has a box of its own
// (os::ShowSystemMessageBox, on Windows) it is shown there as well and answered by the person,
// else it is answered with its first button. A file dialog cannot be shown and counts as
// cancelled, with a line saying so; there is no clipboard and no cursor. Boxes may be shown
// from any thread; output lines never mix.
#pragma once

#include <iostream>
#include <mutex>
#include <ostream>
#include <string>

#include "rtl/Application.h"

namespace sekuvo {

class THeadlessApplication : public TApplication {
 public:
  // `errorOutput` (standard error unless given) must outlive the application.
  explicit THeadlessApplication(std::ostream& errorOutput = std::cerr)
      : errorOutput_(errorOutput) {}

  std::optional<TPoint> CursorPos() const override { return std::nullopt; }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool ExecuteOpenDialog(TFileDialog& dialog) override;
  bool ExecuteSaveDialog(TFileDialog& dialog) override;
  bool SetClipboardText(const std::string&) override { return false; }
  bool CanShowWindows() const override { return false; }

 private:
  bool RefuseDialog(const TFileDialog& dialog);
  void WriteOutput(const std::string& text);

  std::mutex outputMutex_;
  std::ostream& errorOutput_;
};

}  // namespace sekuvo

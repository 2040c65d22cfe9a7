// An application object for tests: message boxes and file dialogs are answered from a script
// of queued answers, and every box, dialog and clipboard text is recorded. Everything else
// behaves as in the headless application, except that nothing is written to standard error.
//
// A box without a queued answer gets its first button; a dialog without one is cancelled.
// Boxes may be shown from any thread; the script and the records are guarded.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtl/HeadlessApplication.h"

namespace sekuvo {

class ScriptedApplication : public THeadlessApplication {
 public:
  struct Box {
    std::string text;
    std::string caption;
    uint32_t flags = 0;
  };
  enum class DialogKind { kOpen, kSave };
  struct Dialog {
    DialogKind kind;
    TFileDialog shown;  // as the caller set it up
  };

  // The answer of the next box (an ID* value).
  void AnswerBox(int result);
  // The answer of the next open or save dialog: a chosen file, or nullopt for cancel.
  void AnswerOpenDialog(std::optional<std::string> fileName);
  void AnswerSaveDialog(std::optional<std::string> fileName);
  void SetClipboardAvailable(bool available);
  void SetCanShowWindows(bool canShow);

  std::vector<Box> Boxes() const;
  std::vector<Dialog> Dialogs() const;
  std::vector<std::string> ClipboardTexts() const;
  // How often the program asked for its clipboard text to be kept as it ended.
  int ClipboardKeepRequests() const;
  // Queued answers that no box or dialog has taken yet.
  size_t UnusedAnswers() const;

  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool ExecuteOpenDialog(TFileDialog& dialog) override;
  bool ExecuteSaveDialog(TFileDialog& dialog) override;
  bool SetClipboardText(const std::string& text) override;
  void KeepClipboard() override;
  bool CanShowWindows() const override;

 private:
  bool AnswerDialog(DialogKind kind, std::deque<std::optional<std::string>>& answers,
                    TFileDialog& dialog);

  mutable std::mutex mutex_;
  std::deque<int> boxAnswers_;
  std::deque<std::optional<std::string>> openAnswers_;
  std::deque<std::optional<std::string>> saveAnswers_;
  std::vector<Box> boxes_;
  std::vector<Dialog> dialogs_;
  std::vector<std::string> clipboardTexts_;
  bool clipboardAvailable_ = false;
  int clipboardKeepRequests_ = 0;
  bool canShowWindows_ = false;
};

// Makes a ScriptedApplication the current application for the lifetime of this object; at
// the end, a test that left scripted answers unused fails, and a fresh headless application
// takes over.
class ScopedScriptedApplication {
 public:
  ScopedScriptedApplication();
  ~ScopedScriptedApplication();
  ScopedScriptedApplication(const ScopedScriptedApplication&) = delete;
  ScopedScriptedApplication& operator=(const ScopedScriptedApplication&) = delete;

  ScriptedApplication& operator*() const { return *application_; }
  ScriptedApplication* operator->() const { return application_; }

 private:
  ScriptedApplication* application_;  // owned by the current-application registry
};

}  // namespace sekuvo

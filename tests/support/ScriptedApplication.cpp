/*
 * Plays the user for code that shows boxes and dialogs. A test queues answers first, the code
 * under test then takes them in order, and the test reads the records afterwards. Boxes, open
 * dialogs and save dialogs have separate queues, so only the order within one kind matters. One
 * mutex guards the queues, records and switches; it is not recursive, so no method may call
 * another locking one while holding it.
 */
#include "tests/support/ScriptedApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace sekuvo {

void ScriptedApplication::AnswerBox(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxAnswers_.push_back(result);
}

void ScriptedApplication::AnswerOpenDialog(std::optional<std::string> fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  openAnswers_.push_back(std::move(fileName));
}

void ScriptedApplication::AnswerSaveDialog(std::optional<std::string> fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  saveAnswers_.push_back(std::move(fileName));
}

void ScriptedApplication::SetClipboardAvailable(bool available) {
  std::lock_guard<std::mutex> lock(mutex_);
  clipboardAvailable_ = available;
}

void ScriptedApplication::SetCanShowWindows(bool canShow) {
  std::lock_guard<std::mutex> lock(mutex_);
  canShowWindows_ = canShow;
}

std::vector<ScriptedApplication::Box> ScriptedApplication::Boxes() const {
  // The result is copied while the lock is held, so the caller's copy stays unchanged when more
  // boxes are shown.
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<ScriptedApplication::Dialog> ScriptedApplication::Dialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dialogs_;
}

std::vector<std::string> ScriptedApplication::ClipboardTexts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clipboardTexts_;
}

size_t ScriptedApplication::UnusedAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxAnswers_.size() + openAnswers_.size() + saveAnswers_.size();
}

int ScriptedApplication::MessageBox(const std::string& text, const std::string& caption,
                                    uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before an answer is looked for, so a box without a queued answer appears in the
  // records too.
  boxes_.push_back(Box{text, caption, flags});
  if (boxAnswers_.empty()) return FirstButtonOf(flags);
  const int answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

// `answers` is one of this object's own queues, passed by reference; its content is touched only
// under the lock taken here, so callers must not hold it.
bool ScriptedApplication::AnswerDialog(DialogKind kind,
                                       std::deque<std::optional<std::string>>& answers,
                                       TFileDialog& dialog) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copied before the answer goes into fileName, so the record shows what the caller asked for.
  dialogs_.push_back(Dialog{kind, dialog});
  if (answers.empty()) return false;
  const std::optional<std::string> answer = std::move(answers.front());
  answers.pop_front();
  // A queued nullopt is used up like any other answer, but leaves the caller's dialog as it was.
  if (!answer) return false;
  dialog.fileName = *answer;
  return true;
}

bool ScriptedApplication::ExecuteOpenDialog(TFileDialog& dialog) {
  return AnswerDialog(DialogKind::kOpen, openAnswers_, dialog);
}

bool ScriptedApplication::ExecuteSaveDialog(TFileDialog& dialog) {
  return AnswerDialog(DialogKind::kSave, saveAnswers_, dialog);
}

bool ScriptedApplication::SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The text is recorded even when the clipboard is set as unavailable and the call reports false,
  // which is the default.
  clipboardTexts_.push_back(text);
  return clipboardAvailable_;
}

void ScriptedApplication::KeepClipboard() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++clipboardKeepRequests_;
}

int ScriptedApplication::ClipboardKeepRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clipboardKeepRequests_;
}

bool ScriptedApplication::CanShowWindows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return canShowWindows_;
}

ScopedScriptedApplication::ScopedScriptedApplication() {
  auto application = std::make_unique<ScriptedApplication>();
  // The plain pointer is taken before the move, which leaves the unique_ptr empty.
  application_ = application.get();
  SetApplication(std::move(application));
}

ScopedScriptedApplication::~ScopedScriptedApplication() {
  // The check comes before the replacement, while the scripted application is still installed.
  // EXPECT_EQ marks the test as failed but carries on, so the headless application is put in place
  // either way.
  EXPECT_EQ(application_->UnusedAnswers(), 0u) << "scripted answers were not asked for";
  SetApplication(std::make_unique<THeadlessApplication>());
}

}  // namespace sekuvo

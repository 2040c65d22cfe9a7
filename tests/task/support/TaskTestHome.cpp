/*
 * Gives a task test its scratch surroundings and plays the user for the program's windows.
 * Construction makes the folders, resets the log and settings state and installs a scripted
 * application as the current one; the test then queues dialog answers, which are used up in order.
 * Destruction puts a headless application in its place.
 */
#include "tests/task/support/TaskTestHome.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/SKVReg.h"
#include "rtl/HeadlessApplication.h"
#include "task/SKVLog.h"

namespace sekuvo::test {

void WindowedApplication::AnswerConfigDialog(std::optional<TConfigDialogData> choice) {
  configAnswers_.push_back(std::move(choice));
}

bool WindowedApplication::ExecuteMainWindow(TTask& task) {
  if (!CanShowWindows()) return TApplication::ExecuteMainWindow(task);
  ++mainWindowShowings_;
  return true;
}

bool WindowedApplication::ExecuteConfigDialog(TConfigDialogData& data) {
  if (!CanShowWindows()) return TApplication::ExecuteConfigDialog(data);
  // Recorded before an answer overwrites `data`, so cancelled dialogs are kept too.
  configDialogs_.push_back(data);
  // An empty queue counts as a cancel, like a queued nullopt, and leaves `data` untouched.
  if (configAnswers_.empty()) return false;
  std::optional<TConfigDialogData> answer = std::move(configAnswers_.front());
  configAnswers_.pop_front();
  if (!answer) return false;
  data = *answer;
  return true;
}

TaskTestHome::TaskTestHome() : currentDir_(hives_.Dir().Path()) {
  for (const char* folder : {"bin", "state", "tmp", "system", "data"}) Dir().MakeDirs(folder);
  detail::ResetSessionLog();
  detail::ResetSettingsVersion("");
  auto application = std::make_unique<WindowedApplication>();
  // The raw pointer is taken before the move empties `application`; it stays valid only while this
  // application remains the current one.
  application_ = application.get();
  application_->SetCanShowWindows(true);
  SetApplication(std::move(application));
}

TaskTestHome::~TaskTestHome() {
  // Must come before the replacement below, which ends the registry's ownership of `application_`.
  EXPECT_EQ(application_->UnusedAnswers(), 0u) << "scripted answers left unused";
  SetApplication(std::make_unique<THeadlessApplication>());
  detail::ResetSessionLog();
}

std::string TaskTestHome::WriteFile(const std::string& relative, const std::string& content) const {
  return Dir().PlaceFile(relative, content);
}

void TaskTestHome::WritePreferences(const std::string& valueLines) const {
  hives_.WriteUserHive(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n" +
      valueLines + "\r\n");
}

void TaskTestHome::RegisterMailProgram(const std::string& library) const {
  hives_.WriteMachineHive(
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
      library + "\"\r\n\r\n");
}

std::string TaskTestHome::CommandLine(const std::string& arguments) const {
  // Empty arguments yield just the quoted path, with no trailing space.
  return "\"" + ProgramFile() + "\"" + (arguments.empty() ? "" : " " + arguments);
}

}  // namespace sekuvo::test

// A view of a form's logic for the forms' tests: it draws nothing and writes down what the
// logic asks of it, so that a test can read the state of every control and the calls made.
// Attached to its form for its life; the test's thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace sekuvo::test {

class RecordingView final : public TFormView {
 public:
  explicit RecordingView(TForm& form);
  ~RecordingView();
  RecordingView(const RecordingView&) = delete;
  RecordingView& operator=(const RecordingView&) = delete;

  void ApplyControl(TControlId id, const TControlState& state) override;
  void SetCaption(const std::string& caption) override;
  void SetFocus(TControlId id) override;
  void SetDefaultButton(TControlId id) override;
  void SetBusy(bool busy) override;
  void BringToFront() override;
  void AcceptFileDrops(bool accept) override;
  void CloseWindow(TModalResult result) override;
  // Records the child's name and answers with `childResult`.
  TModalResult ShowChild(TForm& child) override;

  // The calls made since the last Clear, each as "<call> <argument>" with controls by their
  // names: "focus btnSend", "default btnOpen", "busy 1", "close 2", "front", "child
  // TDisclaimerDlg". Drawn states are not listed here; State() has them.
  std::vector<std::string> calls;
  void Clear() { calls.clear(); }

  // The state last drawn for `id`.
  const TControlState& State(TControlId id) const { return states_.at(id); }
  const std::string& Caption() const { return caption_; }
  TControlId Focus() const { return focus_; }
  TControlId DefaultButton() const { return default_; }
  bool Busy() const { return busy_; }
  bool AcceptsDrops() const { return acceptsDrops_; }
  std::optional<TModalResult> Closed() const { return closed_; }
  // How often a control was drawn.
  int Draws(TControlId id) const;

  TModalResult childResult = mrOk;

 private:
  std::string NameOf(TControlId id) const;

  TForm& form_;
  std::map<TControlId, TControlState> states_;
  std::map<TControlId, int> draws_;
  std::string caption_;
  TControlId focus_ = kNoControl;
  TControlId default_ = kNoControl;
  bool busy_ = false;
  bool acceptsDrops_ = false;
  std::optional<TModalResult> closed_;
};

}  // namespace sekuvo::test

/*
 * Stores the latest value of what the form's logic sets and logs requests as text in call order;
 * captions and drop acceptance, like drawn states, leave no log entry.
 */
#include "tests/ui/support/RecordingView.h"

namespace sekuvo::test {

RecordingView::RecordingView(TForm& form) : form_(form) { form_.Attach(this); }

// The form must outlive this view, since detaching still calls into it.
RecordingView::~RecordingView() { form_.Attach(nullptr); }

std::string RecordingView::NameOf(TControlId id) const {
  return id == kNoControl ? "none" : form_.SpecOf(id).name;
}

void RecordingView::ApplyControl(TControlId id, const TControlState& state) {
  states_[id] = state;
  ++draws_[id];
}

int RecordingView::Draws(TControlId id) const {
  const auto found = draws_.find(id);
  return found == draws_.end() ? 0 : found->second;
}

void RecordingView::SetCaption(const std::string& caption) { caption_ = caption; }

void RecordingView::SetFocus(TControlId id) {
  focus_ = id;
  calls.push_back("focus " + NameOf(id));
}

void RecordingView::SetDefaultButton(TControlId id) {
  // Compared before the assignment: choosing btnSend twice in a row logs one "default btnSend",
  // and kNoControl at the start logs nothing.
  if (id != default_) calls.push_back("default " + NameOf(id));
  default_ = id;
}

void RecordingView::SetBusy(bool busy) {
  busy_ = busy;
  calls.push_back(busy ? "busy 1" : "busy 0");
}

void RecordingView::BringToFront() { calls.emplace_back("front"); }

void RecordingView::AcceptFileDrops(bool accept) { acceptsDrops_ = accept; }

void RecordingView::CloseWindow(TModalResult result) {
  closed_ = result;
  calls.push_back("close " + std::to_string(static_cast<int>(result)));
}

TModalResult RecordingView::ShowChild(TForm& child) {
  calls.push_back(std::string("child ") + child.Spec().name);
  // Returns at once without running the child; a test sets childResult beforehand to choose the
  // answer.
  return childResult;
}

}  // namespace sekuvo::test

#include "ui/Forms.h"

#include <stdexcept>

#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "rtl/Application.h"
#include "ui/EventGuard.h"
#include "ui/WindowTexts.h"

namespace sekuvo {
namespace {

std::string CaptionText(const TCaptionSource& source) {
  if (source.stringId != 0) return LoadResString(source.stringId);
  if (source.windowText != nullptr) return WindowText(source.windowText);
  return {};
}

// Kinds whose text is a caption the user reads, not contents the user edits.
bool HasCaption(TControlKind kind) {
  switch (kind) {
    case TControlKind::ckLabel:
    case TControlKind::ckStaticText:
    case TControlKind::ckButton:
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
    case TControlKind::ckGroupBox:
      return true;
    default:
      return false;
  }
}

}  // namespace

TForm::TForm(const TFormSpec& spec, int formHelpKey)
    : spec_(spec), formHelpKey_(formHelpKey), states_(spec.controls.size()) {
  for (size_t i = 0; i < spec_.controls.size(); ++i) {
    if (spec_.controls[i].id != static_cast<TControlId>(i)) {
      throw std::logic_error(std::string("control table out of order: ") + spec_.name);
    }
  }
}

const TControlSpec& TForm::SpecOf(TControlId id) const {
  return spec_.controls[static_cast<size_t>(id)];
}

const TControlState& TForm::State(TControlId id) const { return states_[static_cast<size_t>(id)]; }

void TForm::FormCreate() {
  for (const TControlSpec& control : spec_.controls) {
    TControlState& state = states_[static_cast<size_t>(control.id)];
    if (control.caption.stringId != 0 || control.caption.windowText != nullptr) {
      state.text = CaptionText(control.caption);
    }
    state.decorative =
        control.kind == TControlKind::ckPicture || control.kind == TControlKind::ckSeparator;
  }
  RefreshAccessibility();
}

void TForm::Attach(TFormView* view) {
  view_ = view;
  if (view_ == nullptr) return;
  view_->SetCaption(caption_);
  for (const TControlSpec& control : spec_.controls)
    view_->ApplyControl(control.id, State(control.id));
  view_->SetDefaultButton(defaultButton_);
  view_->AcceptFileDrops(acceptDrops_);
  if (busy_) view_->SetBusy(true);
}

void TForm::Store(TControlId id, TControlState state) {
  TControlState& stored = states_[static_cast<size_t>(id)];
  if (state == stored) return;
  const bool captionChanged = HasCaption(SpecOf(id).kind) && state.text != stored.text;
  stored = std::move(state);
  if (view_ != nullptr) view_->ApplyControl(id, stored);
  if (captionChanged) CaptionsChanged();
  if (focusHolds_ == 0) EnsureFocus();
}

void TForm::SetText(TControlId id, std::string text) {
  Update(id, [&text](TControlState& state) { state.text = std::move(text); });
}

void TForm::SetEnabled(TControlId id, bool enabled) {
  Update(id, [enabled](TControlState& state) { state.enabled = enabled; });
}

void TForm::SetVisible(TControlId id, bool visible) {
  Update(id, [visible](TControlState& state) { state.visible = visible; });
}

void TForm::SetReadOnly(TControlId id, bool readOnly) {
  Update(id, [readOnly](TControlState& state) { state.readOnly = readOnly; });
}

void TForm::SetChecked(TControlId id, bool checked) {
  Update(id, [checked](TControlState& state) { state.checked = checked; });
}

void TForm::SetValue(TControlId id, int value) {
  Update(id, [value](TControlState& state) { state.value = value; });
}

void TForm::SetItems(TControlId id, std::vector<std::string> items) {
  Update(id, [&items](TControlState& state) {
    state.items = std::move(items);
    state.value = -1;
  });
}

void TForm::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  if (view_ != nullptr) view_->SetCaption(caption_);
  CaptionsChanged();
}

void TForm::SetDefaultButton(TControlId id) {
  defaultButton_ = id;
  if (view_ != nullptr) view_->SetDefaultButton(id);
}

void TForm::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (view_ != nullptr) view_->SetBusy(busy);
}

void TForm::SetAcceptDrops(bool accept) {
  acceptDrops_ = accept;
  if (view_ != nullptr) view_->AcceptFileDrops(accept);
}

void TForm::Close(TModalResult result) {
  if (view_ != nullptr) view_->CloseWindow(result);
}

void TForm::TextChanged(TControlId id, const std::string& text) {
  states_[static_cast<size_t>(id)].text = text;
  Changed(id);
}

void TForm::CheckedChanged(TControlId id, bool checked) {
  states_[static_cast<size_t>(id)].checked = checked;
  Changed(id);
}

void TForm::SelectionChanged(TControlId id, int index) {
  states_[static_cast<size_t>(id)].value = index;
  Changed(id);
}

void TForm::EscapePressed() {
  if (cancelButton_ == kNoControl) {
    if (CloseRequested()) Close(mrCancel);
  } else if (State(cancelButton_).enabled) {
    Clicked(cancelButton_);
  }
}

int TForm::HelpKeyOf(TControlId id) const {
  for (TControlId control = id; control != kNoControl; control = SpecOf(control).parent) {
    if (SpecOf(control).helpKey != 0) return EffectiveHelpKey(SpecOf(control).helpKey);
  }
  return EffectiveHelpKey(formHelpKey_);
}

void TForm::HelpRequested(TControlId id) {
  RunGuarded([this, id] {
    const std::string text = HelpText(HelpKeyOf(id));
    if (!text.empty()) ShowHelpText(text);
  });
}

void TForm::ShowHelpText(const std::string& text) {
  Application().MessageBox(text, HelpCaption(), MB_ICONINFORMATION | MB_SETFOREGROUND);
}

std::string TForm::AccessibleName(TControlId id) const {
  for (const TControlSpec& control : spec_.controls) {
    if (control.buddy == id) return StripAccelerator(State(control.id).text);
  }
  return HasCaption(SpecOf(id).kind) ? StripAccelerator(State(id).text) : std::string();
}

std::string TForm::AccessibleDescription(TControlId id) const {
  const int key = SpecOf(id).helpKey;
  return key == 0 ? std::string() : HelpText(EffectiveHelpKey(key));
}

void TForm::RefreshAccessibility() {
  for (const TControlSpec& control : spec_.controls) {
    if (State(control.id).decorative) continue;
    std::string name = AccessibleName(control.id);
    std::string description = AccessibleDescription(control.id);
    Update(control.id, [&](TControlState& state) {
      state.accessibleName = std::move(name);
      state.accessibleDescription = std::move(description);
    });
  }
}

bool TForm::CanFocus(TControlId id) const {
  if (id == kNoControl || !SpecOf(id).focusable) return false;
  for (TControlId control = id; control != kNoControl; control = SpecOf(control).parent) {
    if (!State(control).visible || !State(control).enabled) return false;
  }
  return true;
}

TControlId TForm::FocusFallback() const {
  if (defaultButton_ != kNoControl && CanFocus(defaultButton_)) return defaultButton_;
  for (const TControlSpec& control : spec_.controls) {
    if (control.id != cancelButton_ && CanFocus(control.id)) return control.id;
  }
  return cancelButton_ != kNoControl && CanFocus(cancelButton_) ? cancelButton_ : kNoControl;
}

void TForm::MoveFocus(TControlId id) {
  const TControlId target = CanFocus(id) ? id : FocusFallback();
  if (target == kNoControl) return;
  focused_ = target;
  if (view_ != nullptr) view_->SetFocus(target);
}

void TForm::EnsureFocus() {
  if (focused_ == kNoControl || CanFocus(focused_)) return;
  MoveFocus(FocusFallback());
}

}  // namespace sekuvo

/*
 * Draws a form's logic as a Qt dialog. The control table in the form's spec becomes child widgets,
 * user input goes to the form as calls that carry a control id, and the form's state comes back
 * through ApplyControl and the other setters. Each widget keeps its control id as a property, so a
 * widget Qt names leads back to its control. The form attaches to the view once the widgets are
 * built and is detached before they go. Closing is the form's decision: Escape, the close button
 * and done ask it, and closing_ marks a close already settled.
 */
#include "ui/qt/QtFormView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>

#include "ui/EventGuard.h"
#include "ui/FileDrop.h"
#include "ui/qt/Controls.h"
#include "ui/qt/DesignScale.h"
#include "ui/qt/FormHelp.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {
namespace {

constexpr const char* kControlProperty = "sekuvoControl";

bool HasIcon(const TFormSpec& spec, TBorderIcon icon) {
  return (spec.borderIcons & static_cast<uint8_t>(icon)) != 0;
}

// CustomizeWindowHint drops Qt's default title bar buttons, so the window has just the ones named
// here.
Qt::WindowFlags FlagsOf(const TFormSpec& spec) {
  // The main window stands for the program on the desktop's taskbar.
  Qt::WindowFlags flags = (spec.mainWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (HasIcon(spec, TBorderIcon::biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
  if (spec.stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// The local files and directories a drag carries, in the file manager's order.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
  }
  return paths;
}

// What assistive technology reads of a form's window: a dialog as Qt describes it, marked busy
// while its form is.
class TAccessibleForm final : public QAccessibleWidget {
 public:
  explicit TAccessibleForm(TQtFormView& view) : QAccessibleWidget(&view, QAccessible::Dialog) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<const TQtFormView*>(widget())->Form().Busy();
    return state;
  }
};

QAccessibleInterface* AccessibleFormFactory(const QString&, QObject* object) {
  auto* view = dynamic_cast<TQtFormView*>(object);
  return view != nullptr ? new TAccessibleForm(*view) : nullptr;
}

QPixmap PictureOf(TPicture picture) {
  return picture == TPicture::pcLogo ? LogoPicture() : SecurePicture();
}

}  // namespace

TQtFormView::TQtFormView(TForm& form, QWidget* parent)
    : QDialog(parent, FlagsOf(form.Spec())), form_(form) {
  // The factory serves the whole process, so the static's initializer installs it with the first
  // view and not again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccessibleFormFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(form.Spec().name);
  Build();
  if (HasIcon(form.Spec(), TBorderIcon::biHelp)) {
    new TFormHelp(*this, [this](const QWidget* control) {  // the window's child
      form_.HelpRequested(ControlOf(control));
    });
  }
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The signal is application-wide: `now` is null when the focus leaves the program, and it may
    // belong to another window, such as a child dialog.
    if (now == nullptr || now->window() != this) return;
    if (const TControlId id = ControlOf(now); id != kNoControl) form_.FocusChanged(id);
  });
  form_.Attach(this);
}

TQtFormView::~TQtFormView() {
  form_.Attach(nullptr);
  // Override cursors form one stack for the whole application; a view that goes while busy takes
  // its own entry off, or the wait cursor would stay.
  if (cursorSet_) QApplication::restoreOverrideCursor();
}

void TQtFormView::Build() {
  const std::span<const TControlSpec> controls = form_.Spec().controls;
  // Ids are used as indexes, so a table of three controls has to use 0, 1 and 2, each once.
  widgets_.assign(controls.size(), nullptr);
  for (const TControlSpec& control : controls) {
    // The table has to list a parent before its children, because the parent's widget comes from
    // an earlier round of this loop.
    QWidget* parent = control.parent == kNoControl ? this : Widget(control.parent);
    QWidget* widget = Make(control, parent);
    widget->setObjectName(control.name);
    widget->setProperty(kControlProperty, control.id);
    widgets_[static_cast<size_t>(control.id)] = widget;
  }
  // A second pass, because a label's buddy may stand later in the table than the label.
  for (const TControlSpec& control : controls) {
    if (control.buddy != kNoControl) Control<QLabel>(control.id)->setBuddy(Widget(control.buddy));
    Connect(control, Widget(control.id));
  }
  // Tab goes through the window in reading order, which is the table's.
  QWidget* previous = nullptr;
  for (const TControlSpec& control : controls) {
    if (!control.focusable) continue;
    // Pairs are chained: focusable controls 2, 5 and 7 give the calls (2, 5) and (5, 7).
    if (previous != nullptr) setTabOrder(previous, Widget(control.id));
    previous = Widget(control.id);
  }
  Place();
}

QWidget* TQtFormView::Make(const TControlSpec& control, QWidget* parent) {
  switch (control.kind) {
    case TControlKind::ckLabel:
      return new QLabel(parent);
    case TControlKind::ckStaticText: {
      auto* text = new QLabel(parent);
      text->setWordWrap(true);
      text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return text;
    }
    case TControlKind::ckEdit: {
      auto* edit = new QLineEdit(parent);
      if (control.maxLength > 0) edit->setMaxLength(control.maxLength);
      // Files dropped on an edit are the window's.
      edit->setAcceptDrops(false);
      // QLineEdit has no clicked signal, so eventFilter reports mouse presses on it to the form.
      edit->installEventFilter(this);
      return edit;
    }
    case TControlKind::ckMemo: {
      auto* memo = new QPlainTextEdit(parent);
      // Tab leaves the text for the next control.
      memo->setTabChangesFocus(true);
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setAcceptDrops(false);
      return memo;
    }
    case TControlKind::ckButton:
      return new QPushButton(parent);
    case TControlKind::ckCheckBox:
      return new QCheckBox(parent);
    case TControlKind::ckRadioButton:
      return new QRadioButton(parent);
    case TControlKind::ckComboBox:
      return new QComboBox(parent);
    case TControlKind::ckGroupBox:
      return new QGroupBox(parent);
    case TControlKind::ckPanel: {
      auto* panel = new QFrame(parent);
      panel->setFrameStyle(QFrame::Box | QFrame::Plain);
      return panel;
    }
    case TControlKind::ckPicture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      return picture;
    }
    case TControlKind::ckProgressBar: {
      auto* progress = new QProgressBar(parent);
      progress->setRange(0, 100);
      progress->setFocusPolicy(control.focusable ? Qt::TabFocus : Qt::NoFocus);
      return progress;
    }
    case TControlKind::ckSeparator: {
      // A thin line in the colour of button text; it takes no input.
      auto* line = new QFrame(parent);
      line->setFrameStyle(QFrame::HLine | QFrame::Plain);
      line->setForegroundRole(QPalette::ButtonText);
      line->setFocusPolicy(Qt::NoFocus);
      return line;
    }
  }
  return new QWidget(parent);
}

void TQtFormView::Connect(const TControlSpec& control, QWidget* widget) {
  const TControlId id = control.id;
  switch (control.kind) {
    case TControlKind::ckButton:
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              [this, id] { form_.Clicked(id); });
      break;
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
      // Choosing a radio button also switches off the one chosen before in its group, so the form
      // hears of both, once with true and once with false.
      connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::toggled, this,
              [this, id](bool checked) { form_.CheckedChanged(id, checked); });
      break;
    case TControlKind::ckEdit:
      // textEdited is sent for the user's typing and not for setText, unlike textChanged.
      connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
              [this, id](const QString& text) { form_.TextChanged(id, FromQString(text)); });
      break;
    case TControlKind::ckComboBox:
      connect(static_cast<QComboBox*>(widget), &QComboBox::currentIndexChanged, this,
              [this, id](int index) { form_.SelectionChanged(id, index); });
      break;
    default:
      break;
  }
}

// Every place of the design grown to the desktop's font.
void TQtFormView::Place() {
  const TDesignScale scale(*this);
  for (const TControlSpec& control : form_.Spec().controls) {
    QWidget* widget = Widget(control.id);
    const TDesignRect& place = control.place;
    widget->setGeometry(scale.X(place.left), scale.Y(place.top), scale.X(place.width),
                        scale.Y(place.height));
    if (control.kind == TControlKind::ckPicture) {
      // The label's size is set above, as the picture is fitted to it: one of 200 by 100 in a
      // label of 100 by 100 becomes 100 by 50.
      static_cast<QLabel*>(widget)->setPixmap(
          PictureOf(control.picture)
              .scaled(widget->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }
  setFixedSize(scale.Size(form_.Spec().clientWidth, form_.Spec().clientHeight));
}

// A label's caption that needs more room than the design gave it gets it, within its parent.
void TQtFormView::FitLabel(const TControlSpec& control, QLabel& label) const {
  const TDesignScale scale(*this);
  const int parentWidth = control.parent == kNoControl ? form_.Spec().clientWidth
                                                       : form_.SpecOf(control.parent).place.width;
  const int room = scale.X(parentWidth - control.place.left);
  // With a scale of 1, a label at 10 with width 80 in a parent of 200 has room for 190: a caption
  // needing 120 gets 120, one needing 50 keeps 80, one needing 300 stops at 190. The design must
  // keep the label inside its parent, because std::clamp requires the lower bound not to exceed
  // the upper.
  label.resize(std::clamp(label.sizeHint().width(), scale.X(control.place.width), room),
               label.height());
}

TControlId TQtFormView::ControlOf(const QWidget* widget) const {
  // Walks up from the widget, because Qt often names an inner one: the viewport inside a memo has
  // no id, but the memo does. Null and the window itself give kNoControl.
  for (const QWidget* each = widget; each != nullptr && each != this; each = each->parentWidget()) {
    const QVariant id = each->property(kControlProperty);
    if (id.isValid()) return id.toInt();
  }
  return kNoControl;
}

void TQtFormView::ApplyControl(TControlId id, const TControlState& state) {
  QWidget* widget = Widget(id);
  // What the form sets is no user's change.
  const QSignalBlocker quiet(widget);
  const QString text = ToQString(state.text);
  switch (form_.SpecOf(id).kind) {
    case TControlKind::ckLabel:
      static_cast<QLabel*>(widget)->setText(text);
      FitLabel(form_.SpecOf(id), *static_cast<QLabel*>(widget));
      break;
    case TControlKind::ckStaticText:
      static_cast<QLabel*>(widget)->setText(text);
      break;
    case TControlKind::ckEdit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      // setText moves the cursor to the end, so a text that already stands there is not set again,
      // for instance when the form sends back what was just typed.
      if (edit->text() != text) edit->setText(text);
      SetEditReadOnly(*edit, state.readOnly);
      break;
    }
    case TControlKind::ckMemo: {
      auto* memo = static_cast<QPlainTextEdit*>(widget);
      if (memo->toPlainText() != text) memo->setPlainText(text);
      memo->setReadOnly(state.readOnly);
      break;
    }
    case TControlKind::ckButton:
      static_cast<QPushButton*>(widget)->setText(text);
      break;
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton: {
      auto* button = static_cast<QAbstractButton*>(widget);
      button->setText(text);
      button->setChecked(state.checked);
      break;
    }
    case TControlKind::ckComboBox: {
      auto* combo = static_cast<QComboBox*>(widget);
      QStringList items;
      for (const std::string& item : state.items) items << ToQString(item);
      const bool same = combo->count() == items.size() &&
                        std::ranges::all_of(items, [combo, index = 0](const QString& item) mutable {
                          return combo->itemText(index++) == item;
                        });
      if (!same) {
        combo->clear();
        combo->addItems(items);
      }
      // Set after the items, since clear() resets the index; -1 means no selection.
      combo->setCurrentIndex(state.value);
      break;
    }
    case TControlKind::ckGroupBox:
      static_cast<QGroupBox*>(widget)->setTitle(text);
      break;
    case TControlKind::ckProgressBar:
      // QProgressBar ignores a value outside its range, so a negative one would leave the old bar
      // standing; -1 is shown as 0.
      static_cast<QProgressBar*>(widget)->setValue(std::max(0, state.value));
      break;
    default:
      break;
  }
  widget->setEnabled(state.enabled);
  widget->setVisible(state.visible);
  widget->setAccessibleName(ToQString(state.accessibleName));
  widget->setAccessibleDescription(ToQString(state.accessibleDescription));
}

void TQtFormView::SetCaption(const std::string& caption) { setWindowTitle(ToQString(caption)); }

void TQtFormView::SetFocus(TControlId id) { Widget(id)->setFocus(Qt::OtherFocusReason); }

void TQtFormView::SetDefaultButton(TControlId id) {
  for (const TControlSpec& control : form_.Spec().controls) {
    if (control.kind == TControlKind::ckButton) {
      Control<QPushButton>(control.id)->setDefault(control.id == id);
    }
  }
}

void TQtFormView::SetBusy(bool busy) {
  // A repeated call changes nothing, which keeps one setOverrideCursor paired with one
  // restoreOverrideCursor; the destructor relies on cursorSet_ in the same way.
  if (busy == cursorSet_) return;
  cursorSet_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  QAccessible::State changed;
  // Names the flag that changed, not its new value, so it is true in both directions; a screen
  // reader then asks TAccessibleForm::state.
  changed.busy = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TQtFormView::BringToFront() {
  raise();
  activateWindow();
}

void TQtFormView::AcceptFileDrops(bool accept) { setAcceptDrops(accept); }

// The flag lets a close event that comes out of QDialog::done pass without asking the form again.
// It is reset afterwards, so the view must still exist when QDialog::done returns.
void TQtFormView::CloseWindow(TModalResult result) {
  closing_ = true;
  QDialog::done(result);
  closing_ = false;
}

// The view lives for the modal run alone; its destructor detaches the child form, which stays with
// the caller.
TModalResult TQtFormView::ShowChild(TForm& child) {
  TQtFormView view(child, this);
  return view.RunModal();
}

TModalResult TQtFormView::RunModal() { return static_cast<TModalResult>(exec()); }

// Qt turns Escape into reject. The base version is not called, so the window stays open unless the
// form closes it.
void TQtFormView::reject() { form_.EscapePressed(); }

void TQtFormView::done(int result) {
  // Only the form ends the window; a close from elsewhere asks it as the close button does.
  if (closing_) {
    QDialog::done(result);
  } else if (form_.CloseRequested()) {
    CloseWindow(form_.CloseResult());
  }
}

void TQtFormView::closeEvent(QCloseEvent* event) {
  if (closing_ || form_.CloseRequested()) {
    // exec returns this result once the window is hidden. QDialog::closeEvent is left out, as it
    // would call reject and treat the close as Escape.
    setResult(form_.CloseResult());
    event->accept();
  } else {
    event->ignore();
  }
}

void TQtFormView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_) {
    shown_ = true;
    CenterOnScreen(*this);
  }
  RunGuarded([this] { form_.Shown(); });
}

bool TQtFormView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (const TControlId id = ControlOf(qobject_cast<QWidget*>(watched)); id != kNoControl) {
      form_.Clicked(id);
    }
  }
  // The press goes on to the edit, which still needs it to place the cursor.
  return QDialog::eventFilter(watched, event);
}

void TQtFormView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TQtFormView::dragMoveEvent(QDragMoveEvent* event) {
  if (form_.FileDropTarget() != nullptr && !DroppedPaths(event->mimeData()).empty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TQtFormView::dropEvent(QDropEvent* event) {
  TFileDrop* target = form_.FileDropTarget();
  // The point is in the window's coordinates, also over an edit or a memo, since these take no
  // drops themselves.
  const QPoint point = event->position().toPoint();
  if (target != nullptr &&
      target->WMDropFiles(DroppedPaths(event->mimeData()), point.x(), point.y())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

}  // namespace sekuvo

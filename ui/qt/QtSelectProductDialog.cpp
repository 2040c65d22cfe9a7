#include "ui/qt/QtSelectProductDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "os/Files.h"
#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "rtl/SysUtils.h"
#include "ui/EventGuard.h"
#include "ui/qt/Controls.h"
#include "ui/qt/DesignScale.h"
#include "ui/qt/FormHelp.h"
#include "ui/qt/QtDisclaimerDlg.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {
namespace {

constexpr int kMaxRespondentIdLength = 80;

std::string Caption(const QString& text) { return StripAccelerator(FromQString(text)); }

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TSelectProductDialog::TSelectProductDialog(QWidget* owner)
    : QDialog(owner),
      grpRespondent(Named(new QGroupBox(this), "grpRespondent")),
      lblRespondentID(Named(new QLabel(grpRespondent), "lblRespondentID")),
      edtRespondentID(Named(new QLineEdit(grpRespondent), "edtRespondentID")),
      grpChoices(Named(new QGroupBox(this), "grpChoices")),
      rbtAuto(Named(new QRadioButton(grpChoices), "rbtAuto")),
      lblMapiProducts(Named(new QLabel(grpChoices), "lblMapiProducts")),
      cbxMapiProducts(Named(new QComboBox(grpChoices), "cbxMapiProducts")),
      pnlMapiAddressHandling(Named(new QFrame(grpChoices), "pnlMapiAddressHandling")),
      stcMapiAddressHandling(Named(new QLabel(pnlMapiAddressHandling), "stcMapiAddressHandling")),
      chkMapiAddressHandling(
          Named(new QCheckBox(pnlMapiAddressHandling), "chkMapiAddressHandling")),
      rbtManual(Named(new QRadioButton(grpChoices), "rbtManual")),
      chkRemember(Named(new QCheckBox(this), "chkRemember")),
      btnDisclaim(Named(new QPushButton(this), "btnDisclaim")),
      btnOk(Named(new QPushButton(this), "btnOk")),
      btnCancel(Named(new QPushButton(this), "btnCancel")),
      startDir_(os::GetCurrentDirectory()) {
  setObjectName("TSelectProductDialog");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  LayOut();

  setWindowTitle(ToQString(LoadResString(kSConfigCaption)));
  const auto caption = [](QWidget& widget, uint32_t id) {
    widget.setProperty("text", ToQString(LoadResString(id)));
  };
  grpRespondent->setTitle(ToQString(LoadResString(kSConfigRespondent)));
  grpChoices->setTitle(ToQString(LoadResString(kSConfigChoices)));
  caption(*lblRespondentID, kSConfigRespondentId);
  caption(*rbtAuto, kSConfigAuto);
  caption(*lblMapiProducts, kSConfigMailPrograms);
  caption(*stcMapiAddressHandling, kSConfigAddressHandling);
  caption(*chkMapiAddressHandling, kSConfigAddressToClipboard);
  caption(*rbtManual, kSConfigManual);
  caption(*chkRemember, kSConfigRemember);
  caption(*btnDisclaim, kSConfigDisclaimer);
  caption(*btnOk, kSConfigOk);
  caption(*btnCancel, kSConfigCancel);

  edtRespondentID->setMaxLength(kMaxRespondentIdLength);
  cbxMapiProducts->clear();
  rbtAuto->setChecked(true);
  SetAutomatic(true);

  connect(rbtAuto, &QRadioButton::toggled, this, [this] { SetAutomatic(rbtAuto->isChecked()); });
  connect(rbtManual, &QRadioButton::toggled, this,
          [this] { SetAutomatic(!rbtManual->isChecked()); });
  connect(btnDisclaim, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { btnDisclaimClick(); }); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TSelectProductDialog::LayOut() {
  const TDesignScale scale(*this);
  lblRespondentID->setBuddy(edtRespondentID);
  lblMapiProducts->setBuddy(cbxMapiProducts);
  edtRespondentID->setMinimumWidth(scale.X(326));
  cbxMapiProducts->setMinimumWidth(scale.X(329));
  pnlMapiAddressHandling->setFrameStyle(QFrame::Box | QFrame::Plain);
  stcMapiAddressHandling->setWordWrap(true);
  stcMapiAddressHandling->setMinimumWidth(scale.X(305));
  stcMapiAddressHandling->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QPushButton* button : {btnDisclaim, btnOk, btnCancel}) {
    button->setMinimumSize(scale.Size(96, 25));
  }
  btnOk->setDefault(true);
  // Tab goes through the dialog from top to bottom, left to right.
  QWidget* previous = edtRespondentID;
  for (QWidget* next :
       std::initializer_list<QWidget*>{rbtAuto, cbxMapiProducts, chkMapiAddressHandling, rbtManual,
                                       chkRemember, btnDisclaim, btnOk, btnCancel}) {
    setTabOrder(previous, next);
    previous = next;
  }

  auto* respondent = new QVBoxLayout(grpRespondent);
  respondent->setContentsMargins(scale.X(13), scale.Y(6), scale.X(20), scale.Y(12));
  respondent->addWidget(lblRespondentID);
  auto* respondentId = new QHBoxLayout;
  respondentId->addSpacing(scale.X(19));
  respondentId->addWidget(edtRespondentID);
  respondent->addLayout(respondentId);

  auto* panel = new QVBoxLayout(pnlMapiAddressHandling);
  panel->setContentsMargins(scale.X(8), scale.Y(8), scale.X(8), scale.Y(8));
  panel->setSpacing(scale.Y(7));
  panel->addWidget(stcMapiAddressHandling);
  panel->addWidget(chkMapiAddressHandling);

  auto* mailProgram = new QVBoxLayout;
  mailProgram->setContentsMargins(scale.X(24), 0, 0, 0);
  mailProgram->addWidget(lblMapiProducts);
  mailProgram->addWidget(cbxMapiProducts);
  mailProgram->addSpacing(scale.Y(6));
  mailProgram->addWidget(pnlMapiAddressHandling);

  auto* choices = new QVBoxLayout(grpChoices);
  choices->setContentsMargins(scale.X(9), scale.Y(8), scale.X(16), scale.Y(8));
  choices->setSpacing(scale.Y(5));
  choices->addWidget(rbtAuto);
  choices->addLayout(mailProgram);
  choices->addSpacing(scale.Y(4));
  choices->addWidget(rbtManual);

  // OK and the remember box share their column, as in the design.
  auto* bottom = new QGridLayout;
  bottom->setHorizontalSpacing(scale.X(12));
  bottom->addWidget(chkRemember, 0, 2, 1, 2);
  bottom->addWidget(btnDisclaim, 1, 0);
  bottom->setColumnStretch(1, 1);
  bottom->addWidget(btnOk, 1, 2);
  bottom->addWidget(btnCancel, 1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(scale.X(7), scale.Y(7), scale.X(7), scale.Y(9));
  layout->setSpacing(scale.Y(7));
  layout->addWidget(grpRespondent);
  layout->addWidget(grpChoices);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSelectProductDialog::FormCreate() {
  SelectedIndex = -1;
  new TFormHelp(*this, htDialog, [this](int topic) { FormHelp(topic); });  // the dialog's child
  TFormHelp::SetHelpKey(*grpRespondent, htRespondent);
  TFormHelp::SetHelpKey(*grpChoices, htChoices);
  TFormHelp::SetHelpKey(*rbtAuto, htAuto);
  TFormHelp::SetHelpKey(*rbtManual, htManual);
  TFormHelp::SetHelpKey(*cbxMapiProducts, htMapiProducts);
  TFormHelp::SetHelpKey(*chkMapiAddressHandling, htAddressHandling);
  TFormHelp::SetHelpKey(*chkRemember, htRemember);
  TFormHelp::SetHelpKey(*btnOk, htOk);
  TFormHelp::SetHelpKey(*btnCancel, htCancel);
}

void TSelectProductDialog::FillProviders(const std::vector<std::string>& names) {
  cbxMapiProducts->clear();
  for (const std::string& name : names) cbxMapiProducts->addItem(ToQString(name));
  cbxMapiProducts->setCurrentIndex(-1);
}

void TSelectProductDialog::SetAutomatic(bool on) {
  if (settingAutomatic_) return;
  settingAutomatic_ = true;
  rbtAuto->setChecked(on);
  rbtManual->setChecked(!on);
  pnlMapiAddressHandling->setEnabled(on);
  chkMapiAddressHandling->setEnabled(on);
  cbxMapiProducts->setEnabled(on);
  settingAutomatic_ = false;
}

void TSelectProductDialog::SetRespondentEditable(bool on) {
  SetEditReadOnly(*edtRespondentID, !on);
  grpRespondent->setEnabled(on);
}

bool TSelectProductDialog::RunModal() {
  chkRemember->setChecked(RememberSettings);
  edtRespondentID->setText(ToQString(RespondentIdText));
  SetRespondentEditable(RespondentIdEditable);
  // Without any mail program only saving as a file is left to choose.
  const bool mailPrograms = cbxMapiProducts->count() > 0;
  rbtAuto->setEnabled(mailPrograms);
  SetAutomatic(UseMapi && mailPrograms);
  chkMapiAddressHandling->setChecked(AddressHandlingChoice != 2);
  if (exec() != QDialog::Accepted) return false;
  RememberSettings = chkRemember->isChecked();
  UseMapi = rbtAuto->isChecked();
  AddressHandlingChoice = chkMapiAddressHandling->isChecked() ? 1 : 2;
  SelectedIndex = cbxMapiProducts->currentIndex();
  RespondentIdText = FromQString(edtRespondentID->text());
  return true;
}

void TSelectProductDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CenterOnScreen(*this);
  FormShow();
}

void TSelectProductDialog::FormShow() {
  chkRemember->setChecked(RememberSettings);
  const int count = cbxMapiProducts->count();
  if (count == 0) {
    // Saving as a file is chosen; OK takes it.
    cbxMapiProducts->setCurrentIndex(-1);
    return;
  }
  cbxMapiProducts->setCurrentIndex(SelectedIndex < 0 || SelectedIndex >= count ? 0 : SelectedIndex);
}

void TSelectProductDialog::done(int result) {
  // Detecting the mail programs may have changed the current directory; a failure to go back
  // does not keep the dialog open.
  os::SetCurrentDirectory(startDir_);
  QDialog::done(result);
}

void TSelectProductDialog::btnDisclaimClick() {
  TDisclaimerDlg disclaimer(this);
  disclaimer.ShowDisclaimer();
}

std::string TSelectProductDialog::HelpText(int topic) const {
  const auto text = [](uint32_t id, std::initializer_list<FormatArg> captions) {
    return Format(LoadResString(id), captions);
  };
  switch (topic) {
    case htDialog:
      return text(kSHelpConfigDialog, {Caption(windowTitle())});
    case htRespondent:
      return text(kSHelpConfigRespondent, {Caption(grpRespondent->title())});
    case htChoices:
      return text(kSHelpConfigChoices, {Caption(grpChoices->title())});
    case htAuto:
      return text(kSHelpConfigAuto, {Caption(rbtAuto->text())});
    case htManual:
      return text(kSHelpConfigManual, {Caption(rbtManual->text())});
    case htMapiProducts:
      return text(kSHelpConfigMailPrograms, {Caption(lblMapiProducts->text())});
    case htAddressHandling:
      return text(kSHelpConfigAddressToClipboard, {Caption(chkMapiAddressHandling->text())});
    case htRemember:
      return text(kSHelpConfigRemember, {Caption(chkRemember->text()), Caption(btnOk->text())});
    case htOk:
      return text(kSHelpConfigOk, {Caption(btnOk->text())});
    case htCancel:
      return text(kSHelpConfigCancel, {Caption(btnCancel->text())});
    default:
      return {};
  }
}

void TSelectProductDialog::FormHelp(int topic) {
  RunGuarded([this, topic] {
    const std::string text = HelpText(topic);
    if (text.empty()) return;
    Application().MessageBox(text, FromQString(windowTitle()),
                             MB_ICONINFORMATION | MB_SETFOREGROUND);
  });
}

}  // namespace sekuvo

#include "ui/qt/QtDisclaimerDlg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "ui/qt/DesignScale.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {

TDisclaimerDlg::TDisclaimerDlg(QWidget* owner)
    : QDialog(owner), mmoDisclaimer(new QPlainTextEdit(this)), btnOK(new QPushButton(this)) {
  setObjectName("TDisclaimerDlg");
  mmoDisclaimer->setObjectName("mmoDisclaimer");
  btnOK->setObjectName("btnOK");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  const TDesignScale scale(*this);
  mmoDisclaimer->setReadOnly(true);
  // Tab leaves the text for the button.
  mmoDisclaimer->setTabChangesFocus(true);
  mmoDisclaimer->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  mmoDisclaimer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoDisclaimer->setMinimumSize(scale.Size(345, 183));
  btnOK->setDefault(true);
  btnOK->setMinimumSize(scale.Size(98, 27));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(scale.X(13), scale.Y(13), scale.X(15), scale.Y(12));
  layout->setSpacing(scale.Y(12));
  layout->addWidget(mmoDisclaimer);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FormCreate();
}

void TDisclaimerDlg::FormCreate() {
  setWindowTitle(ToQString("Sekuvo - " + LoadResString(kSDisclaimerCaption)));
  btnOK->setText(ToQString(LoadResString(kSDisclaimerOK)));
  // The box breaks lines at every line feed and every carriage return.
  std::string text = LoadResString(kSDisclaimerText1) + LoadResString(kSDisclaimerText2) +
                     LoadResString(kSDisclaimerCopyright) + LoadResString(kSDisclaimerWebAddress);
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  mmoDisclaimer->setPlainText(ToQString(text));
}

bool TDisclaimerDlg::ShowDisclaimer() { return exec() == QDialog::Accepted; }

}  // namespace sekuvo

/*
 * Builds the logon dialog from its designer form and moves logon choices in and out of its
 * widgets. setChoices fills the fields and clears the edits' modified flags, and choices() reads
 * everything back with those flags, so a caller can tell typed values from loaded ones. The two
 * check box reactions keep the name and password fields in line with single sign-on and stored
 * logon. setClientHeight switches between the normal and advanced heights and hides the option
 * widgets in the short one; the Advanced button toggles between them.
 */
#include "framework/db/TStartupDialog.h"

#include "ui_TStartupDialog.h"

#include "framework/app/TLangFiler.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TStartupDialog::TStartupDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , FUi(std::make_unique<Ui::TStartupDialog>())
{
    FUi->setupUi(this);
    connect(FUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->AdvancedButton, &QPushButton::clicked, this, &TStartupDialog::advancedClick);
    // Forwarded as the dialog's own signal for the owner to handle.
    connect(FUi->SetupButton, &QPushButton::clicked, this, &TStartupDialog::setupClicked);
    // toggled, not clicked: setting a box from the choices reacts as a click would.
    connect(FUi->SingleSignonCheck, &QCheckBox::toggled, this, &TStartupDialog::singleSignonToggled);
    connect(FUi->StoreLogonCheck, &QCheckBox::toggled, this, &TStartupDialog::storeLogonToggled);
    // The dialog starts at the advanced height.
    setClientHeight(AdvancedHeight);
}

TStartupDialog::~TStartupDialog() = default;

void TStartupDialog::setChoices(const LogonChoices& choices)
{
    // Kept so that unticking single sign-on can put the link's name back.
    FLinkUserName = choices.UserName;
    FEnvironmentUserName = choices.EnvironmentUserName;
    FUi->UserNameEdit->setText(choices.UserName);
    FUi->PassWordEdit->setText(choices.PassWord);
    // The check boxes are set after this, and a box whose state changes fires its toggled
    // reaction, which can set the fields and their flags again.
    FUi->UserNameEdit->setModified(false);
    FUi->PassWordEdit->setModified(false);
    FUi->AutoLogonCheck->setChecked(choices.DoLogon);
    FUi->SingleSignonCheck->setChecked(choices.SingleSignOn);
    FUi->StoreLogonCheck->setChecked(choices.SaveLogon);
    FUi->NativeCheck->setChecked(choices.NativeLogon);
    FUi->SkipPromptCheck->setChecked(choices.SkipPrompt);
    // A user name that is empty or only spaces gets the focus; otherwise the password does.
    QLineEdit* first = choices.UserName.trimmed().isEmpty() ? FUi->UserNameEdit : FUi->PassWordEdit;
    first->setFocus();
}

LogonChoices TStartupDialog::choices() const
{
    LogonChoices choices;
    choices.UserName = FUi->UserNameEdit->text();
    choices.PassWord = FUi->PassWordEdit->text();
    choices.UserNameModified = FUi->UserNameEdit->isModified();
    choices.PassWordModified = FUi->PassWordEdit->isModified();
    choices.DoLogon = FUi->AutoLogonCheck->isChecked();
    choices.SingleSignOn = FUi->SingleSignonCheck->isChecked();
    choices.SaveLogon = FUi->StoreLogonCheck->isChecked();
    choices.NativeLogon = FUi->NativeCheck->isChecked();
    choices.SkipPrompt = FUi->SkipPromptCheck->isChecked();
    choices.EnvironmentUserName = FEnvironmentUserName;
    return choices;
}

// The environment's user name logs on without a password of its own; unticked, the link's name
// comes back.
void TStartupDialog::singleSignonToggled(bool checked)
{
    // Unticking restores only the name; the password and the modified flags are left as they are.
    if (!checked) {
        FUi->UserNameEdit->setText(FLinkUserName);
        return;
    }
    FUi->UserNameEdit->setText(FEnvironmentUserName);
    FUi->PassWordEdit->clear();
    // Marked as modified so the caller takes the environment's name and an empty password.
    // Unticking Store logon below clears the password again through its own reaction.
    FUi->UserNameEdit->setModified(true);
    FUi->PassWordEdit->setModified(true);
    FUi->StoreLogonCheck->setChecked(false);
}

// A password that is not to be remembered is not kept in the field either.
void TStartupDialog::storeLogonToggled(bool checked)
{
    // Ticking the box changes nothing.
    if (checked)
        return;
    FUi->PassWordEdit->clear();
    FUi->PassWordEdit->setModified(true);
}

void TStartupDialog::setClientHeight(int height)
{
    setFixedSize(DialogWidth, height);
    // Any height at or above AdvancedHeight counts as advanced.
    const bool advanced = height >= AdvancedHeight;
    for (QWidget* option :
        std::initializer_list<QWidget*> {FUi->Bevel1, FUi->SetupButton, FUi->AutoLogonCheck,
            FUi->SingleSignonCheck, FUi->StoreLogonCheck, FUi->NativeCheck, FUi->SkipPromptCheck})
        option->setVisible(advanced);
}

void TStartupDialog::advancedClick()
{
    // Only exactly NormalHeight goes to advanced; any other height becomes normal.
    setClientHeight(clientHeight() == NormalHeight ? AdvancedHeight : NormalHeight);
    updateAdvancedCaption();
}

void TStartupDialog::updateAdvancedCaption()
{
    // The two names are spelled differently on purpose: they are the entries language files have.
    FUi->AdvancedButton->setText(clientHeight() == AdvancedHeight
            ? LangText(QStringLiteral("StartUpDialog.Normal"), QStringLiteral("Normal"))
            : LangText(QStringLiteral("StartupDialog.AdvancedButton.Caption"), QStringLiteral("Advanced")));
}

void TStartupDialog::paintEvent(QPaintEvent* event)
{
    // The handler draws on top of the dialog's own painting.
    QDialog::paintEvent(event);
    QPainter painter(this);
    if (PaintHandler)
        PaintHandler(this, painter);
}

void TStartupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the desktop, not on the main window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame size includes the window decorations; the available geometry leaves out the
        // screen's reserved areas.
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

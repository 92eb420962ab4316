#include "client/TFirstRunDlg.h"

#include "common/LocalSetup.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TAppIni.h"
#include "ui_TFirstRunDlg.h"

TFirstRunDlg::TFirstRunDlg(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TFirstRunDlg>())
{
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FUi->InventoryEdit->setText(LocalSetup::InventoryFile());
    FUi->SettingsEdit->setText(LocalSetup::SettingsFile());
}

TFirstRunDlg::~TFirstRunDlg() = default;

bool TFirstRunDlg::OfferIfNeeded(const QStringList& arguments, const QString& programPath, QWidget* parent)
{
    // Only the installed client looks for the user's settings file; a named file or one beside
    // the program is the operator's own choice, even when it does not exist yet.
    const InstallPaths::SettingsFile settings = TAppIni::SettingsFile(arguments, programPath);
    if (settings.found || !settings.usersOwn)
        return false;
    TFirstRunDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        return LocalSetup::Create().settingsCreated;
    } catch (const LocalSetupError& error) {
        MessageBox::error(QStringLiteral("The local inventory could not be created: %1")
                              .arg(QString::fromUtf8(error.what())),
            parent);
        return false;
    }
}

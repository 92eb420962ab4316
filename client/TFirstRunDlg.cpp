#include "client/TFirstRunDlg.h"

#include "settings/LocalSetup.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TAppIni.h"
#include "ui_TFirstRunDlg.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// The inventory's name beside a settings file that is not the user's own.
const QString InventoryName = QStringLiteral("vigilo.db");

} // namespace

TFirstRunDlg::TFirstRunDlg(const QString& settingsFile, const QString& inventoryFile, QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TFirstRunDlg>())
{
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FUi->InventoryEdit->setText(QDir::toNativeSeparators(inventoryFile));
    FUi->SettingsEdit->setText(QDir::toNativeSeparators(settingsFile));
    // A client outside the installed folder reads only the file beside it, never the shared one.
    if (settingsFile != LocalSetup::settingsFile())
        FUi->NoteLabel->setText(
            QStringLiteral("For a shared inventory, put the settings file your administrator gives you "
                           "beside the program instead, or choose Cancel and set up the connection in "
                           "the logon dialog."));
}

TFirstRunDlg::~TFirstRunDlg() = default;

bool TFirstRunDlg::offerIfNeeded(const QStringList& arguments, const QString& programPath, QWidget* parent)
{
    // A file named on the command line is the operator's own choice, even when it does not exist
    // yet; any other client without its settings file would only meet a logon that cannot work.
    const InstallPaths::SettingsFile settings = TAppIni::settingsFile(arguments, programPath);
    if (settings.found || settings.named)
        return false;
    const QString settingsFile = settings.usersOwn ? LocalSetup::settingsFile() : settings.writeTo;
    const QString inventoryFile = settings.usersOwn
        ? LocalSetup::inventoryFile()
        : QFileInfo(settingsFile).absoluteDir().filePath(InventoryName);
    TFirstRunDlg dialog(settingsFile, inventoryFile, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        return LocalSetup::create(settingsFile, inventoryFile).settingsCreated;
    } catch (const LocalSetupError& error) {
        MessageBox::error(QStringLiteral("The local inventory could not be created: %1")
                              .arg(QString::fromUtf8(error.what())),
            parent);
        return false;
    }
}

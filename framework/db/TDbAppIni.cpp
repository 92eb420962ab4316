/*
 * Extends the application settings component with a database logon. ReadSettings loads the logon
 * choices and fills the connection link. StartUp then chooses between an immediate logon, the
 * logon dialog and the splash. handleMessage turns the posted WM_LOGON and WM_LOGONFAILED into
 * Logon and into a second dialog at full height. Logon asks BeforeLogon, connects the link and
 * fires OnLogon; a failure is shown and leads back to the dialog. The link is held in a guarded
 * pointer, so most methods return early when none is set or it has been destroyed.
 */
#include "framework/db/TDbAppIni.h"

#include "settings/ConnectionSettings.h"
#include "settings/IniStore.h"
#include "framework/db/TConnectionLink.h"
#include "platform/machine/UserNames.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TLngNode.h"
#include "framework/db/TADOLink.h"
#include "framework/db/TStartupDialog.h"
#include "platform/db/DbConnection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace
{

using namespace ConnectionSettings;

const QString NativeLogonKey = ClientNativeLogonKey;

// BeforeLogon said no.
class ELogonRefused : public std::runtime_error
{
public:
    // Thrown inside Logon so that a refusal takes the same path as a failed connect: it is caught
    // as std::exception and its text becomes the message of logonFailed.
    explicit ELogonRefused(const QString& reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

} // namespace

TDbAppIni::TDbAppIni(QWidget* owner)
    : TAppIni(owner)
{
}

TDbAppIni::TDbAppIni(QWidget* owner, const QStringList& arguments)
    : TAppIni(owner, arguments)
{
}

TDbAppIni::~TDbAppIni()
{
    // Closed before the settings are written back; an ending application closes it anyway.
    if (FConnection && !QCoreApplication::closingDown())
        FConnection->Disconnect();
}

QString TDbAppIni::readSecret(const QString& key)
{
    return readClientSecret(IniFile(), key, plainCredentials());
}

void TDbAppIni::ReadSettings()
{
    // The base class reads its own settings before the logon keys are read from the same store.
    TAppIni::ReadSettings();
    IniStore& ini = IniFile();
    // Defaults for absent keys: log on at start, no single sign-on, no stored password, the dialog
    // shown.
    DoLogon = ini.readBool(Section, DoLogonKey, true);
    SingleSignOn = ini.readBool(Section, SingleSignOnKey, false);
    SaveLogon = ini.readBool(Section, SaveLogonKey, false);
    SkipPrompt = ini.readBool(Section, SkipPromptKey, false);
    // A stored logon counts only on the machine that stored it.
    if (ini.readString(Section, MachineKey, QString()) != machineId()) {
        ini.deleteKey(Section, UserNameKey);
        ini.deleteKey(Section, PasswordKey);
    }
    // The choices above are loaded even without a link; only the link's fields below need one.
    if (!FConnection)
        return;
    FConnection->NativeLogon = ini.readBool(Section, NativeLogonKey, false);
    // With single sign-on the stored user name is ignored and the environment's is used.
    FConnection->UserName
        = SingleSignOn ? EnvironmentUserName() : ini.readString(Section, UserNameKey, QString());
    // Without SaveLogon the stored password is not read and the link keeps the password it already
    // had.
    if (SaveLogon)
        FConnection->Password = readSecret(PasswordKey);
    FConnection->ConnectionString = readSecret(ConnectionStringKey);
    // A relative SQLite file lies beside the settings file, for the client as for the server.
    auto* link = qobject_cast<TADOLink*>(FConnection.data());
    // Only an ADO link whose connection has no base folder yet gets one, and only when the
    // settings come from a named file; a folder already set is kept.
    if (link && link->Connection() && link->Connection()->baseFolder().isEmpty() && !ini.fileName().isEmpty())
        link->Connection()->setBaseFolder(QFileInfo(ini.fileName()).absolutePath());
}

void TDbAppIni::StartUp()
{
    // SkipPrompt counts only together with DoLogon. The logon is posted rather than called, so the
    // splash is shown first and the logon runs from the event loop. With DoLogon off the program
    // starts without logging on.
    if (SkipPrompt && DoLogon) {
        postMessage(WM_LOGON);
        ShowSplash();
    } else if (DoLogon) {
        ShowLogonDialog(false);
    } else {
        ShowSplash();
    }
}

bool TDbAppIni::handleMessage(int number)
{
    if (number == WM_LOGON) {
        Logon();
        return true;
    }
    if (number == WM_LOGONFAILED) {
        // Timer 1 is stopped and the current form is released, because ShowLogonDialog does
        // nothing while a form is current.
        stopTimer1();
        releaseCurrentForm();
        ShowLogonDialog(true);
        return true;
    }
    return TAppIni::handleMessage(number);
}

void TDbAppIni::Logon()
{
    if (!FConnection)
        return;
    // BeforeLogon sees the link's user name and password and can veto by clearing canLogon, in
    // which case reason becomes the error text. Exceptions not derived from std::exception are not
    // caught here.
    try {
        QString reason;
        bool canLogon = true;
        if (BeforeLogon)
            BeforeLogon(this, FConnection->UserName, FConnection->Password, canLogon, reason);
        if (!canLogon)
            throw ELogonRefused(reason);
        FConnection->Connect();
        // OnLogon fires only after Connect returned without throwing.
        if (OnLogon)
            OnLogon(this);
    } catch (const std::exception& error) {
        logonFailed(QString::fromUtf8(error.what()));
    }
}

void TDbAppIni::logonFailed(const QString& message)
{
    // For example, a refusal with reason "Locked" shows "Locked" and, on a new line, "Please try
    // again".
    MessageBox::error(message + QStringLiteral("\nPlease try again"), owner());
    // The dialog comes back from the event loop, never from inside the failed logon.
    postMessage(WM_LOGONFAILED);
}

QString TDbAppIni::CurrentUserName() const
{
    // Both an empty link user name and a missing link fall back to UserNames::current().
    if (FConnection && !FConnection->UserName.isEmpty())
        return FConnection->UserName;
    return UserNames::current();
}

bool TDbAppIni::QueryTerminate()
{
    const bool canTerminate = TAppIni::QueryTerminate();
    // OnLogoff fires only when the base class agrees to end; a refusal leaves the database in use.
    if (canTerminate && OnLogoff)
        OnLogoff(this);
    return canTerminate;
}

void TDbAppIni::SetupConnection()
{
    // Nothing is stored unless EditConnectionString returns true.
    if (!FConnection || !FConnection->EditConnectionString())
        return;
    writeSecret(IniFile(), ConnectionStringKey, FConnection->ConnectionString);
    // The link has closed the database: the program must let go of its data.
    if (OnLogoff)
        OnLogoff(this);
}

void TDbAppIni::ShowLogonDialog(bool advanced)
{
    // One form at a time: while another form is current the call is ignored, which is why
    // WM_LOGONFAILED releases that form first.
    if (!FConnection || currentForm())
        return;
    // Held in a QPointer so that a dialog deleted during exec() reads as null in the checks after
    // it.
    QPointer<TStartupDialog> dialog = new TStartupDialog(owner());
    setCurrentForm(dialog);
    auto* node = new TLngNode(dialog);
    // The dialog's constructor starts it at the advanced height; only a normal call shrinks it.
    if (!advanced)
        dialog->setClientHeight(TStartupDialog::NormalHeight);
    dialog->PaintHandler = [this](QWidget* form, QPainter& painter) { paintAbout(form, painter); };
    connectReactions(dialog, node);
    fillDialog(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The choices are taken only on OK, and only if both the dialog and the link still exist after
    // the modal loop.
    if (accepted && dialog && FConnection)
        takeDialog(dialog);
    // Cleared only while this dialog is still the current form; deleting the data of a null
    // QPointer deletes nothing.
    if (currentForm() == dialog.data())
        setCurrentForm(nullptr);
    delete dialog.data();
}

void TDbAppIni::connectReactions(TStartupDialog* dialog, TLngNode* node)
{
    connect(dialog, &TStartupDialog::setupClicked, this, &TDbAppIni::SetupConnection);
    // The Advanced button's caption follows the height only once the node has translated the
    // dialog: set earlier, the node's first pass would report "Normal" as the button's caption.
    node->OnChange = [dialog = QPointer<TStartupDialog>(dialog)](TLngNode*) {
        if (dialog)
            dialog->updateAdvancedCaption();
    };
}

void TDbAppIni::fillDialog(TStartupDialog* dialog)
{
    // The dialog clears the edits' modified flags itself after filling them, so only values typed
    // afterwards count as changes.
    LogonChoices choices;
    choices.UserName = FConnection->UserName;
    choices.PassWord = FConnection->Password;
    choices.DoLogon = DoLogon;
    choices.SingleSignOn = SingleSignOn;
    choices.SaveLogon = SaveLogon;
    choices.NativeLogon = FConnection->NativeLogon;
    choices.SkipPrompt = SkipPrompt;
    // Passed so that ticking single sign-on in the dialog can fill in this name.
    choices.EnvironmentUserName = EnvironmentUserName();
    dialog->setChoices(choices);
}

void TDbAppIni::takeDialog(TStartupDialog* dialog)
{
    const LogonChoices choices = dialog->choices();
    DoLogon = choices.DoLogon;
    SingleSignOn = choices.SingleSignOn;
    SaveLogon = choices.SaveLogon;
    FConnection->NativeLogon = choices.NativeLogon;
    SkipPrompt = choices.SkipPrompt;
    // Only edited fields replace the link's values, trimmed first, so " admin " becomes "admin";
    // an untouched field keeps what the link had.
    if (choices.UserNameModified)
        FConnection->UserName = choices.UserName.trimmed();
    if (choices.PassWordModified)
        FConnection->Password = choices.PassWord.trimmed();

    IniStore& ini = IniFile();
    ini.writeBool(Section, DoLogonKey, DoLogon);
    ini.writeBool(Section, SingleSignOnKey, SingleSignOn);
    ini.writeBool(Section, SaveLogonKey, SaveLogon);
    ini.writeBool(Section, NativeLogonKey, FConnection->NativeLogon);
    ini.writeBool(Section, SkipPromptKey, SkipPrompt);
    // The user name is always written. The password is written only with SaveLogon; otherwise any
    // stored one is removed.
    ini.writeString(Section, UserNameKey, FConnection->UserName);
    if (SaveLogon)
        writeSecret(ini, PasswordKey, FConnection->Password);
    else
        ini.deleteKey(Section, PasswordKey);
    // Posted, not called, so the logon runs after ShowLogonDialog has closed and deleted the
    // dialog.
    postMessage(WM_LOGON);
}

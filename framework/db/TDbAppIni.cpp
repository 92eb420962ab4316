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

QString TDbAppIni::ReadSecret(const QString& key)
{
    return ReadClientSecret(IniFile(), key, PlainCredentials());
}

void TDbAppIni::ReadSettings()
{
    TAppIni::ReadSettings();
    IniStore& ini = IniFile();
    DoLogon = ini.readBool(Section, DoLogonKey, true);
    SingleSignOn = ini.readBool(Section, SingleSignOnKey, false);
    SaveLogon = ini.readBool(Section, SaveLogonKey, false);
    SkipPrompt = ini.readBool(Section, SkipPromptKey, false);
    // A stored logon counts only on the machine that stored it.
    if (ini.readString(Section, MachineKey, QString()) != MachineId()) {
        ini.deleteKey(Section, UserNameKey);
        ini.deleteKey(Section, PasswordKey);
    }
    if (!FConnection)
        return;
    FConnection->NativeLogon = ini.readBool(Section, NativeLogonKey, false);
    FConnection->UserName
        = SingleSignOn ? EnvironmentUserName() : ini.readString(Section, UserNameKey, QString());
    if (SaveLogon)
        FConnection->Password = ReadSecret(PasswordKey);
    FConnection->ConnectionString = ReadSecret(ConnectionStringKey);
    // A relative SQLite file lies beside the settings file, for the client as for the server.
    auto* link = qobject_cast<TADOLink*>(FConnection.data());
    if (link && link->Connection() && link->Connection()->baseFolder().isEmpty() && !ini.fileName().isEmpty())
        link->Connection()->setBaseFolder(QFileInfo(ini.fileName()).absolutePath());
}

void TDbAppIni::StartUp()
{
    if (SkipPrompt && DoLogon) {
        PostMessage(WM_LOGON);
        ShowSplash();
    } else if (DoLogon) {
        ShowLogonDialog(false);
    } else {
        ShowSplash();
    }
}

bool TDbAppIni::HandleMessage(int number)
{
    if (number == WM_LOGON) {
        Logon();
        return true;
    }
    if (number == WM_LOGONFAILED) {
        StopTimer1();
        ReleaseCurrentForm();
        ShowLogonDialog(true);
        return true;
    }
    return TAppIni::HandleMessage(number);
}

void TDbAppIni::Logon()
{
    if (!FConnection)
        return;
    try {
        QString reason;
        bool canLogon = true;
        if (BeforeLogon)
            BeforeLogon(this, FConnection->UserName, FConnection->Password, canLogon, reason);
        if (!canLogon)
            throw ELogonRefused(reason);
        FConnection->Connect();
        if (OnLogon)
            OnLogon(this);
    } catch (const std::exception& error) {
        LogonFailed(QString::fromUtf8(error.what()));
    }
}

void TDbAppIni::LogonFailed(const QString& message)
{
    MessageBox::error(message + QStringLiteral("\nPlease try again"), Owner());
    // The dialog comes back from the event loop, never from inside the failed logon.
    PostMessage(WM_LOGONFAILED);
}

QString TDbAppIni::CurrentUserName() const
{
    if (FConnection && !FConnection->UserName.isEmpty())
        return FConnection->UserName;
    return UserNames::Current();
}

bool TDbAppIni::QueryTerminate()
{
    const bool canTerminate = TAppIni::QueryTerminate();
    if (canTerminate && OnLogoff)
        OnLogoff(this);
    return canTerminate;
}

void TDbAppIni::SetupConnection()
{
    if (!FConnection || !FConnection->EditConnectionString())
        return;
    WriteSecret(IniFile(), ConnectionStringKey, FConnection->ConnectionString);
    // The link has closed the database: the program must let go of its data.
    if (OnLogoff)
        OnLogoff(this);
}

void TDbAppIni::ShowLogonDialog(bool advanced)
{
    if (!FConnection || CurrentForm())
        return;
    QPointer<TStartupDialog> dialog = new TStartupDialog(Owner());
    SetCurrentForm(dialog);
    auto* node = new TLngNode(dialog);
    if (!advanced)
        dialog->SetClientHeight(TStartupDialog::NormalHeight);
    dialog->PaintHandler = [this](QWidget* form, QPainter& painter) { PaintAbout(form, painter); };
    ConnectReactions(dialog, node);
    FillDialog(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted && dialog && FConnection)
        TakeDialog(dialog);
    if (CurrentForm() == dialog.data())
        SetCurrentForm(nullptr);
    delete dialog.data();
}

void TDbAppIni::ConnectReactions(TStartupDialog* dialog, TLngNode* node)
{
    connect(dialog, &TStartupDialog::SetupClicked, this, &TDbAppIni::SetupConnection);
    // The Advanced button's caption follows the height only once the node has translated the
    // dialog: set earlier, the node's first pass would report "Normal" as the button's caption.
    node->OnChange = [dialog = QPointer<TStartupDialog>(dialog)](TLngNode*) {
        if (dialog)
            dialog->UpdateAdvancedCaption();
    };
}

void TDbAppIni::FillDialog(TStartupDialog* dialog)
{
    LogonChoices choices;
    choices.UserName = FConnection->UserName;
    choices.PassWord = FConnection->Password;
    choices.DoLogon = DoLogon;
    choices.SingleSignOn = SingleSignOn;
    choices.SaveLogon = SaveLogon;
    choices.NativeLogon = FConnection->NativeLogon;
    choices.SkipPrompt = SkipPrompt;
    choices.EnvironmentUserName = EnvironmentUserName();
    dialog->SetChoices(choices);
}

void TDbAppIni::TakeDialog(TStartupDialog* dialog)
{
    const LogonChoices choices = dialog->Choices();
    DoLogon = choices.DoLogon;
    SingleSignOn = choices.SingleSignOn;
    SaveLogon = choices.SaveLogon;
    FConnection->NativeLogon = choices.NativeLogon;
    SkipPrompt = choices.SkipPrompt;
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
    ini.writeString(Section, UserNameKey, FConnection->UserName);
    if (SaveLogon)
        WriteSecret(ini, PasswordKey, FConnection->Password);
    else
        ini.deleteKey(Section, PasswordKey);
    PostMessage(WM_LOGON);
}

// The main window's share of server supervision: the indicator and the Server menu.
#include "client/TForm1.h"

#include "ui_TForm1.h"

#include "common/ExecuteProgram.h"
#include "framework/db/TQorPanel.h"
#include "platform/autostart/Autostart.h"
#include "platform/control/ControlChannel.h"

#include <QDir>

namespace
{
const QString ServerProgramName = QStringLiteral("pulsar");
}

QString TForm1::ServerProgram() const
{
    return QDir(FProgramFolder).filePath(ServerProgramName);
}

void TForm1::ShowServerState()
{
    if (!FServerMenuShown)
        return;
    // Running = a server accepts a connection on the control socket.
    if (ControlChannel::serverRunning()) {
        ui->SrvPanel->SetColor(QColor(0, 255, 0));
        ui->SrvPanel->SetCaption(QStringLiteral("Server is Running"));
    } else {
        ui->SrvPanel->SetColor(QColor(255, 255, 0));
        ui->SrvPanel->SetCaption(QStringLiteral("Server is NOT Running"));
    }
}

void TForm1::Server1Click()
{
    const bool writable = Autostart::writable();
    const bool exists = Autostart::exists();
    ui->AutoStart1->setEnabled(writable && !exists);
    ui->StopAutoStart1->setEnabled(writable && exists);
}

void TForm1::Restart1Click()
{
    if (ControlChannel::post(ControlChannel::ServerRestart))
        return;
    // None runs: start the one beside the client. It runs detached, in a session of its own, so
    // it leaves no zombie behind and outlives the client.
    ExecuteProgram(ServerProgram(), QString());
}

void TForm1::Stop1Click()
{
    ControlChannel::post(ControlChannel::ServerStop);
}

void TForm1::Close1Click()
{
    ControlChannel::post(ControlChannel::Close);
}

void TForm1::AutoStart1Click()
{
    Autostart::write(ServerProgram());
}

void TForm1::StopAutoStart1Click()
{
    Autostart::remove();
}

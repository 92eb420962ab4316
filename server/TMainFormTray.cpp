/*
 * Builds the tray icon and its popup menu for a TMainForm and wires them to it. Each menu item
 * calls a form method through a queued connection. The tooltip follows the form's OnHint. Before
 * each popup the form decides whether the two auto-start items are enabled. The icon is hidden
 * when the application is about to quit.
 */
#include "server/TMainFormTray.h"

#include "server/TMainForm.h"
#include "server/TTrayIcon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

TMainFormTray::TMainFormTray(TMainForm& form, const QIcon& icon)
    : FForm(form)
    , FMenu(std::make_unique<QMenu>())
    , FTrayIcon(std::make_unique<TTrayIcon>())
{
    FMenu->setObjectName(QStringLiteral("PopupMenu1"));
    addItem("Restart1", QStringLiteral("Restart"), &TMainForm::Restart1Click);
    addItem("Stop1", QStringLiteral("Stop"), &TMainForm::Stop1Click);
    addItem("Close1", QStringLiteral("Close"), &TMainForm::Close1Click);
    FAutoStart1 = addItem("AutoStart1", QStringLiteral("Auto Start"), &TMainForm::AutoStart1Click);
    FStopAutoStart1
        = addItem("StopAutoStart1", QStringLiteral("Stop Auto Start"), &TMainForm::StopAutoStart1Click);

    FTrayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    FTrayIcon->SetIcon(icon);
    FTrayIcon->SetHint(form.Hint());
    FTrayIcon->setPopupMenu(FMenu.get());
    // Runs before every popup, so the auto-start items always show the form's state at the moment
    // of the right click.
    FTrayIcon->BeforePopUp = [this](QObject*) { TrayIcon1BeforePopUp(); };
    FTrayIcon->SetVisible(true);

    // This callback captures this, which is why the destructor must clear it.
    form.OnHint = [this](const QString& hint) { FTrayIcon->SetHint(hint); };
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TMainFormTray::HideTrayIcon);
}

TMainFormTray::~TMainFormTray()
{
    // Clears the hint callback so the form never calls into a destroyed tray through the captured
    // pointer.
    FForm.OnHint = nullptr;
}

QAction* TMainFormTray::addItem(const char* name, const QString& caption, void (TMainForm::*command)())
{
    QAction* item = FMenu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // Queued on the form: the command runs after the menu has closed, and an error it raises
    // reaches the application's error hook with the form as its sender.
    TMainForm* form = &FForm;
    connect(
        item, &QAction::triggered, form, [form, command] { (form->*command)(); }, Qt::QueuedConnection);
    return item;
}

void TMainFormTray::TrayIcon1BeforePopUp()
{
    // The form returns one flag per item, and each flag maps directly onto that item's enabled
    // state.
    const TMainForm::AutoStartItems items = FForm.TrayIcon1BeforePopUp();
    FAutoStart1->setEnabled(items.AutoStart1);
    FStopAutoStart1->setEnabled(items.StopAutoStart1);
}

void TMainFormTray::HideTrayIcon()
{
    FTrayIcon->SetVisible(false);
}

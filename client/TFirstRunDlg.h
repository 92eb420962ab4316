#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui
{
class TFirstRunDlg;
}

// The client's welcome when it has no settings file: offers a local inventory and the settings file
// for it (LocalSetup), showing where both would go: the user's folders for the installed client,
// beside the program for any other copy. Create accepts, Cancel rejects.
class TFirstRunDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFirstRunDlg)
public:
    TFirstRunDlg(const QString& settingsFile, const QString& inventoryFile, QWidget* parent = nullptr);
    ~TFirstRunDlg() override;

    // The client's start: when the client finds no settings file (and none is named on the command
    // line), shows the dialog and on Create makes the local setup; a failure is shown in a message
    // box. Answers whether a settings file was created.
    static bool offerIfNeeded(
        const QStringList& arguments, const QString& programPath, QWidget* parent = nullptr);

private:
    std::unique_ptr<Ui::TFirstRunDlg> FUi;
};

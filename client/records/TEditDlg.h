#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DbConnection;
class DbQuery;
class ForbiddenKeyFilter;
class IcmpClient;
class ParentPicker;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui
{
class TEditDlg;
}

// The dialog for one device: creates or changes its AssetList row, keeps its notes (AddInfo),
// switches pinging on or off, and names and tries its service program. It writes straight to the
// database and reports only whether anything changed: the modal result is ModalResult::Ok when
// the Close button ends it after a change or a save, else ModalResult::Cancel (always after the
// title-bar close box).
//
// Use: create it on the main window's connection, fill RoleCombo() (or addRoles), set
// CurrentUserName and the main window's echo client, call PrepareNew() or LoadRecord(key), exec().
class TEditDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEditDlg)

public:
    explicit TEditDlg(DbConnection* connection, QWidget* parent = nullptr);
    ~TEditDlg() override;

    // The role choices; a NULL role comes as an empty item.
    QComboBox* RoleCombo() const;
    void addRoles(const QStringList& roles);

    // The name for the created-by and modified-by stamps (the logon's CurrentUserName); without
    // one, the user name of the environment.
    std::function<QString()> CurrentUserName;
    // The echo client for a double-click on a note line; its reply handler shows the answer.
    // Without one the dialog pings with a client of its own (100 ms) and shows the answer itself.
    void setPinger(IcmpClient* pinger);

    // Sets the dialog up for a device that does not exist yet. Database errors are thrown.
    void PrepareNew();
    // Shows the device with this AutoInc; the dialog then edits it. Database errors are thrown.
    void LoadRecord(int key);

    // There are unsaved changes to the device.
    bool modified() const { return FModified; }
    // The dialog shows a stored device.
    bool editing() const { return FEditing; }
    // What the Close button would return.
    int closeResult() const { return FCloseResult; }
    // AutoInc of the shown device (0 before the first save of a new one).
    int recordId() const { return FRecordId; }

public slots:
    // Escape: the same as the Close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> textFields() const;
    void limitFieldsToColumns();
    // The stored device's fields, as they are, without counting as a change.
    void loadFields(int key);
    void SetModified(bool flag);
    void setIntervalEnabled(bool enabled);
    QString UserName() const;
    IcmpClient& Pinger();

    void SaveButtonClick();
    void SaveRecord();
    void CloseButtonClick();
    // Whether the dialog may close: stores the note being edited, asks about unsaved changes.
    bool FormCloseQuery();
    void PingCheckClick();
    // The interval and the slow box as the ping box says.
    void showPingChoice();
    void IPEditExit();
    void BrowseButtonClick();
    void ExeProgButtonClick();

    void LoadAddInfo();
    // The note types of the device in the list, the first one current.
    void listNotes();
    void AddNameListClick();
    // Stores the shown note when its text was changed; false (with the error shown) when that failed.
    bool ContentMemoExit();
    void contentMemoChanged();
    // Takes excess characters back out of what was just typed or pasted.
    static void cutExcess(QPlainTextEdit* memo, int excess);
    void ContentMemoDblClick();
    void PlusButtonClick();
    void MinusButtonClick();
    // Runs a handler; an error is shown, never passed to the event loop.
    void guarded(const std::function<void()>& handler);

    std::unique_ptr<Ui::TEditDlg> FUi;
    DbConnection* FConnection;
    DbQuery* DlgData;
    DbQuery* DlgAddData;
    ForbiddenKeyFilter* FKeyFilter;
    IcmpClient* FPinger = nullptr;
    std::unique_ptr<IcmpClient> FOwnPinger;
    std::unique_ptr<ParentPicker> FParent;

    bool FEditing = false;
    bool FModified = false;
    int FCloseResult = 2;
    int FRecordId = 0;
    // AutoInc of the note the memo shows and writes to; 0: none, the memo is read-only.
    int FNoteKey = 0;
    // The most characters the memo takes: the announced limit, or the length of a note stored
    // longer elsewhere, so that editing it never cuts what was there.
    int FNoteLimit = 0;
    // Set while the dialog fills its controls, so that doing so counts as no change.
    bool FUpdating = false;
};

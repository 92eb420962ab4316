#include "client/records/TEditDlg.h"

#include "client/records/DeviceStore.h"
#include "client/records/FlagScope.h"

#include "ui_TEditDlg.h"

#include "client/records/ColumnLimit.h"
#include "client/records/DevicePing.h"
#include "client/records/FitFont.h"
#include "client/records/ForbiddenKeyFilter.h"
#include "client/records/ModalResult.h"
#include "client/records/NoteContent.h"
#include "client/records/ParentPicker.h"
#include "client/records/TAddDlg.h"
#include "inventory/DayCount.h"
#include "inventory/DeviceRules.h"
#include "platform/shell/ExecuteProgram.h"
#include "inventory/Inventory.h"
#include "framework/app/FileDialog.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TAppIni.h"
#include "framework/app/TApplication.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/icmp/HostAddress.h"
#include "platform/icmp/IcmpClient.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include <exception>
#include <utility>

namespace
{

const QString KeyField = QStringLiteral("AutoInc");
constexpr int ProposedInterval = 120;
// The longest interval the dialog offers; the server takes any.
constexpr int MaxInterval = 600;
// Offered to a device without one: the desktop's opener, on "http://" plus the address.
const QString DefaultServiceProgram = QStringLiteral("xdg-open");

// A blank optional text is stored as NULL, anything else as typed.

// Focus moving to another control of the dialog; not a message box or another window coming up.
bool leavesForControl(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TEditDlg::TEditDlg(DbConnection* connection, QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TEditDlg>())
    , FConnection(connection)
    , DlgData(new DbQuery(connection, this))
    , DlgAddData(new DbQuery(connection, this))
    , FKeyFilter(new ForbiddenKeyFilter(this))
{
    FUi->setupUi(this);
    setFixedSize(size());
    fitFontToLayout(this);

    // The key filter of the device fields; every typed character counts as a change.
    FKeyFilter->OnCharacter = [this] { SetModified(true); };
    FKeyFilter->watchAddress(FUi->IPEdit);
    for (QWidget* field : {static_cast<QWidget*>(FUi->DeviceNameEdit),
             static_cast<QWidget*>(FUi->SiteNameEdit), static_cast<QWidget*>(FUi->RoleCombo),
             static_cast<QWidget*>(FUi->RoleCombo->lineEdit()), static_cast<QWidget*>(FUi->IntervalEdit),
             static_cast<QWidget*>(FUi->IntervalEdit->findChild<QLineEdit*>()),
             static_cast<QWidget*>(FUi->PingCheck)})
        FKeyFilter->watch(field);

    // Any edit by the operator is a change, also one that comes without a key (pasted by the
    // mouse, dropped, deleted with the Delete key), so that Close asks before it is lost.
    const auto changed = [this] {
        if (!FUpdating)
            SetModified(true);
    };
    for (QLineEdit* edit : {FUi->IPEdit, FUi->DeviceNameEdit, FUi->SiteNameEdit, FUi->RoleCombo->lineEdit(),
             FUi->ServiceProgEdit, FUi->ParamsEdit})
        connect(edit, &QLineEdit::textEdited, this, changed);
    connect(FUi->IntervalEdit, &QSpinBox::valueChanged, this, changed);
    connect(FUi->RoleCombo, &QComboBox::activated, this, changed);
    connect(FUi->SlowCheckBox, &QCheckBox::clicked, this, changed);
    FParent = std::make_unique<ParentPicker>(*FUi->ParentCombo, *connection);
    connect(FUi->ParentCombo, &QComboBox::activated, this, changed);
    connect(FUi->PingCheck, &QCheckBox::clicked, this, [this] { PingCheckClick(); });

    FUi->IPEdit->installEventFilter(this);
    FUi->ContentMemo->installEventFilter(this);
    FUi->ContentMemo->viewport()->installEventFilter(this);
    connect(FUi->ContentMemo, &QPlainTextEdit::textChanged, this, &TEditDlg::contentMemoChanged);
    // The selection, not the current row: a mouse click makes the row current before it selects
    // it, so that the note would not yet switch; the arrow keys do both at once.
    connect(FUi->AddNameList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FUpdating)
            guarded([this] { AddNameListClick(); });
    });

    connect(FUi->SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(FUi->CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(FUi->PlusButton, &QToolButton::clicked, this, [this] { guarded([this] { PlusButtonClick(); }); });
    connect(
        FUi->MinusButton, &QToolButton::clicked, this, [this] { guarded([this] { MinusButtonClick(); }); });
    connect(FUi->BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
    connect(FUi->ExeProgButton, &QPushButton::clicked, this, [this] { ExeProgButtonClick(); });

    FUi->ContentMemo->setReadOnly(true);
}

TEditDlg::~TEditDlg() = default;

QComboBox* TEditDlg::RoleCombo() const
{
    return FUi->RoleCombo;
}

void TEditDlg::addRoles(const QStringList& roles)
{
    FUi->RoleCombo->addItems(roles);
}

void TEditDlg::setPinger(IcmpClient* pinger)
{
    FPinger = pinger;
}

IcmpClient& TEditDlg::Pinger()
{
    if (FPinger)
        return *FPinger;
    if (!FOwnPinger) {
        FOwnPinger = std::make_unique<IcmpClient>();
        FOwnPinger->ReceiveTimeout = 100;
        FOwnPinger->OnReply = [this](const IcmpReply& reply) { DevicePing::showReply(reply, this); };
    }
    return *FOwnPinger;
}

QString TEditDlg::UserName() const
{
    return CurrentUserName ? CurrentUserName() : TAppIni::EnvironmentUserName();
}

void TEditDlg::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        TApplication::showException(error);
    }
}

void TEditDlg::SetModified(bool flag)
{
    FModified = flag;
    FUi->SaveButton->setEnabled(flag);
    FCloseResult = ModalResult::Ok;
}

// The interval field is greyed like a button face while pinging is off.
void TEditDlg::setIntervalEnabled(bool enabled)
{
    FUi->IntervalEdit->setEnabled(enabled);
    QPalette palette = FUi->IntervalEdit->palette();
    palette.setColor(
        QPalette::Base, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    FUi->IntervalEdit->setPalette(palette);
}

QList<QLineEdit*> TEditDlg::textFields() const
{
    return {FUi->IPEdit, FUi->DeviceNameEdit, FUi->SiteNameEdit, FUi->RoleCombo->lineEdit(),
        FUi->ServiceProgEdit, FUi->ParamsEdit};
}

void TEditDlg::limitFieldsToColumns()
{
    limitToColumn(FUi->IPEdit, Inventory::IPAddressWidth);
    limitToColumn(FUi->DeviceNameEdit, Inventory::DeviceNameWidth);
    limitToColumn(FUi->SiteNameEdit, Inventory::SiteNameWidth);
    limitToColumn(FUi->RoleCombo, Inventory::RoleWidth);
    limitToColumn(FUi->ServiceProgEdit, Inventory::ServiceProgramWidth);
    limitToColumn(FUi->ParamsEdit, Inventory::ParametresWidth);
}

void TEditDlg::PrepareNew()
{
    const FlagScope updating(FUpdating);
    FEditing = false;
    DlgData->setStatement(Inventory::selectNewDevice());
    DlgData->open();
    const QString user = UserName();
    const QString now = formatDayCount(nowDayCount());
    FUi->CreatedByLabel->setText(user);
    FUi->ModifiedByLabel->setText(user);
    FUi->CreatedDateLabel->setText(now);
    FUi->ModifiedDateLabel->setText(now);
    FUi->IntervalEdit->setMaximum(MaxInterval);
    FUi->IntervalEdit->setValue(0);
    setIntervalEnabled(false);
    FUi->PlusButton->setEnabled(false);
    FUi->MinusButton->setEnabled(false);
    FUi->ServiceProgEdit->setText(DefaultServiceProgram);
    // The role list offers the roles in use; a new device has none until one is chosen or typed.
    FUi->RoleCombo->setCurrentIndex(-1);
    FUi->RoleCombo->setEditText(QString());
    limitFieldsToColumns();
    FParent->load(0);
    FCloseResult = ModalResult::Cancel;
}

void TEditDlg::LoadRecord(int key)
{
    loadFields(key);
    LoadAddInfo();
    SetModified(false);
    FCloseResult = ModalResult::Cancel;
}

void TEditDlg::loadFields(int key)
{
    const FlagScope updating(FUpdating);
    FEditing = true;
    DlgData->setStatement(Inventory::selectDevice(key));
    DlgData->open();
    // A device deleted meanwhile by another client shows empty fields; saving then says so.
    const bool found = DlgData->recordCount() > 0;
    for (QLineEdit* edit : textFields())
        liftColumnLimit(edit);
    FUi->IPEdit->setText(DlgData->asString(QStringLiteral("IPAddress")));
    FUi->DeviceNameEdit->setText(DlgData->asString(QStringLiteral("DeviceName")));
    FUi->SiteNameEdit->setText(DlgData->asString(QStringLiteral("SiteName")));
    FUi->RoleCombo->setEditText(DlgData->asString(QStringLiteral("Role")));
    FUi->ServiceProgEdit->setText(DlgData->asString(QStringLiteral("ServiceProgram")));
    FUi->ParamsEdit->setText(DlgData->asString(QStringLiteral("Parametres")));
    limitFieldsToColumns();
    FUi->CreatedByLabel->setText(DlgData->asString(QStringLiteral("CreatedBy")));
    FUi->ModifiedByLabel->setText(DlgData->asString(QStringLiteral("ModifiedBy")));
    FUi->CreatedDateLabel->setText(formatDayCount(DlgData->asFloat(QStringLiteral("CreatedDate"))));
    FUi->ModifiedDateLabel->setText(formatDayCount(DlgData->asFloat(QStringLiteral("ModifiedDate"))));
    const int interval = DlgData->asInteger(QStringLiteral("PingInterval"));
    // The dialog offers 0 to 600 seconds, but the server takes any interval: a longer one set
    // elsewhere is shown and kept as it is, not cut to 600 by saving another field.
    FUi->IntervalEdit->setMaximum(std::max(MaxInterval, interval));
    FUi->IntervalEdit->setValue(interval);
    FUi->PingCheck->setChecked(interval > 0);
    FUi->SlowCheckBox->setChecked(DlgData->asInteger(QStringLiteral("AcceptSlow")) > 0);
    // Notes belong to a stored device only.
    FUi->PlusButton->setEnabled(found);
    FUi->MinusButton->setEnabled(found);
    FRecordId = key;
    FParent->load(key);
    PingCheckClick();
}

void TEditDlg::PingCheckClick()
{
    {
        const FlagScope updating(FUpdating);
        showPingChoice();
    }
    SetModified(true);
}

void TEditDlg::showPingChoice()
{
    if (FUi->PingCheck->isChecked()) {
        if (FUi->IntervalEdit->value() == 0)
            FUi->IntervalEdit->setValue(ProposedInterval);
        setIntervalEnabled(true);
        FUi->SlowCheckBox->setEnabled(true);
    } else {
        FUi->IntervalEdit->setValue(0);
        setIntervalEnabled(false);
        // Its check mark stays and is stored as it is.
        FUi->SlowCheckBox->setEnabled(false);
    }
}

void TEditDlg::IPEditExit()
{
    if (FUi->ServiceProgEdit->text().trimmed().isEmpty()) {
        SetModified(true);
        FUi->ServiceProgEdit->setText(DefaultServiceProgram);
    }
    if (FUi->ParamsEdit->text().trimmed().isEmpty()) {
        SetModified(true);
        FUi->ParamsEdit->setText(QStringLiteral("http://") + HostAddress::trimmed(FUi->IPEdit->text()));
    }
}

void TEditDlg::BrowseButtonClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    FileDialog::prepare(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString program = dialog.selectedFiles().constFirst();
    // The field would take only the start of a longer path: a program that does not exist.
    if (program.size() > FUi->ServiceProgEdit->maxLength()) {
        MessageBox::warning(QStringLiteral("The path of this program is longer than the %1 characters the "
                                           "inventory can hold. Choose a program with a shorter path.")
                                .arg(FUi->ServiceProgEdit->maxLength()),
            this);
        return;
    }
    FUi->ServiceProgEdit->setText(program);
    // A chosen program is a change like a typed one: Close must not drop it unasked.
    SetModified(true);
}

void TEditDlg::ExeProgButtonClick()
{
    if (FUi->ServiceProgEdit->text().trimmed().isEmpty()) {
        MessageBox::information(QStringLiteral("No program to execute"), this);
        return;
    }
    ExecuteProgram(FUi->ServiceProgEdit->text(), FUi->ParamsEdit->text());
}

void TEditDlg::SaveButtonClick()
{
    if (!FModified)
        return;
    // Not trimmed: a blank counts as text here.
    if (FUi->IPEdit->text().isEmpty() || FUi->DeviceNameEdit->text().isEmpty()) {
        MessageBox::warning(QStringLiteral("Ip Address or Device name is missing"), this);
        return;
    }
    // The address is saved, and shown, as every other program reads it.
    DeviceFields address;
    const QString refused = DeviceRules::takeAddress(address, FUi->IPEdit->text());
    if (!refused.isEmpty()) {
        MessageBox::warning(QStringLiteral("The IP address ") + refused, this);
        return;
    }
    FUi->IPEdit->setText(address.address);
    try {
        SaveRecord();
    } catch (const std::exception& error) {
        // Nothing was written: the entries stay, and so does the mark of unsaved changes.
        MessageBox::error(QString::fromUtf8(error.what()), this);
        return;
    }
    SetModified(false);
}

void TEditDlg::SaveRecord()
{
    const QString user = UserName();
    const double now = nowDayCount();
    const bool inserting = !FEditing;
    DeviceFields fields;
    fields.address = FUi->IPEdit->text();
    fields.deviceName = FUi->DeviceNameEdit->text();
    fields.siteName = FUi->SiteNameEdit->text();
    fields.role = FUi->RoleCombo->currentText();
    fields.serviceProgram = FUi->ServiceProgEdit->text();
    fields.parametres = FUi->ParamsEdit->text();
    fields.pingInterval = FUi->IntervalEdit->value();
    fields.acceptSlow = FUi->SlowCheckBox->isChecked();
    const int key = DeviceStore(*FConnection, *DlgData).save(FEditing ? FRecordId : 0, fields, user, now);
    // The device is stored; a parent refused (another client changed the parents meanwhile) keeps
    // the mark of unsaved changes, so that Close still asks.
    const QString parent = FParent->chosen();
    const QString refused = FParent->save(key, fields.address);
    FUi->ModifiedByLabel->setText(user);
    FUi->ModifiedDateLabel->setText(formatDayCount(now));
    if (inserting) {
        FUi->CreatedByLabel->setText(user);
        FUi->CreatedDateLabel->setText(formatDayCount(now));
        // From now on the dialog edits the stored row, and notes can be added.
        LoadRecord(key);
    }
    if (!refused.isEmpty())
        throw DbError(QStringLiteral("The device was saved, but not its parent %1: %2").arg(parent, refused));
}

void TEditDlg::CloseButtonClick()
{
    if (FormCloseQuery())
        done(FCloseResult);
}

void TEditDlg::reject()
{
    CloseButtonClick();
}

void TEditDlg::closeEvent(QCloseEvent* event)
{
    // The title-bar close box never reports a change.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    done(ModalResult::Cancel);
}

bool TEditDlg::FormCloseQuery()
{
    if (!ContentMemoExit())
        return false;
    if (!FModified)
        return true;
    // Yes keeps the dialog open with the entries in place; the operator then saves.
    return MessageBox::question(QStringLiteral("Save changes ?"), QMessageBox::Warning, this)
        == QMessageBox::No;
}

void TEditDlg::LoadAddInfo()
{
    listNotes();
    // The memo keeps showing a removed note's text, but nothing can be written to it any more.
    if (!DlgAddData->locate(KeyField, FNoteKey)) {
        FNoteKey = 0;
        FUi->ContentMemo->setReadOnly(true);
    }
    AddNameListClick();
}

void TEditDlg::listNotes()
{
    const FlagScope updating(FUpdating);
    FUi->AddNameList->clear();
    DlgAddData->setStatement(Inventory::selectNotes(FRecordId));
    DlgAddData->open();
    for (DlgAddData->first(); !DlgAddData->eof(); DlgAddData->next()) {
        auto* item = new QListWidgetItem(DlgAddData->asString(QStringLiteral("Name")), FUi->AddNameList);
        item->setData(Qt::UserRole, DlgAddData->asInteger(KeyField));
    }
    if (FUi->AddNameList->count() > 0)
        FUi->AddNameList->setCurrentRow(0);
}

void TEditDlg::AddNameListClick()
{
    const QListWidgetItem* item = FUi->AddNameList->currentItem();
    if (!item || !item->isSelected())
        return;
    const int key = item->data(Qt::UserRole).toInt();
    if (!DlgAddData->locate(KeyField, key))
        return;
    const FlagScope updating(FUpdating);
    FNoteKey = key;
    const QString content = DlgAddData->asString(QStringLiteral("Content"));
    FNoteLimit = std::max(NoteContent::MaxLength, static_cast<int>(content.size()));
    FUi->ContentMemo->setToolTip(content.size() > NoteContent::MaxLength
            ? QStringLiteral(
                "This note is longer than %1 characters. It is kept as it is, but it cannot grow.")
                  .arg(NoteContent::MaxLength)
            : QString());
    FUi->ContentMemo->setPlainText(content);
    FUi->ContentMemo->document()->setModified(false);
    FUi->ContentMemo->setReadOnly(false);
}

bool TEditDlg::ContentMemoExit()
{
    if (FNoteKey == 0 || !FUi->ContentMemo->document()->isModified())
        return true;
    try {
        if (!DlgAddData->isOpen() || !DlgAddData->locate(KeyField, FNoteKey))
            return true;
        DlgAddData->edit();
        DlgAddData->setValue(
            QStringLiteral("Content"), NoteContent::toStore(FUi->ContentMemo->toPlainText()));
        DlgAddData->post();
    } catch (const std::exception& error) {
        DlgAddData->cancel();
        TApplication::showException(error);
        return false;
    }
    // The memo keeps its changed mark: a later exit stores the same text again.
    return true;
}

// The note editor takes no more than the label announces, and a note stored longer elsewhere no
// more than it had: what goes beyond is cut from the end of what was just typed or pasted (the
// caret stands behind it), never from the text the operator did not touch.
void TEditDlg::contentMemoChanged()
{
    if (FUpdating)
        return;
    QPlainTextEdit* memo = FUi->ContentMemo;
    const int excess = static_cast<int>(memo->toPlainText().size()) - FNoteLimit;
    if (excess <= 0)
        return;
    {
        const FlagScope updating(FUpdating);
        cutExcess(memo, excess);
    }
    QApplication::beep();
}

void TEditDlg::cutExcess(QPlainTextEdit* memo, int excess)
{
    QTextCursor cursor = memo->textCursor();
    if (cursor.position() >= excess) {
        cursor.setPosition(cursor.position() - excess, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
    } else {
        memo->undo();
    }
}

void TEditDlg::ContentMemoDblClick()
{
    DevicePing::pingAddressText(Pinger(), FUi->ContentMemo->textCursor().block().text(), this);
}

void TEditDlg::PlusButtonClick()
{
    if (!ContentMemoExit() || FRecordId == 0)
        return;
    QStringList types;
    DbQuery names(FConnection);
    names.setStatement(Inventory::selectNoteNames());
    names.open();
    for (names.first(); !names.eof(); names.next())
        types.append(names.asString(0));

    TAddDlg dialog(this);
    dialog.setTypes(types);
    if (dialog.exec() == ModalResult::Ok) {
        QString type = dialog.typeText();
        if (type.trimmed().isEmpty())
            return;
        // A type already in use keeps its spelling; a new one goes in untrimmed.
        for (const QString& existing : types) {
            if (existing.compare(type, Qt::CaseInsensitive) == 0) {
                type = existing;
                break;
            }
        }
        DlgAddData->setStatement(Inventory::insertNote(FRecordId, type));
        DlgAddData->execSql();
    }
    LoadAddInfo();
    if (FUi->AddNameList->count() > 0)
        FUi->AddNameList->setCurrentRow(FUi->AddNameList->count() - 1);
    AddNameListClick();
    FUi->ContentMemo->setFocus();
}

void TEditDlg::MinusButtonClick()
{
    if (!ContentMemoExit())
        return;
    const QListWidgetItem* item = FUi->AddNameList->currentItem();
    if (!item || !item->isSelected())
        return;
    DlgAddData->setStatement(Inventory::deleteNote(item->data(Qt::UserRole).toInt()));
    DlgAddData->execSql();
    LoadAddInfo();
}

bool TEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FUi->IPEdit && event->type() == QEvent::FocusOut && leavesForControl(event)) {
        IPEditExit();
    } else if (watched == FUi->ContentMemo) {
        if (event->type() == QEvent::FocusOut && leavesForControl(event)) {
            ContentMemoExit();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter belongs to the dialog (its default button); Ctrl+Enter breaks the line.
                if (key->modifiers() & Qt::ControlModifier) {
                    if (!FUi->ContentMemo->isReadOnly())
                        FUi->ContentMemo->textCursor().insertText(QStringLiteral("\n"));
                } else {
                    keyPressEvent(key);
                }
                return true;
            }
        }
    } else if (watched == FUi->ContentMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the two has put the caret on the line.
        ContentMemoDblClick();
    }
    return QDialog::eventFilter(watched, event);
}

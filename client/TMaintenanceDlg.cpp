/*
 * Lists and changes the maintenance windows of one device, or of one site when the device is 0.
 * The constructor sets defaults for a new window, connects the controls, then calls kindChanged()
 * and readWindows(). readWindows() reads every window, keeps this device's or site's in FWindows
 * in the list's row order, and shows whether one covers the present moment. addButtonClick() and
 * removeButtonClick() write through MaintenanceWindows, set FChanged and read again, which keeps
 * the list rows and FWindows aligned. newWindow() turns the controls into a window, or into the
 * reason none can be made.
 */
#include "client/TMaintenanceDlg.h"

#include "ui_TMaintenanceDlg.h"

#include "client/QuietMarks.h"
#include "framework/app/MessageBox.h"
#include "inventory/MaintenanceWindows.h"
#include "platform/machine/Clock.h"
#include "platform/machine/UserNames.h"

#include <QCheckBox>

namespace
{

// The order matters: a box's position here is its bit in a weekly window's days mask.
QList<QCheckBox*> dayBoxes(Ui::TMaintenanceDlg& ui)
{
    return {ui.Day1, ui.Day2, ui.Day3, ui.Day4, ui.Day5, ui.Day6, ui.Day7};
}

} // namespace

TMaintenanceDlg::TMaintenanceDlg(
    DbConnection& connection, qint64 device, const QString& site, const QString& title, QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TMaintenanceDlg>())
    , FConnection(connection)
    , FDevice(device)
    , FSite(site)
{
    FUi->setupUi(this);
    setWindowTitle(QStringLiteral("Maintenance of ") + title);
    // A device of 0 means the dialog is for a site, so the text says "its devices" instead of
    // "it".
    FUi->TitleLabel->setText(
        QStringLiteral("Maintenance windows of %1. During a window no alert command runs and no "
                       "desktop notice shows for %2; a device still down when it ends "
                       "alerts then.")
            .arg(title, device != 0 ? QStringLiteral("it") : QStringLiteral("its devices")));
    // A new window starts at the next full hour and lasts two hours.
    const QDateTime now = Clock::now().toLocalTime();
    // The hour is cut off its minutes: at 14:37 it is 14:00, so From becomes 15:00 and To becomes
    // 17:00.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    FUi->FromEdit->setDateTime(hour.addSecs(3600));
    FUi->ToEdit->setDateTime(hour.addSecs(3 * 3600));
    // The weekly defaults, 22:00 to 06:00, run past midnight.
    FUi->StartTimeEdit->setTime(QTime(22, 0));
    FUi->EndTimeEdit->setTime(QTime(6, 0));
    FUi->ZoneLabel->setText(
        QStringLiteral("local time (%1)").arg(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
    connect(FUi->OnceRadio, &QRadioButton::toggled, this, [this] { kindChanged(); });
    connect(FUi->AddButton, &QPushButton::clicked, this, [this] { addButtonClick(); });
    connect(FUi->RemoveButton, &QPushButton::clicked, this, [this] { removeButtonClick(); });
    // kindChanged() is called once by hand because toggled fires only on a change, and the
    // controls need their first enabled state.
    kindChanged();
    readWindows();
}

TMaintenanceDlg::~TMaintenanceDlg() = default;

void TMaintenanceDlg::kindChanged()
{
    const bool once = FUi->OnceRadio->isChecked();
    FUi->FromEdit->setEnabled(once);
    FUi->ToEdit->setEnabled(once);
    for (QCheckBox* day : dayBoxes(*FUi))
        day->setEnabled(!once);
    FUi->StartTimeEdit->setEnabled(!once);
    FUi->EndTimeEdit->setEnabled(!once);
}

void TMaintenanceDlg::readWindows()
{
    FWindows.clear();
    for (const MaintenanceWindow& window : MaintenanceWindows::read(FConnection)) {
        // Device windows match by device alone; site windows need device 0 and the same site, so a
        // site's list leaves out its devices' own windows.
        if (FDevice != 0 ? window.device == FDevice : window.device == 0 && window.site == FSite)
            FWindows << window;
    }
    FUi->WindowList->clear();
    for (const MaintenanceWindow& window : std::as_const(FWindows)) {
        QString text = window.describe();
        // A row reads as describe(), then " — comment" and " (creator)" only when those are set.
        if (!window.comment.isEmpty())
            text += QStringLiteral(" — ") + window.comment;
        if (!window.createdBy.isEmpty())
            text += QStringLiteral(" (") + window.createdBy + u')';
        FUi->WindowList->addItem(text);
    }
    FUi->RemoveButton->setEnabled(!FWindows.isEmpty());
    const QDateTime now = Clock::now();
    // An invalid until means no listed window covers the present moment.
    const QDateTime until = coveredUntil(FWindows, now);
    FUi->StateLabel->setText(until.isValid()
            ? QStringLiteral("In maintenance until ") + QuietMarks::untilText(until, now)
            : QStringLiteral("Not in maintenance now"));
}

std::optional<MaintenanceWindow> TMaintenanceDlg::newWindow(QString* why) const
{
    MaintenanceWindow window;
    window.device = FDevice;
    // A device's window carries no site, and a site's window carries device 0.
    window.site = FDevice != 0 ? QString() : FSite;
    window.comment = FUi->CommentEdit->text().trimmed();
    window.createdBy = UserNames::current();
    // refuse writes the reason only when the caller passed somewhere to put it, so newWindow() can
    // also just test the controls.
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (FUi->OnceRadio->isChecked()) {
        window.kind = MaintenanceWindow::Kind::Once;
        // One-off times are stored in UTC, converted from the local times the edits show.
        window.from = FUi->FromEdit->dateTime().toUTC();
        window.to = FUi->ToEdit->dateTime().toUTC();
        // A window whose from and to are equal is refused as well.
        if (window.to <= window.from)
            return refuse(QStringLiteral("The window must end after it begins."));
        return window;
    }
    window.kind = MaintenanceWindow::Kind::Weekly;
    const QList<QCheckBox*> days = dayBoxes(*FUi);
    // Bit i stands for box Day(i+1): ticking Day1 and Day3 gives 1 | 4 = 5.
    for (int i = 0; i < days.size(); ++i)
        if (days[i]->isChecked())
            window.days |= 1 << i;
    if (window.days == 0)
        return refuse(QStringLiteral("Choose the days on which the window begins."));
    const QTime start = FUi->StartTimeEdit->time();
    const QTime end = FUi->EndTimeEdit->time();
    // Times become minutes after midnight, so 22:00 gives 1320.
    window.startMinute = start.hour() * 60 + start.minute();
    window.endMinute = end.hour() * 60 + end.minute();
    // An end at 00:00 is taken as the end of the day, MinutesPerDay, rather than 0, so 22:00 to
    // 00:00 ends after it starts.
    if (window.endMinute == 0)
        window.endMinute = MaintenanceWindow::MinutesPerDay;
    // An end before the start is allowed, since 22:00 to 06:00 runs past midnight; only equal
    // times are refused.
    if (window.endMinute == window.startMinute)
        return refuse(QStringLiteral("The window must end at another time than it begins."));
    // Weekly times stay as local minutes, with the zone stored beside them.
    window.zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return window;
}

void TMaintenanceDlg::addButtonClick()
{
    QString why;
    const std::optional<MaintenanceWindow> window = newWindow(&why);
    if (!window) {
        MessageBox::warning(why, this);
        return;
    }
    MaintenanceWindows::add(FConnection, *window);
    FChanged = true;
    // Only the comment is cleared; the other controls keep their values for a similar next window.
    FUi->CommentEdit->clear();
    readWindows();
}

void TMaintenanceDlg::removeButtonClick()
{
    const int row = FUi->WindowList->currentRow();
    // With no selection the row is -1.
    if (row < 0 || row >= FWindows.size())
        return;
    // The row index is valid for FWindows because readWindows() fills the list and FWindows in the
    // same order.
    MaintenanceWindows::remove(FConnection, FWindows[row].id);
    FChanged = true;
    readWindows();
}

/*
 * Wraps a QSystemTrayIcon and keeps its own copy of the image, hint, visibility and icon flags.
 * Every change goes through shellRequest: it pushes the image and tooltip, then shows or hides the
 * shell icon. Any failure there becomes ETrayIcon, named by objectName and the operation. Each
 * desktop activation is split into button messages for trayNotify, which turns them into the On
 * callbacks and the popup menu.
 */
#include "server/TTrayIcon.h"

#include "server/ETrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

TTrayIcon::TTrayIcon(QObject* owner)
    : QObject(owner)
    , FShellIcon(new QSystemTrayIcon(this))
{
    connect(FShellIcon, &QSystemTrayIcon::activated, this, &TTrayIcon::activated);
}

TTrayIcon::~TTrayIcon()
{
    // Only ETrayIcon is caught; shellRequest converts every failure into that type.
    try {
        SetVisible(false);
    } catch (const ETrayIcon&) {
        // Nothing can be reported from a destructor; the icon goes with the process anyway.
    }
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    FIcon = icon;
    UpDate();
}

void TTrayIcon::SetImageList(const QList<QIcon>* imageList)
{
    FImageList = imageList;
    LoadImageListIcon();
}

void TTrayIcon::SetImageIndex(int index)
{
    FImageIndex = index;
    LoadImageListIcon();
}

void TTrayIcon::SetIconID(int id)
{
    // An unchanged id does nothing, so the icon is not hidden and shown again.
    if (id == FIconID)
        return;
    // The icon is known to the shell by its identifier: take it away under the old one and add
    // it again under the new one.
    const bool wasVisible = FVisible;
    // Hides under the old id and shows again only if it was visible, so an id change never changes
    // Visible.
    SetVisible(false);
    FIconID = id;
    SetVisible(wasVisible);
}

void TTrayIcon::SetVisible(bool visible)
{
    // Unchanged visibility returns early, so OnShow and OnHide fire only on a real change.
    if (visible == FVisible)
        return;
    FVisible = visible;
    if (visible)
        ShowIcon();
    else
        HideIcon();
}

void TTrayIcon::SetEnabled(bool enabled)
{
    FEnabled = enabled;
}

void TTrayIcon::SetHint(const QString& hint)
{
    // For example, a 100-character hint keeps characters 0 to 62.
    FHint = hint.left(MaxHintLength);
    UpDate();
}

void TTrayIcon::Loaded()
{
    // Unlike SetVisible there is no change check: an icon already visible is added again and
    // OnShow fires again.
    if (FVisible)
        ShowIcon();
}

void TTrayIcon::shellRequest(const char* operation, const std::function<void()>& request)
{
    try {
        FillIconData();
        request();
    } catch (...) {
        // The original error text is dropped. With objectName "TrayIcon1" and operation "UpDate",
        // the message reads "TrayIcon1.UpDate failed".
        throw ETrayIcon(
            QStringLiteral("%1.%2 failed").arg(objectName(), QString::fromLatin1(operation)).toStdString());
    }
}

void TTrayIcon::FillIconData()
{
    FShellIcon->setIcon(FIcon);
    // The hint keeps CR LF between its lines; the desktop's tooltip wants plain newlines.
    QString tip = FHint;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FShellIcon->setToolTip(tip);
}

void TTrayIcon::AddToTaskbar()
{
    shellRequest("AddToTaskbar", [this] { syncShellVisibility(); });
}

// Does the same as adding and removing: it refreshes the data and re-syncs visibility from
// NIF_ICON. Changing the image or hint of a hidden icon therefore leaves it hidden.
void TTrayIcon::UpDate()
{
    shellRequest("UpDate", [this] { syncShellVisibility(); });
}

void TTrayIcon::DeleteFromTaskbar()
{
    shellRequest("DeleteFromTaskbar", [this] { syncShellVisibility(); });
}

void TTrayIcon::syncShellVisibility()
{
    // The desktop shows an icon only with an image; one set later brings it up then.
    FShellIcon->setVisible((FIconFlags & NIF_ICON) && !FIcon.isNull());
}

void TTrayIcon::LoadImageListIcon()
{
    if (!FImageList)
        return;
    // A negative or too-large index gives an empty icon, which hides the shell icon even while
    // Visible is true.
    FIcon = FImageIndex >= 0 && FImageIndex < FImageList->size() ? FImageList->at(FImageIndex) : QIcon();
    UpDate();
}

void TTrayIcon::ShowIcon()
{
    // The flag is set before AddToTaskbar because syncShellVisibility reads it. OnShow is reached
    // only if the add did not throw.
    FIconFlags |= NIF_ICON;
    AddToTaskbar();
    FVisible = true;
    if (OnShow)
        OnShow(this);
}

void TTrayIcon::HideIcon()
{
    // The flag is cleared first so that the sync inside DeleteFromTaskbar hides the shell icon.
    FIconFlags &= ~NIF_ICON;
    DeleteFromTaskbar();
    FVisible = false;
    if (OnHide)
        OnHide(this);
}

void TTrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    // The desktop reports whole clicks; the component works on the button notifications they
    // are made of.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        trayNotify(WM_LBUTTONDOWN);
        trayNotify(WM_LBUTTONUP);
        break;
    case QSystemTrayIcon::DoubleClick:
        trayNotify(WM_LBUTTONDBLCLK);
        trayNotify(WM_LBUTTONUP);
        break;
    case QSystemTrayIcon::Context:
        trayNotify(WM_RBUTTONDOWN);
        trayNotify(WM_RBUTTONUP);
        break;
    default:
        break;
    }
}

void TTrayIcon::trayNotify(int mouseMessage)
{
    // A disabled icon drops every notification, including the right click that opens the menu.
    if (!FEnabled)
        return;
    const QPoint cursor = QCursor::pos();
    // Carries no button; each call below adds the button it reports.
    const TShiftState shift {QGuiApplication::queryKeyboardModifiers(), Qt::NoButton};
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        // OnClick fires only for an up that follows a down. After a Trigger and then a
        // DoubleClick, the second up finds the flag already cleared and fires no click.
        FClickPending = true;
        DoMouseDown(Qt::LeftButton, {shift.keys, Qt::LeftButton}, cursor.x(), cursor.y());
        break;
    case WM_LBUTTONUP:
        DoMouseUp(Qt::LeftButton, {shift.keys, Qt::LeftButton}, cursor.x(), cursor.y());
        if (FClickPending)
            DoClick();
        FClickPending = false;
        break;
    case WM_LBUTTONDBLCLK:
        DoDblClick();
        break;
    case WM_RBUTTONDOWN:
        DoMouseDown(Qt::RightButton, {shift.keys, Qt::RightButton}, cursor.x(), cursor.y());
        break;
    case WM_RBUTTONUP:
        // BeforePopUp runs first so the owner can adjust items. exec blocks until the menu closes,
        // so the right-button up is reported after the menu is gone.
        DoBeforePopUp();
        PopupAtCursor();
        DoMouseUp(Qt::RightButton, {shift.keys, Qt::RightButton}, cursor.x(), cursor.y());
        break;
    default:
        break;
    }
}

void TTrayIcon::DoMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TTrayIcon::DoMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TTrayIcon::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TTrayIcon::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TTrayIcon::DoBeforePopUp()
{
    if (BeforePopUp)
        BeforePopUp(this);
}

void TTrayIcon::PopupAtCursor()
{
    // Without a menu (never set, or destroyed and so null in the QPointer), OnPopupMenu does not
    // fire either.
    if (!FPopupMenu)
        return;
    FPopupMenu->exec(QCursor::pos());
    if (OnPopupMenu)
        OnPopupMenu(this);
}

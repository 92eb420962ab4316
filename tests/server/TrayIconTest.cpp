/*
 * Drives TTrayIcon through the QSystemTrayIcon it owns and checks which of its events fire, and in
 * what order. The fixture sets every event handler to append a short label to FEvents. Tests emit
 * the child's activated signal as the desktop would, then compare the labels with the expected
 * sequence. Separate tests cover the hint, showing and hiding, mouse events, the popup menu's
 * lifetime, and picking the icon from an image list.
 */
#include "server/TTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Records the component's events in the order they fire.
class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FTray.setObjectName(QStringLiteral("TrayIcon1"));
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::green);
        FTray.SetIcon(QIcon(pixmap));
        // Beyond recording the event, this checks that the sender is the component and that the
        // pressed button is also set in the shift state's buttons.
        FTray.OnMouseDown = [this](QObject* sender, Qt::MouseButton button, TTrayIcon::TShiftState shift,
                                 int, int) {
            EXPECT_EQ(sender, &FTray);
            EXPECT_TRUE(shift.buttons & button);
            FEvents << (button == Qt::LeftButton ? QStringLiteral("down L") : QStringLiteral("down R"));
        };
        FTray.OnMouseUp = [this](QObject*, Qt::MouseButton button, TTrayIcon::TShiftState, int, int) {
            FEvents << (button == Qt::LeftButton ? QStringLiteral("up L") : QStringLiteral("up R"));
        };
        FTray.OnClick = [this](QObject*) { FEvents << QStringLiteral("click"); };
        FTray.OnDblClick = [this](QObject*) { FEvents << QStringLiteral("dblclick"); };
        FTray.BeforePopUp = [this](QObject*) { FEvents << QStringLiteral("before"); };
        FTray.OnPopupMenu = [this](QObject*) { FEvents << QStringLiteral("popup"); };
        FTray.OnShow = [this](QObject*) { FEvents << QStringLiteral("show"); };
        FTray.OnHide = [this](QObject*) { FEvents << QStringLiteral("hide"); };
    }

    // The component's desktop icon is found as a child object, so no real tray is needed to emit
    // its signals.
    QSystemTrayIcon* shellIcon() { return FTray.findChild<QSystemTrayIcon*>(); }
    void activate(QSystemTrayIcon::ActivationReason reason) { emit shellIcon()->activated(reason); }

    // The events outlive the component, whose destruction hides the icon.
    QStringList FEvents;
    // Members are destroyed in reverse order of declaration, so FTray goes before FEvents, and the
    // hide it fires on destruction still has a list to append to.
    TTrayIcon FTray;
};

} // namespace

// The text has 70 characters and 63 are kept: the sixty a's plus "bcd". Hint() and the desktop
// tooltip must agree.
TEST_F(TrayIconTest, HintKeepsSixtyThreeCharacters)
{
    const QString text = QString(60, u'a') + QStringLiteral("bcdefghijk");
    FTray.SetHint(text);
    EXPECT_EQ(FTray.Hint(), text.left(63));
    ASSERT_NE(shellIcon(), nullptr);
    EXPECT_EQ(shellIcon()->toolTip(), text.left(63));
    // CR LF between the lines of a status; the desktop gets plain newlines.
    FTray.SetHint(QStringLiteral("Update: one\r\ntwo"));
    // Hint() returns the text with its CR LF as given; only the tooltip has them turned into
    // newlines.
    EXPECT_EQ(FTray.Hint(), QStringLiteral("Update: one\r\ntwo"));
    EXPECT_EQ(shellIcon()->toolTip(), QStringLiteral("Update: one\ntwo"));
}

TEST_F(TrayIconTest, VisibleAndIconIdChangesFireShowAndHide)
{
    // A new component is hidden and its flags lack NIF_ICON. A second SetVisible(true) fires
    // nothing more.
    EXPECT_FALSE(FTray.Visible());
    EXPECT_EQ(FTray.IconFlags(), TTrayIcon::NIF_MESSAGE | TTrayIcon::NIF_TIP);
    FTray.SetVisible(true);
    FTray.SetVisible(true);
    EXPECT_EQ(FEvents, QStringList {QStringLiteral("show")});
    EXPECT_EQ(FTray.IconFlags(), TTrayIcon::NIF_MESSAGE | TTrayIcon::NIF_TIP | TTrayIcon::NIF_ICON);

    FEvents.clear();
    // Changing the id of a visible icon hides it and shows it again. Setting the same id again
    // fires nothing.
    FTray.SetIconID(7);
    EXPECT_EQ(FTray.IconID(), 7);
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_TRUE(FTray.Visible());
    FTray.SetIconID(7);
    EXPECT_EQ(FEvents.size(), 2);

    FEvents.clear();
    FTray.SetVisible(false);
    // With the icon hidden, changing the id fires no events; the single hide comes from
    // SetVisible(false).
    FTray.SetIconID(8);
    EXPECT_EQ(FEvents, QStringList {QStringLiteral("hide")});
    EXPECT_EQ(FTray.IconFlags(), TTrayIcon::NIF_MESSAGE | TTrayIcon::NIF_TIP);

    // Loaded shows an icon that is meant to be visible, once more.
    FTray.SetVisible(true);
    FEvents.clear();
    FTray.Loaded();
    EXPECT_EQ(FEvents, QStringList {QStringLiteral("show")});
}

// Each case clears the events, feeds its activation reasons in order and compares the labels.
// MiddleClick and Unknown produce no events.
TEST_F(TrayIconTest, ActivationsBecomeMouseEvents)
{
    const struct {
        QList<QSystemTrayIcon::ActivationReason> reasons;
        QStringList events;
    } cases[] = {
        {{QSystemTrayIcon::Trigger}, {u"down L"_s, u"up L"_s, u"click"_s}},
        // The desktop reports a double click as a click and then the double click.
        {{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick},
            {u"down L"_s, u"up L"_s, u"click"_s, u"dblclick"_s, u"up L"_s}},
        // Without a menu the right click has no popup.
        {{QSystemTrayIcon::Context}, {u"down R"_s, u"before"_s, u"up R"_s}},
        {{QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}, {}},
    };
    for (const auto& c : cases) {
        FEvents.clear();
        for (auto reason : c.reasons)
            activate(reason);
        EXPECT_EQ(FEvents, c.events) << c.events.join(u',').toStdString();
    }

    FEvents.clear();
    // A disabled component turns every activation into nothing.
    FTray.SetEnabled(false);
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context})
        activate(reason);
    EXPECT_TRUE(FEvents.isEmpty());
}

TEST_F(TrayIconTest, RightClickPopsTheMenuUpBetweenBeforeAndUp)
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Restart"));
    FTray.setPopupMenu(menu.get());
    // The menu's own event loop runs the timer, so the menu is visible when it fires. The expected
    // order shows popup firing only after the menu has closed, before the up R.
    FTray.BeforePopUp = [&](QObject*) {
        FEvents << QStringLiteral("before");
        // The menu is closed from the event loop it runs.
        QTimer::singleShot(0, menu.get(), [&] {
            FEvents << (menu->isVisible() ? QStringLiteral("menu shown") : QStringLiteral("menu hidden"));
            menu->close();
        });
    };
    activate(QSystemTrayIcon::Context);
    EXPECT_EQ(FEvents, QStringList({u"down R"_s, u"before"_s, u"menu shown"_s, u"popup"_s, u"up R"_s}));

    // A destroyed menu is no longer referenced.
    menu.reset();
    // After the menu is destroyed, PopupMenu() returns null, and a right click goes from before to
    // up R with no popup.
    EXPECT_EQ(FTray.PopupMenu(), nullptr);
    FEvents.clear();
    activate(QSystemTrayIcon::Context);
    EXPECT_EQ(FEvents, QStringList({u"down R"_s, u"before"_s, u"up R"_s}));
}

TEST_F(TrayIconTest, ImageListSuppliesTheIcon)
{
    QList<QIcon> images;
    for (Qt::GlobalColor color : {Qt::red, Qt::blue}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        images << QIcon(pixmap);
    }
    // Setting the list shows its first image at once. The checks compare cache keys, so the icon
    // must be that image and not a redrawn copy.
    FTray.SetImageList(&images);
    EXPECT_EQ(FTray.Icon().cacheKey(), images[0].cacheKey());
    FTray.SetImageIndex(1);
    EXPECT_EQ(FTray.Icon().cacheKey(), images[1].cacheKey());
    // An index past the list's end gives a null icon.
    FTray.SetImageIndex(5);
    EXPECT_TRUE(FTray.Icon().isNull());
    // Detaches the list before the local it points to goes out of scope.
    FTray.SetImageList(nullptr);
}

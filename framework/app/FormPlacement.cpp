#include "framework/app/FormPlacement.h"

#include <QWidget>

#include "settings/IniStore.h"

// Top and left are the window's position with its frame, height and width its inner size: the
// pair that move() and resize() take back, so that a window does not grow from run to run.

namespace
{

const QLatin1String MaxSuffix("Max");
const QLatin1String TopSuffix("T");
const QLatin1String LeftSuffix("L");
const QLatin1String HeightSuffix("H");
const QLatin1String WidthSuffix("W");

} // namespace

void SaveFormPlacement(const QString& section, QWidget* form, IniStore& store)
{
    const QString name = form->objectName();
    if (form->isMaximized()) {
        store.writeBool(section, name + MaxSuffix, true);
        return;
    }
    store.writeBool(section, name + MaxSuffix, false);
    store.writeInteger(section, name + TopSuffix, form->y());
    store.writeInteger(section, name + LeftSuffix, form->x());
    store.writeInteger(section, name + HeightSuffix, form->height());
    store.writeInteger(section, name + WidthSuffix, form->width());
}

void RestoreFormPlacement(const QString& section, QWidget* form, const IniStore& store)
{
    const QString name = form->objectName();
    if (store.readBool(section, name + MaxSuffix, false)) {
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    form->setWindowState(
        form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QString top = name + TopSuffix;
    const QString left = name + LeftSuffix;
    const QString height = name + HeightSuffix;
    const QString width = name + WidthSuffix;
    // Only what is stored is applied: a window whose keys are missing stays as it is, even while
    // its normal geometry has not come back yet after leaving the maximised state.
    if (store.valueExists(section, top) || store.valueExists(section, left))
        form->move(store.readInteger(section, left, form->x()), store.readInteger(section, top, form->y()));
    if (store.valueExists(section, height) || store.valueExists(section, width))
        form->resize(store.readInteger(section, width, form->width()),
            store.readInteger(section, height, form->height()));
}

QStringList formPlacementKeys(const QString& name)
{
    return {name + MaxSuffix, name + TopSuffix, name + LeftSuffix, name + HeightSuffix, name + WidthSuffix};
}

/*
 * Translates one form. The node is made as a child of the form and posts itself a start event, so
 * its work runs after the form is built. The start collects the form and every widget and action
 * that walk reaches, names the unnamed ones, and connects to the language store's signal. Each
 * Translate pass builds "form.component.property" names and, for each property, applies the
 * store's value or stores the current text, so a first run fills the language file with the form's
 * texts. Components are held by QPointer, so deleted ones are skipped.
 */
#include "framework/app/TLngNode.h"

#include "framework/app/ShortCutText.h"
#include "framework/app/TLangFiler.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>

namespace
{

const QLatin1String HelpKeywordProperty("helpKeyword");

bool hasTag(const QObject* object)
{
    // Most objects have no such property; the invalid QVariant gives 0, so those objects are kept.
    return object->property("tag").toInt() != 0;
}

bool translatesItems(const QObject* object)
{
    // A missing property gives false.
    return object->property("translateItems").toBool();
}

// Qt's own parts of composite widgets are named "qt_..."; they are no components of the form.
bool isInternal(const QObject* object)
{
    return object->objectName().startsWith(QLatin1String("qt_"));
}

// Controls whose child widgets are their own inner parts, not components placed on the form.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget)
        || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QTabBar*>(widget)
        || qobject_cast<const QProgressBar*>(widget) || qobject_cast<const QDialogButtonBox*>(widget)
        || qobject_cast<const QToolBar*>(widget) || qobject_cast<const QStatusBar*>(widget)
        || qobject_cast<const QCalendarWidget*>(widget) || qobject_cast<const QToolBox*>(widget)
        || qobject_cast<const QSizeGrip*>(widget);
}

// The tab widget whose page this widget is, with the page's index.
std::pair<QTabWidget*, int> tabPageOf(QWidget* widget)
{
    // A QTabWidget keeps its pages in an inner stack widget, so a page's grandparent is the tab
    // widget. indexOf returns -1 for any other widget.
    QWidget* stack = widget->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return {nullptr, -1};
    return {tabs, tabs->indexOf(widget)};
}

} // namespace

TLngNode::TLngNode(QObject* owner)
    : QObject(owner)
{
    // The form is still being built: its later widgets and their names do not exist yet.
    QCoreApplication::postEvent(this, new QEvent(StartTranslation));
}

TLngNode::~TLngNode() = default;

bool TLngNode::event(QEvent* event)
{
    if (event->type() == StartTranslation) {
        // The event is consumed here, so the base class never sees the custom type.
        WMStartTranslation();
        return true;
    }
    return QObject::event(event);
}

void TLngNode::WMStartTranslation()
{
    // Guards against a second start, which would collect the components again and connect a second
    // time.
    if (FCollected)
        return;
    FCollected = true;
    CollectComponents();
    // Translated now and again whenever the language changes; connections go with the node.
    connect(&LangFiler(), &TLangFiler::languageChanged, this, &TLngNode::Translate);
    Translate();
}

void TLngNode::CollectComponents()
{
    QObject* owner = parent();
    if (!owner)
        return;
    // The form's object name, or its class name when it has none, leads every key.
    FOwnerName = owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                               : owner->objectName();
    // The form itself is translated under its own name, for example "MainForm.MainForm.Caption".
    if (!hasTag(owner))
        FComponents.append({FOwnerName, owner});

    QList<QObject*> found;
    walk(owner, found);
    // Unnamed components are named by their index in walk order. "QLabel7" therefore depends on
    // the form's layout, and adding a widget earlier renames it and its keys.
    for (int i = 0; i < found.size(); ++i) {
        if (!hasTag(found.at(i)))
            AddComponent(found.at(i), i);
    }
}

void TLngNode::walk(QObject* parent, QList<QObject*>& found) const
{
    const auto* menu = qobject_cast<const QMenu*>(parent);
    for (QObject* child : parent->children()) {
        // Actions are leaves: their children are not walked.
        if (auto* action = qobject_cast<QAction*>(child)) {
            // A menu's own action is the menu itself, collected as the menu.
            if (!(menu && menu->menuAction() == action))
                found.append(action);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || isInternal(widget))
            continue;
        found.append(widget);
        // Tab pages and scroll contents are added and walked directly, because a tab widget's own
        // children are Qt internals and a scroll area counts as a control.
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                found.append(tabs->widget(i));
                walk(tabs->widget(i), found);
            }
        } else if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            if (scroll->widget()) {
                found.append(scroll->widget());
                walk(scroll->widget(), found);
            }
        } else if (!isControl(widget)) {
            // Plain containers such as frames and group boxes are walked into; controls are not.
            walk(widget, found);
        }
    }
}

void TLngNode::AddComponent(QObject* component, int index)
{
    // A linear check keeps an object that is reached twice from being listed twice.
    for (const Component& known : std::as_const(FComponents)) {
        if (known.object == component)
            return;
    }
    // The name is written onto the component itself, so any later code sees it too.
    if (component->objectName().isEmpty())
        component->setObjectName(
            QString::fromLatin1(component->metaObject()->className()) + QString::number(index));
    FComponents.append({component->objectName(), component});
}

QStringList TLngNode::componentNames() const
{
    QStringList names;
    for (const Component& component : FComponents)
        names.append(component.name);
    return names;
}

void TLngNode::Translate()
{
    for (const Component& component : std::as_const(FComponents)) {
        // Skips components deleted since they were collected.
        if (component.object)
            translateComponent(FOwnerName + QLatin1Char('.') + component.name, component.object);
    }
    if (OnChange)
        OnChange(this);
}

void TLngNode::exchange(
    const QString& name, const QString& current, const std::function<void(const QString&)>& apply)
{
    const QString value = LangFiler().Value(name);
    // An empty value in the store counts as missing. The current text is then reported, and an
    // empty current text stores nothing.
    if (!value.isEmpty())
        apply(value);
    else
        LangFiler().setValue(name, current);
}

void TLngNode::translateComponent(const QString& prefix, QObject* component)
{
    const QString caption = prefix + QLatin1String(".Caption");
    const QString shortCut = prefix + QLatin1String(".ShortCut");

    // Menus and actions are menu items: caption, then shortcut; separators have neither.
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        exchange(caption, menu->title(), [menu](const QString& v) { menu->setTitle(v); });
        // A menu's shortcut lives on its own action and goes through shortCutToText and
        // textToShortCut.
        QAction* item = menu->menuAction();
        exchange(shortCut, shortCutToText(item->shortcut()),
            [item](const QString& v) { item->setShortcut(textToShortCut(v)); });
        return;
    }
    if (auto* action = qobject_cast<QAction*>(component)) {
        if (action->isSeparator())
            return;
        exchange(caption, action->text(), [action](const QString& v) { action->setText(v); });
        exchange(shortCut, shortCutToText(action->shortcut()),
            [action](const QString& v) { action->setShortcut(textToShortCut(v)); });
        return;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return;

    // Every widget has its Hint and HelpKeyword exchanged before its caption.
    exchange(prefix + QLatin1String(".Hint"), widget->toolTip(),
        [widget](const QString& v) { widget->setToolTip(v); });
    exchange(prefix + QLatin1String(".HelpKeyword"), widget->property(HelpKeywordProperty.data()).toString(),
        [widget](const QString& v) { widget->setProperty(HelpKeywordProperty.data(), v); });

    // These checks are independent ifs, so a widget that matches two of them uses the same Caption
    // key for both.
    if (auto* label = qobject_cast<QLabel*>(widget))
        exchange(caption, label->text(), [label](const QString& v) { label->setText(v); });
    if (auto* button = qobject_cast<QPushButton*>(widget))
        exchange(caption, button->text(), [button](const QString& v) { button->setText(v); });
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        exchange(caption, check->text(), [check](const QString& v) { check->setText(v); });
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        exchange(caption, group->title(), [group](const QString& v) { group->setTitle(v); });
    // The form itself and any top-level window translate their window title.
    if (widget == parent() || widget->isWindow())
        exchange(caption, widget->windowTitle(), [widget](const QString& v) { widget->setWindowTitle(v); });
    // A tab page's caption is its text in the tab widget that holds it.
    if (auto [tabs, index] = tabPageOf(widget); tabs && index >= 0)
        exchange(
            caption, tabs->tabText(index), [tabs, index](const QString& v) { tabs->setTabText(index, v); });

    if (!translatesItems(widget))
        return;
    // Item keys carry the index: the third entry of combo ColorBox on form Main is
    // "Main.ColorBox.Items.2".
    const QString items = prefix + QLatin1String(".Items.");
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            exchange(items + QString::number(i), combo->itemText(i),
                [combo, i](const QString& v) { combo->setItemText(i, v); });
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < bar->count(); ++i)
            exchange(items + QString::number(i), bar->tabText(i),
                [bar, i](const QString& v) { bar->setTabText(i, v); });
    }
}

#include "ui/design/WDAccessibleButton.h"

#include <QQuickItem>

WDAccessibleButton::WDAccessibleButton(QQuickItem *button)
    : WDAccessibleItem(button)
{
    // A screen reader greys a button out, or stops doing so, only when it is told.
    QObject::connect(button, &QQuickItem::enabledChanged, button, [button] {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QAccessibleInterface *WDAccessibleButton::create(const QString &className, QObject *object)
{
    return readingOf<WDAccessibleButton>(className, object, "QQuickAbstractButton");
}

QString WDAccessibleButton::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return declared("name").toString();
    case QAccessible::Description:
        return declared("description").toString();
    default:
        return {};
    }
}

QAccessible::Role WDAccessibleButton::role() const
{
    bool known = false;
    const int ownRole = item()->property("accessibleRole").toInt(&known);
    if (known)
        return QAccessible::Role(ownRole);
    const int declaredRole = declared("role").toInt(&known);
    return known && declaredRole != QAccessible::NoRole ? QAccessible::Role(declaredRole)
                                                        : QAccessible::Button;
}

QAccessible::State WDAccessibleButton::state() const
{
    const QQuickItem *const button = item();
    QAccessible::State state;
    state.invisible = isUnseen();
    state.focusable = button->activeFocusOnTab();
    state.focused = button->hasActiveFocus();
    state.disabled = !button->isEnabled();
    state.pressed = button->property("pressed").toBool();
    state.checkable = button->property("checkable").toBool() || declared("checkable").toBool();
    state.checked = button->property("checked").toBool() || declared("checked").toBool();
    state.selectable = declared("selectable").toBool();
    state.selected = declared("selected").toBool();
    return state;
}

void *WDAccessibleButton::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QStringList WDAccessibleButton::actionNames() const
{
    // "press" first: a screen reader's default action is the first.
    if (item()->activeFocusOnTab())
        return {pressAction(), setFocusAction()};
    return {pressAction()};
}

void WDAccessibleButton::doAction(const QString &actionName)
{
    QQuickItem *const button = item();
    if (!button->isEnabled())
        return;
    if (actionName == setFocusAction()) {
        button->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (actionName != pressAction())
        return;
    // After the screen reader's call has its answer: a click may open a menu that runs until it
    // closes, which would hold the answer, and the screen reader with it, as long.
    if (button->property("checkable").toBool())
        QMetaObject::invokeMethod(button, "toggle", Qt::QueuedConnection);
    QMetaObject::invokeMethod(button, "clicked", Qt::QueuedConnection);
}

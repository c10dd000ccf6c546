#include "ui/design/WDAccessibleButton.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

bool isButton(const QObject *object)
{
    return object->inherits("QQuickAbstractButton");
}

} // namespace

WDAccessibleButton::WDAccessibleButton(QQuickItem *button)
    : QAccessibleObject(button)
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
    // Asked once per class of the object's ancestry, most derived first: the answer comes on the
    // first question, before Qt Quick's own answer for every item.
    if (!object || !isButton(object) ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *const item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return nullptr;
    auto *const self = new WDAccessibleButton(item);
    // A button the QML hides from screen readers stays Qt Quick's to leave out.
    if (self->declared("ignored").toBool()) {
        delete self;
        return nullptr;
    }
    return self;
}

QQuickItem *WDAccessibleButton::button() const
{
    return static_cast<QQuickItem *>(object());
}

QVariant WDAccessibleButton::declared(const char *property) const
{
    const QObjectList &children = button()->children();
    for (const QObject *child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property(property);
    }
    return {};
}

QWindow *WDAccessibleButton::window() const
{
    return button()->window();
}

QAccessibleInterface *WDAccessibleButton::parent() const
{
    const QQuickWindow *const itemWindow = button()->window();
    for (QQuickItem *above = button()->parentItem(); above; above = above->parentItem()) {
        if (itemWindow && above == itemWindow->contentItem())
            return QAccessible::queryAccessibleInterface(button()->window());
        if (QAccessibleInterface *const found = QAccessible::queryAccessibleInterface(above))
            return found;
    }
    return nullptr;
}

QRect WDAccessibleButton::rect() const
{
    const QQuickItem *const item = button();
    if (!item->window() || !item->isVisible())
        return {};
    return QRectF(item->mapToGlobal(QPointF(0, 0)), item->size()).toRect();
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
    const int ownRole = button()->property("accessibleRole").toInt(&known);
    if (known)
        return QAccessible::Role(ownRole);
    const int declaredRole = declared("role").toInt(&known);
    return known && declaredRole != QAccessible::NoRole ? QAccessible::Role(declaredRole)
                                                        : QAccessible::Button;
}

QAccessible::State WDAccessibleButton::state() const
{
    const QQuickItem *const item = button();
    QAccessible::State state;
    state.invisible = !item->window() || !item->window()->isVisible() || !item->isVisible() ||
                      qFuzzyIsNull(item->opacity());
    state.focusable = item->activeFocusOnTab();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.pressed = item->property("pressed").toBool();
    state.checkable = item->property("checkable").toBool() || declared("checkable").toBool();
    state.checked = item->property("checked").toBool() || declared("checked").toBool();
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
    if (button()->activeFocusOnTab())
        return {pressAction(), setFocusAction()};
    return {pressAction()};
}

void WDAccessibleButton::doAction(const QString &actionName)
{
    QQuickItem *const item = button();
    if (!item->isEnabled())
        return;
    if (actionName == setFocusAction()) {
        item->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (actionName != pressAction())
        return;
    // After the screen reader's call has its answer: a click may open a menu that runs until it
    // closes, which would hold the answer, and the screen reader with it, as long.
    if (item->property("checkable").toBool())
        QMetaObject::invokeMethod(item, "toggle", Qt::QueuedConnection);
    QMetaObject::invokeMethod(item, "clicked", Qt::QueuedConnection);
}

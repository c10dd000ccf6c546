/*
 * Base for readings of single controls: it wraps one QQuickItem and finds the item's QML
 * Accessible attached object among the item's children by class name. parent walks up the item's
 * ancestors to the nearest one with an accessible interface, and answers the window once the
 * content item is reached. rect and isUnseen both give an empty or unseen result for an item with
 * no window or that is hidden.
 */
#include "ui/design/WDAccessibleItem.h"

#include <QQuickWindow>

WDAccessibleItem::WDAccessibleItem(QQuickItem *item)
    : QAccessibleObject(item)
{}

QQuickItem *WDAccessibleItem::item() const
{
    return static_cast<QQuickItem *>(object());
}

QObject *WDAccessibleItem::declarationOf(const QQuickItem *item)
{
    const QObjectList &children = item->children();
    for (QObject *child : children) {
        // The first child of that class wins; an item with none has no declaration.
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

QVariant WDAccessibleItem::declared(const char *property) const
{
    const QObject *const declaration = declarationOf(item());
    return declaration ? declaration->property(property) : QVariant();
}

bool WDAccessibleItem::isUnseen() const
{
    const QQuickItem *const shown = item();
    // Fuzzy zero, so an opacity that is nearly zero also counts as unseen.
    return !shown->window() || !shown->window()->isVisible() || !shown->isVisible() ||
           qFuzzyIsNull(shown->opacity());
}

QWindow *WDAccessibleItem::window() const
{
    return item()->window();
}

QAccessibleInterface *WDAccessibleItem::parent() const
{
    const QQuickWindow *const itemWindow = item()->window();
    for (QQuickItem *above = item()->parentItem(); above; above = above->parentItem()) {
        // At the window's content item the window's own interface is the parent, not the content
        // item's.
        if (itemWindow && above == itemWindow->contentItem())
            return QAccessible::queryAccessibleInterface(item()->window());
        // Ancestors with no interface are skipped.
        if (QAccessibleInterface *const found = QAccessible::queryAccessibleInterface(above))
            return found;
    }
    return nullptr;
}

QRect WDAccessibleItem::rect() const
{
    const QQuickItem *const shown = item();
    if (!shown->window() || !shown->isVisible())
        return {};
    // Only the origin is mapped: an item at (10, 20) in a window at (100, 50) has its top left at
    // (110, 70), with the item's own size.
    return QRectF(shown->mapToGlobal(QPointF(0, 0)), shown->size()).toRect();
}

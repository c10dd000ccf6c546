/*
 * Extends Qt's accessible application so that its children are the top-level windows the base
 * class counts, followed by the visible popup windows. openPopups is computed afresh on every
 * call, so indices are positional: windows take 0 to n-1 and popups follow from n. create answers
 * for the application object only.
 */
#include "ui/design/WDAccessibleApplication.h"

#include <QGuiApplication>
#include <QWindow>

QAccessibleInterface *WDAccessibleApplication::create(const QString &, QObject *object)
{
    if (!object || object != QCoreApplication::instance())
        return nullptr;
    return new WDAccessibleApplication;
}

QObjectList WDAccessibleApplication::openPopups()
{
    QObjectList popups;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        // Non-popup windows are already among the base class's children; hidden popups are
        // skipped.
        if (window->type() != Qt::Popup || !window->isVisible())
            continue;
        // Only popups whose root has an object are listed, as indexOfChild matches children by
        // object.
        if (const QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
            popups.append(root->object());
    }
    return popups;
}

int WDAccessibleApplication::childCount() const
{
    return QAccessibleApplication::childCount() + int(openPopups().size());
}

QAccessibleInterface *WDAccessibleApplication::child(int index) const
{
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
        return QAccessibleApplication::child(index);
    const QObjectList popups = openPopups();
    // Example: with 2 windows and 1 popup, index 2 gives popup 0 and index 3 gives nullptr.
    return index - windows < popups.size()
               ? QAccessible::queryAccessibleInterface(popups.at(index - windows))
               : nullptr;
}

int WDAccessibleApplication::indexOfChild(const QAccessibleInterface *child) const
{
    const int window = QAccessibleApplication::indexOfChild(child);
    // A window found, or a null child, keeps the base class's answer.
    if (window >= 0 || !child)
        return window;
    const auto popup = openPopups().indexOf(child->object());
    return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
}

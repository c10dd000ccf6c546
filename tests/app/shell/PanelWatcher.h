#pragma once

#include "app/shell/TrayShell.h"
#include "platform/tray/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QStringList>
#include <QTest>

// The real panel's StatusNotifierWatcher on the session bus, as the tray suites see it.
namespace PanelWatcher {

// The items the watcher shows, as it names them (some add the item's object path).
inline QStringList registeredItems()
{
    QDBusInterface watcher(QString::fromLatin1(StatusNotifierItem::watcherService),
                           QString::fromLatin1(StatusNotifierItem::watcherPath),
                           QString::fromLatin1(StatusNotifierItem::watcherService));
    return watcher.property("RegisteredStatusNotifierItems").toStringList();
}

inline bool knows(const StatusNotifierItem &item)
{
    return registeredItems().join(QLatin1Char(' ')).contains(item.serviceName());
}

// Whether the watcher comes up within its start-up time and the shell's item is registered with
// it within a few seconds after.
inline bool takesTheShellsItemSoon(const TrayShell &shell, int startUpMs)
{
    if (!QTest::qWaitFor(
            [] { return StatusNotifierItem::watcherRuns(QDBusConnection::sessionBus()); },
            startUpMs))
        return false;
    return QTest::qWaitFor(
        [&shell] {
            const StatusNotifierItem *item = shell.statusNotifierItem();
            return item != nullptr && item->isRegistered() && knows(*item);
        },
        5000);
}

} // namespace PanelWatcher

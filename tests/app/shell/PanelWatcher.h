#pragma once

#include "app/shell/TrayShell.h"
#include "platform/tray/StatusNotifierItem.h"

#include <QProcess>
#include <QTest>

// The real panel's StatusNotifierWatcher on the session bus, as the tray suites see it.
namespace PanelWatcher {

// Ends the panel's process and, given the shell, starts it again: whether its watcher left the
// bus, came back within the panel's start-up time and took the shell's item in a few seconds.
inline bool restart(QProcess &panel, const TrayShell *shell = nullptr, int startUpMs = 0)
{
    const auto runs = [] {
        return StatusNotifierItem::watcherRuns(QDBusConnection::sessionBus());
    };
    panel.terminate();
    panel.waitForFinished(5000);
    if (!QTest::qWaitFor([&] { return !runs(); }) || shell == nullptr)
        return !runs();
    panel.start();
    return QTest::qWaitFor(runs, startUpMs) && QTest::qWaitFor([shell] {
               const StatusNotifierItem *item = shell->statusNotifierItem();
               return item != nullptr && item->isRegistered();
           });
}

} // namespace PanelWatcher

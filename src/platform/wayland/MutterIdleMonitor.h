#pragma once

#include "platform/IdleTimeSource.h"

#include <QDBusConnection>

#include <atomic>

// GNOME's idle time, from Mutter's org.gnome.Mutter.IdleMonitor on the session bus (older GNOME
// offers no Wayland idle protocol; a newer one that does is still read here). Each reading is one
// call with a short time-out, so a hung shell never holds the idle poll for long. The monitor
// counts input only: the desktop's idle inhibitors hold back its idle watches, never the idle time
// it reports.
class MutterIdleMonitor final : public IdleTimeSource
{
public:
    static constexpr const char *serviceName = "org.gnome.Mutter.IdleMonitor";
    static constexpr const char *objectPath = "/org/gnome/Mutter/IdleMonitor/Core";
    static constexpr const char *interfaceName = "org.gnome.Mutter.IdleMonitor";
    static constexpr int callTimeoutMilliseconds = 1000;

    explicit MutterIdleMonitor(QDBusConnection connection = QDBusConnection::sessionBus());

    // Whether the monitor answers on the connection now.
    static bool isOffered(const QDBusConnection &connection);

    std::optional<double> secondsSinceLastInput() override;
    bool ignoresIdleInhibitors() const override { return true; }

private:
    QDBusConnection m_connection;
    std::atomic<bool> m_reportedFailure{false};
};

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QDBusServiceWatcher;
class X11TraySelectionWatch;

// Which tray the desktop offers now, followed for the whole run: a panel's StatusNotifierWatcher
// on the session bus, else an XEmbed tray (the owner of the screen's "_NET_SYSTEM_TRAY_S<n>"
// selection, on X11 only), else none. A session starts the application and the panel together,
// and either may be ready first; a panel that restarts takes its tray away for a moment and
// brings a new one.
//
// Changes are reported once they have settled: a panel brings both trays within a moment of
// each other, and a restart must not be taken for a desktop without a tray.
//
// Main thread only.
class TrayHostWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Host
    {
        NoTray,
        StatusNotifier,
        XEmbed
    };

    // The owner of the XEmbed tray's selection, 0 when there is none: one answer that stands for
    // the whole run, where a test decides instead of the display.
    using XEmbedProbe = std::function<quint64()>;

    // A new tray is taken up after this long, so the one a panel offers last is not missed.
    static constexpr int appearSettleMs = 500;
    // A tray gone for this long is gone: a panel's restart takes less.
    static constexpr int vanishGraceMs = 4000;

    // Watches the connection's bus, and the XEmbed tray through the probe when given; else,
    // where the application runs on X11, the display's selection as the server reports it.
    explicit TrayHostWatcher(QDBusConnection bus, XEmbedProbe xembedProbe = {},
                             QObject *parent = nullptr);
    ~TrayHostWatcher() override;

    // The settled tray; at construction, what runs then.
    Host host() const { return m_host; }
    // The XEmbed tray's window while host() is XEmbed: a new one is a new tray to dock with.
    quint64 xembedManager() const { return m_xembedManager; }

Q_SIGNALS:
    // host() or xembedManager() changed.
    void hostChanged();

private:
    void look();
    void settle();
    Host hostNow(quint64 xembedOwner) const;

    QDBusConnection m_bus;
    std::unique_ptr<QDBusServiceWatcher> m_watcherWatch;
    std::unique_ptr<X11TraySelectionWatch> m_xembedWatch;
    QTimer m_settle;
    bool m_watcherRuns = false;
    quint64 m_xembedOwner = 0;
    Host m_host = Host::NoTray;
    quint64 m_xembedManager = 0;
};

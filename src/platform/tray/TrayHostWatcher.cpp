/*
 * Tracks which tray the desktop offers and reports it only after a change has held. A change in
 * the StatusNotifierWatcher's D-Bus registration, or in the XEmbed selection owner, updates its
 * cached flag and calls look(). look() compares hostNow() with the settled m_host and
 * m_xembedManager, then either stops or restarts the single-shot m_settle timer. When the timer
 * fires, settle() recomputes and, if the state still differs, stores it and emits hostChanged.
 */
#include "platform/tray/TrayHostWatcher.h"

#include "foundation/Log.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/x11/X11TraySelectionWatch.h"

#include <QDBusServiceWatcher>
#include <QGuiApplication>

TrayHostWatcher::TrayHostWatcher(QDBusConnection bus, XEmbedProbe xembedProbe, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // A probe is read once and never watched again; the selection is followed for changes only on
    // xcb without a probe.
    if (xembedProbe) {
        m_xembedOwner = xembedProbe();
    } else if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_xembedWatch = std::make_unique<X11TraySelectionWatch>();
        m_xembedOwner = m_xembedWatch->owner();
        connect(m_xembedWatch.get(), &X11TraySelectionWatch::ownerChanged, this, [this] {
            m_xembedOwner = m_xembedWatch->owner();
            look();
        });
    }

    m_watcherRuns = StatusNotifierItem::watcherRuns(m_bus);
    m_host = hostNow(m_xembedOwner);
    // Construction records the current state directly, without a settle delay, and emits nothing.
    m_xembedManager = m_host == Host::XEmbed ? m_xembedOwner : 0;

    m_watcherWatch = std::make_unique<QDBusServiceWatcher>(
        QString::fromLatin1(StatusNotifierItem::watcherService), m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcherWatch.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_watcherRuns = true;
        look();
    });
    connect(m_watcherWatch.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        m_watcherRuns = false;
        look();
    });

    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &TrayHostWatcher::settle);
}

TrayHostWatcher::~TrayHostWatcher() = default;

TrayHostWatcher::Host TrayHostWatcher::hostNow(quint64 xembedOwner) const
{
    // The panel's item carries the label beside the icon; an XEmbed tray only shows a picture.
    if (m_watcherRuns)
        return Host::StatusNotifier;
    return xembedOwner != 0 ? Host::XEmbed : Host::NoTray;
}

void TrayHostWatcher::look()
{
    const Host seen = hostNow(m_xembedOwner);
    const quint64 manager = seen == Host::XEmbed ? m_xembedOwner : 0;
    if (seen == m_host && manager == m_xembedManager) {
        // Back as it was before the change settled: nothing happened for the shell.
        m_settle.stop();
        return;
    }
    // Restarting the timer on each change means it fires only after the new state has held for the
    // whole interval: 4000 ms for a loss of every tray, 500 ms for any other change.
    m_settle.start(seen == Host::NoTray ? vanishGraceMs : appearSettleMs);
}

void TrayHostWatcher::settle()
{
    const Host seen = hostNow(m_xembedOwner);
    const quint64 manager = seen == Host::XEmbed ? m_xembedOwner : 0;
    // Checked again here so that only a real difference is stored and signalled.
    if (seen == m_host && manager == m_xembedManager)
        return;
    m_host = seen;
    m_xembedManager = manager;
    zuvInfo(lcLegacyShell) << "Tray host now:"
                           << (seen == Host::StatusNotifier ? "status notifier watcher"
                               : seen == Host::XEmbed       ? "XEmbed tray"
                                                            : "none");
    Q_EMIT hostChanged();
}

#include "platform/tray/TrayHostWatcher.h"

#include "foundation/Log.h"
#include "platform/tray/StatusNotifierItem.h"

#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include <X11/Xlib.h>

TrayHostWatcher::TrayHostWatcher(QDBusConnection bus, XEmbedProbe xembedProbe, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_xembedProbe(std::move(xembedProbe))
{
    if (!m_xembedProbe && QGuiApplication::platformName() == QLatin1String("xcb"))
        m_xembedProbe = &TrayHostWatcher::displayTrayOwner;

    m_watcherRuns = StatusNotifierItem::watcherRuns(m_bus);
    m_xembedOwner = m_xembedProbe ? m_xembedProbe() : 0;
    m_host = hostNow(m_xembedOwner);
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

    // The X server tells no client of a selection's new owner unless it asks; a tray's own
    // announcement reaches only the clients that listen on the root window for it.
    if (m_xembedProbe) {
        m_poll.setInterval(xembedPollMs);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            const quint64 owner = m_xembedProbe();
            if (owner == m_xembedOwner)
                return;
            m_xembedOwner = owner;
            look();
        });
        m_poll.start();
    }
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
    m_settle.start(seen == Host::NoTray ? vanishGraceMs : appearSettleMs);
}

void TrayHostWatcher::settle()
{
    const Host seen = hostNow(m_xembedOwner);
    const quint64 manager = seen == Host::XEmbed ? m_xembedOwner : 0;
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

quint64 TrayHostWatcher::displayTrayOwner()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    Display *display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return 0;
    static const Atom selection = [display] {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
        return XInternAtom(display, name.constData(), False);
    }();
    return XGetSelectionOwner(display, selection);
}

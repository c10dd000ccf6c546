#include "platform/x11/X11TraySelectionWatch.h"

#include "foundation/Log.h"
#include "platform/x11/X11Connection.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

X11TraySelectionWatch::X11TraySelectionWatch(QObject *parent)
    : QObject(parent)
    , m_connection(std::make_unique<X11Connection>(lcLegacyShell()))
{
    if (!m_connection->isOpen() || !selectOwnerEvents()) {
        m_connection.reset();
        return;
    }
    m_socket = std::make_unique<QSocketNotifier>(XConnectionNumber(m_connection->display()),
                                                 QSocketNotifier::Read);
    connect(m_socket.get(), &QSocketNotifier::activated, this, &X11TraySelectionWatch::readEvents);
    // Events that came in with the owner's answer are already off the socket.
    readEvents();
}

X11TraySelectionWatch::~X11TraySelectionWatch() = default;

bool X11TraySelectionWatch::selectOwnerEvents()
{
    Display *display = m_connection->display();
    int errorBase = 0;
    int major = 1;
    int minor = 0;
    if (!XFixesQueryExtension(display, &m_xfixesEventBase, &errorBase) ||
        !XFixesQueryVersion(display, &major, &minor) || major < 1) {
        zuvError(lcLegacyShell) << "The X display offers no XFixes extension: a tray started "
                                   "later is not seen";
        return false;
    }
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    XFixesSelectSelectionInput(display, m_connection->rootWindow(), selection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Asked once the events are selected: any later change is reported, so none is missed.
    m_owner = XGetSelectionOwner(display, selection);
    if (const int code = m_connection->takeReplyError()) {
        zuvError(lcLegacyShell) << "Following the tray's selection failed with X error" << code;
        m_owner = 0;
        return false;
    }
    return true;
}

void X11TraySelectionWatch::readEvents()
{
    Display *display = m_connection->display();
    const quint64 before = m_owner;
    // In the order the server sent them: the last one tells who owns the selection now.
    while (m_connection->isHealthy() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != m_xfixesEventBase + XFixesSelectionNotify)
            continue;
        const auto *notice = reinterpret_cast<const XFixesSelectionNotifyEvent *>(&event);
        // A destroyed owner window or a closed owner leaves the selection without an owner.
        m_owner = notice->subtype == XFixesSetSelectionOwnerNotify ? notice->owner : 0;
    }
    if (!m_connection->isHealthy()) {
        // The display's end takes every tray on it; its socket would only report that end again.
        m_socket->setEnabled(false);
        m_owner = 0;
    }
    if (m_owner != before)
        Q_EMIT ownerChanged();
}

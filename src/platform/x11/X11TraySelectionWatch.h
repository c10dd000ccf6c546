#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
class X11Connection;

// Follows who owns the XEmbed system tray's selection ("_NET_SYSTEM_TRAY_S<n>" of the display's
// default screen) as the server reports it: the XFixes extension sends an event when the
// selection gets a new owner, when its owner's window is destroyed and when the owning client
// disconnects. The events arrive on a connection of its own, read when its socket has
// something: nothing is asked on a timer, so a program that waits for a tray costs the server
// nothing and is not woken.
//
// Main thread only (the socket is watched by the thread's event loop).
class X11TraySelectionWatch : public QObject
{
    Q_OBJECT

public:
    // The display named by $DISPLAY. Without it, or without XFixes there, nothing is followed
    // and the owner stays 0.
    explicit X11TraySelectionWatch(QObject *parent = nullptr);
    ~X11TraySelectionWatch() override;

    // The tray's manager window; 0 while no tray runs.
    quint64 owner() const { return m_owner; }

Q_SIGNALS:
    void ownerChanged();

private:
    bool selectOwnerEvents();
    void readEvents();

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_socket;
    int m_xfixesEventBase = 0;
    quint64 m_owner = 0;
};

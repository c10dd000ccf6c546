#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xdg_activation_v1;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

// What a desktop's launcher does on Wayland when a person starts a program from it: its own
// window holds the keyboard, a key is pressed in it, and it asks the compositor for an activation
// token tied to that key press, which the started program receives in XDG_ACTIVATION_TOKEN. A
// plain Wayland client of its own, so that the token is the compositor's, as a real one is.
class DesktopLauncher
{
public:
    // Connects to the compositor at that socket; problem() says why it could not.
    explicit DesktopLauncher(const QString &socketPath);
    ~DesktopLauncher();
    DesktopLauncher(const DesktopLauncher &) = delete;
    DesktopLauncher &operator=(const DesktopLauncher &) = delete;

    QString problem() const { return m_problem; }

    // Maps a small window and waits until the compositor has shown it.
    bool mapWindow(int timeoutMs);
    bool hasKeyboardFocus() const { return m_focused; }
    // The serial of the last key the window received; zero before the first.
    quint32 lastKeySerial() const { return m_keySerial; }
    // Handles the compositor's events until the condition holds or the time is up.
    bool dispatchUntil(const std::function<bool()> &condition, int timeoutMs);
    // A token for the last key press in this window; empty when the compositor gave none.
    QByteArray requestToken(int timeoutMs);

private:
    friend struct DesktopLauncherListeners;

    static void onGlobal(void *data, wl_registry *registry, quint32 name, const char *interface,
                         quint32 version);
    static void onGlobalRemove(void *data, wl_registry *registry, quint32 name);
    static void onSeatCapabilities(void *data, wl_seat *seat, quint32 capabilities);
    static void onSeatName(void *data, wl_seat *seat, const char *name);
    static void onPing(void *data, xdg_wm_base *base, quint32 serial);
    static void onSurfaceConfigure(void *data, xdg_surface *surface, quint32 serial);
    static void onToplevelConfigure(void *data, xdg_toplevel *toplevel, qint32 width, qint32 height,
                                    struct wl_array *states);
    static void onToplevelClose(void *data, xdg_toplevel *toplevel);
    static void onKeymap(void *data, wl_keyboard *keyboard, quint32 format, qint32 fd,
                         quint32 size);
    static void onEnter(void *data, wl_keyboard *keyboard, quint32 serial, wl_surface *surface,
                        struct wl_array *keys);
    static void onLeave(void *data, wl_keyboard *keyboard, quint32 serial, wl_surface *surface);
    static void onKey(void *data, wl_keyboard *keyboard, quint32 serial, quint32 time, quint32 key,
                      quint32 state);
    static void onModifiers(void *data, wl_keyboard *keyboard, quint32 serial, quint32 depressed,
                            quint32 latched, quint32 locked, quint32 group);
    static void onRepeatInfo(void *data, wl_keyboard *keyboard, qint32 rate, qint32 delay);
    static void onTokenDone(void *data, struct xdg_activation_token_v1 *token, const char *text);

    bool createBuffer();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    wl_seat *m_seat = nullptr;
    wl_keyboard *m_keyboard = nullptr;
    xdg_wm_base *m_wmBase = nullptr;
    xdg_activation_v1 *m_activation = nullptr;
    wl_surface *m_surface = nullptr;
    xdg_surface *m_xdgSurface = nullptr;
    xdg_toplevel *m_toplevel = nullptr;
    wl_buffer *m_buffer = nullptr;
    bool m_configured = false;
    bool m_focused = false;
    quint32 m_keySerial = 0;
    QByteArray m_token;
    QString m_problem;
};

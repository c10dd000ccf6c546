/*
 * A minimal Wayland client that behaves like a launcher, so that activation tokens come from the
 * compositor itself. The constructor binds globals in one roundtrip, mapWindow shows a 64×64 grey
 * window, keyboard events record focus and the last key serial, and requestToken asks
 * xdg_activation_v1 for a token tied to that serial and surface. Static listener tables route the
 * C callbacks to private static handlers, with the object passed as user data. Events are handled
 * only inside dispatchUntil, so callers pump it between steps. The expected order is construct,
 * mapWindow, wait for focus and a key, then requestToken.
 */
#include "DesktopLauncher.h"

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <QElapsedTimer>

#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// Width and height of the window in pixels, used for the buffer and its damage area.
constexpr int side = 64;

} // namespace

// The listeners reach the private handlers through these tables, filled where they are known.
struct DesktopLauncherListeners
{
    static const wl_registry_listener registry;
    static const wl_seat_listener seat;
    static const xdg_wm_base_listener wmBase;
    static const xdg_surface_listener surface;
    static const xdg_toplevel_listener toplevel;
    static const wl_keyboard_listener keyboard;
    static const xdg_activation_token_v1_listener token;
};

// On success problem() stays empty. The keyboard is not yet known here, because the seat's
// capabilities arrive only on a later dispatch.
DesktopLauncher::DesktopLauncher(const QString &socketPath)
{
    m_display = wl_display_connect(socketPath.toLocal8Bit().constData());
    if (!m_display) {
        m_problem = QStringLiteral("cannot connect to %1").arg(socketPath);
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &DesktopLauncherListeners::registry, this);
    // The roundtrip returns only after the compositor has sent every global, so the checks below
    // see the full list.
    wl_display_roundtrip(m_display);
    if (!m_compositor || !m_shm || !m_seat || !m_wmBase)
        m_problem = QStringLiteral("the compositor lacks a core global");
    else if (!m_activation)
        m_problem = QStringLiteral("the compositor does not offer xdg_activation_v1");
}

DesktopLauncher::~DesktopLauncher()
{
    // A failed connection created nothing else. Otherwise children are destroyed before the
    // objects they were made from, and then the connection is closed.
    if (!m_display)
        return;
    if (m_toplevel)
        xdg_toplevel_destroy(m_toplevel);
    if (m_xdgSurface)
        xdg_surface_destroy(m_xdgSurface);
    if (m_surface)
        wl_surface_destroy(m_surface);
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    wl_display_disconnect(m_display);
}

// Called once per advertised global. Only the first seat is bound and given a listener; unknown
// interfaces are ignored.
void DesktopLauncher::onGlobal(void *data, wl_registry *registry, quint32 name,
                               const char *interface, quint32 version)
{
    auto *self = static_cast<DesktopLauncher *>(data);
    const auto bind = [&](const wl_interface &kind, quint32 wanted) {
        // Binds at the lower of the offered and supported versions; for example, a seat offered at
        // 9 is bound at 5, so no events beyond the handled set arrive.
        return wl_registry_bind(registry, name, &kind, std::min(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->m_compositor = static_cast<wl_compositor *>(bind(wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = static_cast<wl_shm *>(bind(wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        self->m_seat = static_cast<wl_seat *>(bind(wl_seat_interface, 5));
        wl_seat_add_listener(self->m_seat, &DesktopLauncherListeners::seat, self);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->m_wmBase = static_cast<xdg_wm_base *>(bind(xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(self->m_wmBase, &DesktopLauncherListeners::wmBase, self);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        self->m_activation = static_cast<xdg_activation_v1 *>(bind(xdg_activation_v1_interface, 1));
    }
}

void DesktopLauncher::onGlobalRemove(void *, wl_registry *, quint32) {}

void DesktopLauncher::onSeatCapabilities(void *data, wl_seat *seat, quint32 capabilities)
{
    auto *self = static_cast<DesktopLauncher *>(data);
    // The remote desktop's virtual keyboard appears once its session starts.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->m_keyboard) {
        // Checked against m_keyboard so that repeated capability events do not create a second
        // keyboard.
        self->m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->m_keyboard, &DesktopLauncherListeners::keyboard, self);
    }
}

void DesktopLauncher::onSeatName(void *, wl_seat *, const char *) {}

void DesktopLauncher::onPing(void *, xdg_wm_base *base, quint32 serial)
{
    // xdg-shell clients must answer every ping, or the compositor may treat the client as
    // unresponsive.
    xdg_wm_base_pong(base, serial);
}

void DesktopLauncher::onSurfaceConfigure(void *data, xdg_surface *surface, quint32 serial)
{
    auto *self = static_cast<DesktopLauncher *>(data);
    // Every configure must be acknowledged before the commit that follows it.
    xdg_surface_ack_configure(surface, serial);
    if (!self->m_configured) {
        // The buffer is attached only once; later configures just acknowledge and commit.
        wl_surface_attach(self->m_surface, self->m_buffer, 0, 0);
        wl_surface_damage(self->m_surface, 0, 0, side, side);
    }
    wl_surface_commit(self->m_surface);
    self->m_configured = true;
}

void DesktopLauncher::onToplevelConfigure(void *, xdg_toplevel *, qint32, qint32, wl_array *) {}
void DesktopLauncher::onToplevelClose(void *, xdg_toplevel *) {}

// The keymap is not needed, and closing the fd keeps each keymap event from holding a descriptor
// open.
void DesktopLauncher::onKeymap(void *, wl_keyboard *, quint32, qint32 fd, quint32)
{
    ::close(fd);
}

void DesktopLauncher::onEnter(void *data, wl_keyboard *, quint32, wl_surface *surface, wl_array *)
{
    auto *self = static_cast<DesktopLauncher *>(data);
    // Focus counts only for this window's surface, not for any other surface the keyboard enters.
    self->m_focused = surface == self->m_surface;
}

void DesktopLauncher::onLeave(void *data, wl_keyboard *, quint32, wl_surface *)
{
    static_cast<DesktopLauncher *>(data)->m_focused = false;
}

void DesktopLauncher::onKey(void *data, wl_keyboard *, quint32 serial, quint32, quint32, quint32)
{
    // Presses and releases both update the serial, because the key state is ignored.
    static_cast<DesktopLauncher *>(data)->m_keySerial = serial;
}

void DesktopLauncher::onModifiers(void *, wl_keyboard *, quint32, quint32, quint32, quint32,
                                  quint32)
{}

void DesktopLauncher::onRepeatInfo(void *, wl_keyboard *, qint32, qint32) {}

void DesktopLauncher::onTokenDone(void *data, xdg_activation_token_v1 *token, const char *text)
{
    // Copies the token text and then destroys the one-shot token object.
    static_cast<DesktopLauncher *>(data)->m_token = QByteArray(text);
    xdg_activation_token_v1_destroy(token);
}

const wl_registry_listener DesktopLauncherListeners::registry = {&DesktopLauncher::onGlobal,
                                                                 &DesktopLauncher::onGlobalRemove};
const wl_seat_listener DesktopLauncherListeners::seat = {&DesktopLauncher::onSeatCapabilities,
                                                         &DesktopLauncher::onSeatName};
const xdg_wm_base_listener DesktopLauncherListeners::wmBase = {&DesktopLauncher::onPing};
const xdg_surface_listener DesktopLauncherListeners::surface = {
    &DesktopLauncher::onSurfaceConfigure};
// Bound at version 1: the events of later versions never come.
const xdg_toplevel_listener DesktopLauncherListeners::toplevel = {
    &DesktopLauncher::onToplevelConfigure, &DesktopLauncher::onToplevelClose, nullptr, nullptr};
const wl_keyboard_listener DesktopLauncherListeners::keyboard = {
    &DesktopLauncher::onKeymap, &DesktopLauncher::onEnter,     &DesktopLauncher::onLeave,
    &DesktopLauncher::onKey,    &DesktopLauncher::onModifiers, &DesktopLauncher::onRepeatInfo};
const xdg_activation_token_v1_listener DesktopLauncherListeners::token = {
    &DesktopLauncher::onTokenDone};

bool DesktopLauncher::createBuffer()
{
    // 4 bytes per XRGB8888 pixel: stride is 64 × 4 = 256 bytes and the size is 256 × 64 = 16,384
    // bytes.
    const int stride = side * 4;
    const int size = stride * side;
    const int fd = ::memfd_create("zuv-launcher", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    void *pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    // Sets every channel byte to 0x80, a mid grey. The mapping is dropped afterwards because the
    // compositor reads the pixels through the fd.
    std::memset(pixels, 0x80, size);
    ::munmap(pixels, size);
    wl_shm_pool *pool = wl_shm_create_pool(m_shm, fd, size);
    m_buffer = wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
    // Destroying the pool does not invalidate a buffer already created from it, and the fd can be
    // closed once the pool holds it.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return m_buffer != nullptr;
}

// Returns false without creating anything when the constructor recorded a problem. True means the
// first configure arrived and the buffer was committed.
bool DesktopLauncher::mapWindow(int timeoutMs)
{
    if (!m_problem.isEmpty() || !createBuffer())
        return false;
    m_surface = wl_compositor_create_surface(m_compositor);
    m_xdgSurface = xdg_wm_base_get_xdg_surface(m_wmBase, m_surface);
    xdg_surface_add_listener(m_xdgSurface, &DesktopLauncherListeners::surface, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdgSurface);
    xdg_toplevel_add_listener(m_toplevel, &DesktopLauncherListeners::toplevel, this);
    xdg_toplevel_set_title(m_toplevel, "Launcher");
    xdg_toplevel_set_app_id(m_toplevel, "zuv.test.launcher");
    // xdg-shell requires this first commit without a buffer; the compositor answers with the
    // configure that onSurfaceConfigure handles.
    wl_surface_commit(m_surface);
    return dispatchUntil([this] { return m_configured; }, timeoutMs);
}

// Checks the condition before each wait, so a condition that already holds returns at once.
// Returns false on timeout or when the connection fails.
bool DesktopLauncher::dispatchUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        // The timeout is checked only between waits, so it can be exceeded by up to one 50 ms poll
        // and its dispatch.
        if (waited.elapsed() > timeoutMs || wl_display_flush(m_display) < 0)
            return false;
        pollfd readable = {wl_display_get_fd(m_display), POLLIN, 0};
        // Reads and dispatches when data arrived within 50 ms; otherwise it still runs events
        // already queued by earlier reads.
        if (::poll(&readable, 1, 50) > 0 ? wl_display_dispatch(m_display) < 0
                                         : wl_display_dispatch_pending(m_display) < 0)
            return false;
    }
    return true;
}

QByteArray DesktopLauncher::requestToken(int timeoutMs)
{
    // Clears the previous token so that it cannot satisfy the wait below.
    m_token.clear();
    xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(m_activation);
    xdg_activation_token_v1_add_listener(token, &DesktopLauncherListeners::token, this);
    // Ties the request to the last key event on this seat; before any key, the serial is zero.
    xdg_activation_token_v1_set_serial(token, m_keySerial, m_seat);
    xdg_activation_token_v1_set_surface(token, m_surface);
    xdg_activation_token_v1_set_app_id(token, "com.wendoka.zuvevivezid");
    xdg_activation_token_v1_commit(token);
    // The wait's result is ignored: a timeout shows up as an empty token.
    dispatchUntil([this] { return !m_token.isEmpty(); }, timeoutMs);
    return m_token;
}

#pragma once

#include <QByteArray>

// The desktop's permission to bring a window forward. A desktop that starts a program hands it a
// token in its environment; on Wayland only a window activated with a fresh token of the
// desktop's may take the focus or leave the minimized state. A later launch of this program does
// not show a window of its own, so it passes its token on to the running instance, whose window
// then comes forward in its place.
namespace ActivationToken {

// Longer tokens are refused: they arrive over the single-instance channel from another process.
inline constexpr int maximumLength = 512;

// The token this launch was started with: Wayland's XDG_ACTIVATION_TOKEN, else the X11
// startup identifier DESKTOP_STARTUP_ID (which Mutter also accepts); empty when neither is set
// or the value is not a well-formed token.
QByteArray ofThisLaunch();

// Printable ASCII without spaces, of bounded length; the only tokens ever passed on or used.
bool isWellFormed(const QByteArray &token);

// The running instance shows its window at launch without taking the focus, so its own launch
// token is never used; left in the environment, Qt's Wayland plugin would spend it, stale, on the
// window's first activation (a click on the tray icon) instead of asking for a fresh one.
void forgetOwnLaunchToken();

// The next activation of one of this process's windows on Wayland uses the token (Qt's Wayland
// plugin reads it from XDG_ACTIVATION_TOKEN and clears it once used). Ignored when malformed or
// when the windows are not on Wayland, where there is no way to hand a token to Qt.
void useForNextActivation(const QByteArray &token);

} // namespace ActivationToken

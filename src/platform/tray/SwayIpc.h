#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// A client of the IPC socket of sway (and i3), through which any of the user's programs may ask
// the window manager to do what its configuration can: a Wayland client cannot place its own
// windows, sway places them as it is told there.
namespace SwayIpc {

// The message types used here.
inline constexpr quint32 runCommand = 0;
inline constexpr quint32 getWorkspaces = 1;

// The socket the window manager's own clients use: SWAYSOCK or I3SOCK, else the newest of
// sway's sockets in the runtime folder of this user. Empty when there is none.
QString socketPath();

// One request over a connection of its own and the payload of its answer; none when the socket
// does not answer within the time limit or answers something else than the request's type.
std::optional<QByteArray> request(const QString &socketPath, quint32 type,
                                  const QByteArray &payload, int timeoutMs = 500);

// Whether the answer to a run-command request says every command succeeded.
bool commandsSucceeded(const QByteArray &answer);

// The area a window may take (the bars excluded) of the visible workspace under the point's
// column, from the answer to a get-workspaces request; the focused one's when none is, and an
// empty rectangle when the answer holds none.
QRect workspaceAreaAt(const QByteArray &answer, const QPoint &point);

} // namespace SwayIpc

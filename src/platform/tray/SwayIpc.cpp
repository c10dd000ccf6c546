/*
 * Talks to sway's IPC socket one request at a time: SwayIpc::request opens a fresh IpcConnection
 * to a path from socketPath(), writes one framed message, reads back one framed answer, and closes
 * the socket when the connection goes out of scope. Every socket wait draws on a single deadline
 * set at construction, so the time limit bounds the whole exchange rather than each read or write.
 * commandsSucceeded and workspaceAreaAt then read the JSON payload of a run-command or
 * get-workspaces answer.
 */
#include "platform/tray/SwayIpc.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// The window manager's message framing: the magic, the payload's length and the message type,
// both in the machine's own byte order, then the payload.
constexpr char ipcMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 14 bytes: the 6-byte magic plus the two 32-bit fields for length and type.
constexpr qsizetype headerSize = sizeof(ipcMagic) + 2 * sizeof(quint32);
// The answers asked for here (commands' results, the workspaces) are a few kilobytes; anything
// much larger is not an answer.
constexpr quint32 largestAnswer = 1 << 20;

class IpcConnection
{
public:
    IpcConnection(const QString &path, QDeadlineTimer deadline)
        : m_deadline(deadline)
    {
        const QByteArray encoded = QFile::encodeName(path);
        sockaddr_un address{};
        // An empty path, or one that leaves no room for the terminating zero in the zeroed
        // sun_path, leaves m_fd at -1, so isOpen() reports failure.
        if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(address.sun_path))
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A failed connect closes the socket and resets m_fd to -1, so the destructor closes only
        // a descriptor that is still open.
        if (m_fd >= 0 &&
            ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(std::exchange(m_fd, -1));
        }
    }
    ~IpcConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    IpcConnection(const IpcConnection &) = delete;
    IpcConnection &operator=(const IpcConnection &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The answer must start with the magic and echo the request's type; its length is checked
    // against largestAnswer before readExactly allocates a buffer of that size.
    std::optional<QByteArray> request(quint32 type, const QByteArray &payload)
    {
        QByteArray message(ipcMagic, sizeof(ipcMagic));
        const auto length = static_cast<quint32>(payload.size());
        message.append(reinterpret_cast<const char *>(&length), sizeof(length));
        message.append(reinterpret_cast<const char *>(&type), sizeof(type));
        message.append(payload);
        if (!writeAll(message))
            return std::nullopt;
        const std::optional<QByteArray> header = readExactly(headerSize);
        if (!header || !header->startsWith(QByteArray(ipcMagic, sizeof(ipcMagic))))
            return std::nullopt;
        quint32 answerLength = 0;
        quint32 answerType = 0;
        std::memcpy(&answerLength, header->constData() + sizeof(ipcMagic), sizeof(answerLength));
        std::memcpy(&answerType, header->constData() + sizeof(ipcMagic) + sizeof(answerLength),
                    sizeof(answerType));
        if (answerType != type || answerLength > largestAnswer)
            return std::nullopt;
        return readExactly(static_cast<qsizetype>(answerLength));
    }

private:
    bool waitFor(short events)
    {
        pollfd watched{m_fd, events, 0};
        for (;;) {
            // remainingTime() shrinks as time passes, so every wait in writeAll and readExactly
            // shares one budget; once the deadline has passed it returns 0 and poll does not
            // block.
            const int ready = ::poll(&watched, 1, static_cast<int>(m_deadline.remainingTime()));
            if (ready > 0)
                return true;
            // A timeout (0) or any error other than an interrupted call ends the wait as a
            // failure; EINTR retries with whatever time is left.
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    bool writeAll(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(POLLOUT))
                return false;
            // MSG_NOSIGNAL turns a peer that closed the socket into an EPIPE error instead of a
            // SIGPIPE, which would end the process.
            const ssize_t written = ::send(m_fd, bytes.constData() + sent,
                                           static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            // Zero bytes or a real error ends the write; a short write loops to send the rest.
            if (written <= 0)
                return false;
            sent += written;
        }
        return true;
    }

    std::optional<QByteArray> readExactly(qsizetype count)
    {
        // Leaving the buffer uninitialized is acceptable because the loop fills every byte before
        // returning; a count of 0 returns an empty array without polling.
        QByteArray bytes(count, Qt::Uninitialized);
        qsizetype received = 0;
        while (received < count) {
            if (!waitFor(POLLIN))
                return std::nullopt;
            const ssize_t read =
                ::recv(m_fd, bytes.data() + received, static_cast<size_t>(count - received), 0);
            if (read < 0 && errno == EINTR)
                continue;
            // recv returning 0 means the peer closed before count bytes arrived.
            if (read <= 0)
                return std::nullopt;
            received += read;
        }
        return bytes;
    }

    QDeadlineTimer m_deadline;
    int m_fd = -1;
};

// Lists entries matching this user's sway socket name, e.g. sway-ipc.1000.*.sock for uid 1000,
// sorted newest modification first, and takes the first. QDir::System is needed because sockets
// are not regular files.
QString newestSwaySocket()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QString pattern = QStringLiteral("sway-ipc.%1.*.sock").arg(::getuid());
    const QFileInfoList sockets =
        QDir(runtime).entryInfoList({pattern}, QDir::System | QDir::Files, QDir::Time);
    return sockets.isEmpty() ? QString() : sockets.first().absoluteFilePath();
}

// Missing or non-numeric fields read as 0, so a malformed rect becomes an empty QRect, which
// workspaceAreaAt skips.
QRect rectOf(const QJsonObject &rect)
{
    return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                 rect.value(QLatin1String("width")).toInt(),
                 rect.value(QLatin1String("height")).toInt());
}

} // namespace

namespace SwayIpc {

QString socketPath()
{
    // The environment wins over the directory scan, and SWAYSOCK wins over I3SOCK.
    for (const char *variable : {"SWAYSOCK", "I3SOCK"}) {
        const QString path = qEnvironmentVariable(variable);
        if (!path.isEmpty())
            return path;
    }
    return newestSwaySocket();
}

std::optional<QByteArray> request(const QString &socketPath, quint32 type,
                                  const QByteArray &payload, int timeoutMs)
{
    if (socketPath.isEmpty())
        return std::nullopt;
    // Each call opens and closes its own socket, so nothing carries over between requests.
    IpcConnection connection(socketPath, QDeadlineTimer(timeoutMs));
    if (!connection.isOpen())
        return std::nullopt;
    return connection.request(type, payload);
}

bool commandsSucceeded(const QByteArray &answer)
{
    // Invalid JSON or a non-array top level gives an empty array and counts as failure, as does an
    // empty list; any single result without success true fails the whole answer.
    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    if (results.isEmpty())
        return false;
    for (const QJsonValue &result : results) {
        if (!result.toObject().value(QLatin1String("success")).toBool())
            return false;
    }
    return true;
}

QRect workspaceAreaAt(const QByteArray &answer, const QPoint &point)
{
    QRect focused;
    // Only x is compared. For example, visible workspaces at x 0..1919 and 1920..3839 with the
    // point at x 2000 return the second one. With no match, the focused visible workspace is
    // returned, or an empty QRect if there is none.
    for (const QJsonValue &value : QJsonDocument::fromJson(answer).array()) {
        const QJsonObject workspace = value.toObject();
        if (!workspace.value(QLatin1String("visible")).toBool())
            continue;
        const QRect area = rectOf(workspace.value(QLatin1String("rect")).toObject());
        if (area.isEmpty())
            continue;
        // The bar lies outside every workspace: a click on it is nearest to its output's one.
        if (area.left() <= point.x() && point.x() <= area.right())
            return area;
        if (workspace.value(QLatin1String("focused")).toBool())
            focused = area;
    }
    return focused;
}

} // namespace SwayIpc

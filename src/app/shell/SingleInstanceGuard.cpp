#include "app/shell/SingleInstanceGuard.h"

#include "app/shell/ActivationToken.h"
#include "foundation/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace {

static_assert(SingleInstanceGuard::maximumRequestLength >
                  ActivationToken::maximumLength + sizeof("show-window \n"),
              "a request with the longest token is still read");

QString serverNameFor(const QString &dataFolder)
{
    const QByteArray folderHash =
        QCryptographicHash::hash(QDir(dataFolder).canonicalPath().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("zuvevivezid-%1-%2").arg(getuid()).arg(QString::fromLatin1(folderHash));
}

QByteArray requestLine(const QByteArray &activationToken)
{
    QByteArray line = SingleInstanceGuard::showWindowMessage;
    if (ActivationToken::isWellFormed(activationToken))
        line.insert(line.size() - 1, ' ' + activationToken);
    return line;
}

// The token of a request to show the window (empty when it came without one or with a malformed
// one, which is not used); none when the line is no such request.
std::optional<QByteArray> tokenOfRequest(const QByteArray &line)
{
    const QByteArray request = QByteArray(SingleInstanceGuard::showWindowMessage).chopped(1);
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArray content = line.chopped(1);
    if (content == request)
        return QByteArray();
    if (!content.startsWith(request + ' '))
        return std::nullopt;
    const QByteArray token = content.mid(request.size() + 1);
    return ActivationToken::isWellFormed(token) ? token : QByteArray();
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_serverName(serverNameFor(dataFolder))
    , m_lock(QDir(dataFolder).filePath(QString::fromLatin1(lockFileName)))
{
    // A lock left by a process that no longer runs is taken over at once; a live one is never
    // considered stale, however old.
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::tryToRun()
{
    if (!m_lock.tryLock(0))
        return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock proves no instance runs, so a socket file left behind is a crashed one's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        zuvError(lcLegacyShell) << "Cannot listen for later launches:" << m_server->errorString();
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this,
            &SingleInstanceGuard::acceptConnections);
    return true;
}

bool SingleInstanceGuard::isHeldByAnotherInstance() const
{
    return m_lock.error() == QLockFile::LockFailedError;
}

QString SingleInstanceGuard::lockProblem() const
{
    switch (m_lock.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        return {};
    case QLockFile::PermissionError:
        return QStringLiteral("its lock file %1 cannot be written").arg(m_lock.fileName());
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("its lock file %1 cannot be made").arg(m_lock.fileName());
}

bool SingleInstanceGuard::askRunningInstanceToShowWindow(int timeoutMs) const
{
    return askRunningInstanceToShowWindow({}, QDeadlineTimer(timeoutMs)) == Answer::Answered;
}

SingleInstanceGuard::Answer
SingleInstanceGuard::askRunningInstanceToShowWindow(const QByteArray &activationToken,
                                                    QDeadlineTimer deadline) const
{
    // Qt's waits take -1 as forever; a deadline that has just passed still gets one try.
    const auto left = [&deadline] {
        return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    };
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(left()))
        return Answer::NotReached;
    socket.write(requestLine(activationToken));
    if (!socket.waitForBytesWritten(left()))
        return Answer::NotReached;
    // The system accepts the connection and the request even for a stopped or hung process, so
    // only its answer proves that the running instance took the request.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired())
            return Answer::NotReached;
        if (!socket.waitForReadyRead(left()) && socket.state() != QLocalSocket::ConnectedState &&
            socket.bytesAvailable() == 0)
            return Answer::ClosedWithoutAnswer;
    }
    const bool answered = socket.readLine() == answerMessage;
    socket.disconnectFromServer();
    return answered ? Answer::Answered : Answer::ClosedWithoutAnswer;
}

void SingleInstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine())
                answerRequest(*socket);
            else if (socket->bytesAvailable() > maximumRequestLength)
                socket->disconnectFromServer();
        });
    }
}

void SingleInstanceGuard::answerRequest(QLocalSocket &socket)
{
    const std::optional<QByteArray> token = tokenOfRequest(socket.readLine());
    if (token) {
        zuvInfo(lcLegacyShell) << "Another launch asked for the window"
                               << (token->isEmpty() ? "" : "(with its activation token)");
        socket.write(answerMessage);
        Q_EMIT showWindowRequested(*token);
    }
    socket.disconnectFromServer();
}

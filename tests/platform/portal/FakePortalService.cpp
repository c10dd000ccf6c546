/*
 * Serves a scripted desktop portal on a private bus as a virtual object on a thread of its own.
 * The constructor moves the object to that thread and, while blocking, opens a named connection
 * and claims the portal path, every sub-path under it and the portal's well-known name. Each
 * incoming call goes through handleMessage. Under the mutex it records the member, the last
 * argument as options, any parent-window argument and any closed requests, and then picks a
 * scripted reply. Request methods reply with a request handle and then, when the script gives a
 * code, emit Response on that handle. The getters copy the recorded state under the same mutex, so
 * a test thread can read while the service thread writes.
 */
#include "FakePortalService.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMetaObject>

namespace {

// Marshalled as a D-Bus (ii) struct; it carries a stream's position, or its width and height when
// reused for the size.
struct WirePoint
{
    int x = 0;
    int y = 0;
};

// One entry of Start's streams list: a node id and an a{sv} of properties, marshalled as (ua{sv}).
struct WireStream
{
    uint node = 0;
    QVariantMap properties;
};

// Both directions of each struct operator are defined because qDBusRegisterMetaType in the
// constructor needs a writer and a reader.
QDBusArgument &operator<<(QDBusArgument &argument, const WirePoint &point)
{
    argument.beginStructure();
    argument << point.x << point.y;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WirePoint &point)
{
    argument.beginStructure();
    argument >> point.x >> point.y;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const WireStream &stream)
{
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireStream &stream)
{
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

// The path the virtual object is registered under; request and session handles are built as paths
// below it.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// a{sv} arrives as a map or still marshalled, depending on how Qt met it.
QVariantMap mapOf(const QVariant &value)
{
    // A still-marshalled argument is read with qdbus_cast; any other value goes through toMap,
    // which gives an empty map for a value that is not a map.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value);
    return value.toMap();
}

// Turns a unique bus name into a path element by dropping its first character and replacing dots,
// so ":1.42" becomes "1_42".
QString senderPart(const QString &sender)
{
    return QString(sender).remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

// Lets the wire structs travel inside QVariant, as startResults needs for the position, size and
// streams values.
Q_DECLARE_METATYPE(WirePoint)
Q_DECLARE_METATYPE(WireStream)

FakePortalService::FakePortalService(const QString &busAddress, Script script)
    : m_connectionName(QStringLiteral("fake-portal-%1").arg(quintptr(this)))
    , m_script(std::move(script))
{
    // The types are registered before any call can arrive; the list type is registered on its own
    // because it is the value stored under "streams".
    qDBusRegisterMetaType<WirePoint>();
    qDBusRegisterMetaType<WireStream>();
    qDBusRegisterMetaType<QList<WireStream>>();
    // The thread is started before the move, so the queued lambda below has an event loop to run
    // on, and the connection is made on the service thread.
    m_thread.start();
    moveToThread(&m_thread);
    // BlockingQueuedConnection makes the constructor wait until registration is done, so
    // isRegistered is settled when construction returns; the constructor must not run on m_thread
    // itself.
    QMetaObject::invokeMethod(
        this,
        [this, busAddress] {
            QDBusConnection connection =
                QDBusConnection::connectToBus(busAddress, m_connectionName);
            const bool object =
                connection.registerVirtualObject(portalPath, this, QDBusConnection::SubPath);
            const bool name =
                connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
            QMutexLocker lock(&m_mutex);
            // Counts as registered only when both the object path and the bus name were taken.
            m_registered = object && name;
        },
        Qt::BlockingQueuedConnection);
}

FakePortalService::~FakePortalService()
{
    // The service thread hands the object back to the destroying thread, because only the thread
    // an object lives on can move it. After quit and wait it is then not tied to a stopped thread.
    QThread *home = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, home] {
            QDBusConnection connection(m_connectionName);
            connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            connection.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
            // The connection name embeds the object's address, so each instance closes only its
            // own connection.
            QDBusConnection::disconnectFromBus(m_connectionName);
            moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    // Stopped only after the blocking call has returned and the object has left the thread.
    m_thread.quit();
    m_thread.wait();
}

bool FakePortalService::isRegistered() const
{
    // Each getter returns a copy taken under the lock, never a reference into state the service
    // thread keeps writing.
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

QStringList FakePortalService::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QVariantMap FakePortalService::optionsOf(const QString &method) const
{
    QMutexLocker lock(&m_mutex);
    return m_options.value(method);
}

QString FakePortalService::parentWindowOf(const QString &method) const
{
    QMutexLocker lock(&m_mutex);
    return m_parentWindows.value(method);
}

QStringList FakePortalService::closedRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_closedRequests;
}

void FakePortalService::closeSessionFromDesktop()
{
    // Emits Closed on the session path that the last CreateSession stored, with an empty details
    // map, through the named connection from the calling thread.
    QMutexLocker lock(&m_mutex);
    QDBusMessage closed = QDBusMessage::createSignal(
        m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    closed << QVariantMap();
    QDBusConnection(m_connectionName).send(closed);
}

QString FakePortalService::introspect(const QString &) const
{
    // No introspection data: every call is dispatched by member name in handleMessage regardless.
    return {};
}

bool FakePortalService::handleMessage(const QDBusMessage &message,
                                      const QDBusConnection &connection)
{
    const QString member = message.member();
    const QString interface = message.interface();
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(member);
        const QVariantList arguments = message.arguments();
        // Each member keeps only the options of its latest call; a last argument that is not a map
        // is stored as an empty map.
        if (!arguments.isEmpty())
            m_options.insert(member, mapOf(arguments.constLast()));
        // Start(session, parent_window, options) and Screenshot(parent_window, options).
        const qsizetype parentIndex = member == QLatin1String("Start") ? 1 : 0;
        // The parent window is argument 1 for Start and argument 0 for Screenshot; the size check
        // skips a call with too few arguments.
        if ((member == QLatin1String("Start") || member == QLatin1String("Screenshot")) &&
            arguments.size() > parentIndex)
            m_parentWindows.insert(member, arguments.at(parentIndex).toString());
        // A client closing a pending request calls Close on the request's own path, which is
        // recorded for tests to count.
        if (member == QLatin1String("Close") &&
            interface == QLatin1String("org.freedesktop.portal.Request"))
            m_closedRequests.append(message.path());
    }
    // The lock is released before dispatch because optionsOf below takes the same non-recursive
    // mutex.
    if (interface == QLatin1String("org.freedesktop.DBus.Properties")) {
        answerProperty(message, connection);
    } else if (member == QLatin1String("CreateSession")) {
        // For sender ":1.7" and token "s1" this gives
        // "/org/freedesktop/portal/desktop/session/1_7/s1".
        const QString path =
            QStringLiteral("%1/session/%2/%3")
                .arg(portalPath, senderPart(message.service()),
                     optionsOf(member).value(QStringLiteral("session_handle_token")).toString());
        {
            QMutexLocker lock(&m_mutex);
            // Kept for closeSessionFromDesktop.
            m_session = path;
        }
        answerRequest(message, connection, m_script.createSession,
                      {{QStringLiteral("session_handle"), path}});
    } else if (member == QLatin1String("SelectSources")) {
        answerRequest(message, connection, m_script.selectSources, {});
    } else if (member == QLatin1String("Start")) {
        answerRequest(message, connection, m_script.start, startResults());
    } else if (member == QLatin1String("OpenPipeWireRemote")) {
        openRemote(message, connection);
    } else if (member == QLatin1String("Screenshot")) {
        answerRequest(message, connection, m_script.screenshot,
                      {{QStringLiteral("uri"), m_script.screenshotUri}});
    } else {
        // Any other member, such as a Close, gets an empty success reply.
        connection.send(message.createReply());
    }
    // Every message is claimed, so none falls through to an unknown-method error.
    return true;
}

void FakePortalService::answerProperty(const QDBusMessage &message,
                                       const QDBusConnection &connection)
{
    // Properties.Get carries (interface, property); a missing argument reads as an empty string.
    const QString interface = message.arguments().value(0).toString();
    const QString name = message.arguments().value(1).toString();
    std::optional<uint> value;
    // Values exist only for an interface the script offers: the scripted version, 3 for the source
    // and cursor types, and a fixed version 2 for Screenshot.
    if (interface == QLatin1String("org.freedesktop.portal.ScreenCast") &&
        m_script.offerScreenCast) {
        if (name == QLatin1String("version"))
            value = m_script.screenCastVersion;
        else if (name == QLatin1String("AvailableSourceTypes") ||
                 name == QLatin1String("AvailableCursorModes"))
            value = 3u;
    } else if (interface == QLatin1String("org.freedesktop.portal.Screenshot") &&
               m_script.offerScreenshot && name == QLatin1String("version")) {
        value = 2u;
    }
    // A withheld interface or an unknown property gets UnknownInterface, which is how a script
    // hides an interface from the client.
    if (!value) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, interface));
        return;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*value))));
}

void FakePortalService::answerRequest(const QDBusMessage &message,
                                      const QDBusConnection &connection, const Answer &answer,
                                      const QVariantMap &results)
{
    // A refused call gets AccessDenied in place of a handle, and no Response follows.
    if (answer.refuseCall) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("refused by the script")));
        return;
    }
    // The handle comes from the caller's own handle_token, so it is the path a client can compute
    // before the reply arrives.
    const QString token =
        mapOf(message.arguments().constLast()).value(QStringLiteral("handle_token")).toString();
    const QString path =
        QStringLiteral("%1/request/%2/%3").arg(portalPath, senderPart(message.service()), token);
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    // With no scripted code the request stays open and no Response is ever sent.
    if (!answer.response)
        return;
    QDBusMessage response = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Response carries (u code, a{sv} results); the tests use 0 for granted, 1 for cancelled and 2
    // for failed.
    response << *answer.response << results;
    // Sent after the method reply, so the client already holds the handle when the signal arrives.
    connection.send(response);
}

QVariantMap FakePortalService::startResults() const
{
    QList<WireStream> streams;
    for (const FakeStream &stream : m_script.streams) {
        WireStream wire;
        wire.node = stream.node;
        // Each stream reports source_type 1.
        wire.properties.insert(QStringLiteral("source_type"), 1u);
        // Position and size go in only when the script sets them, so a stream can arrive without a
        // position.
        if (stream.position)
            wire.properties.insert(
                QStringLiteral("position"),
                QVariant::fromValue(WirePoint{stream.position->x(), stream.position->y()}));
        if (stream.size)
            wire.properties.insert(
                QStringLiteral("size"),
                QVariant::fromValue(WirePoint{stream.size->width(), stream.size->height()}));
        streams.append(wire);
    }
    QVariantMap results{{QStringLiteral("streams"), QVariant::fromValue(streams)}};
    // restore_token is left out when the script names none.
    if (!m_script.newRestoreToken.isEmpty())
        results.insert(QStringLiteral("restore_token"), m_script.newRestoreToken);
    return results;
}

void FakePortalService::openRemote(const QDBusMessage &message, const QDBusConnection &connection)
{
    // A negative descriptor means no remote is offered, and the call fails.
    if (m_script.remoteFd < 0) {
        connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no remote")));
        return;
    }
    connection.send(
        message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(m_script.remoteFd))));
}

/*
 * Starts a real headless Wayland compositor (sway, KWin or Mutter) for a test, runs it as an
 * unprivileged user named by a helper script, and lets the test drive its input. The constructor
 * stops at the first failed check, records why in `m_problem`, and otherwise calls `start`.
 * `start` gives the runtime folder to that user and writes the configurations. For Mutter it also
 * launches a private `dbus-daemon`. It then runs the compositor under `env -i` and polls for its
 * socket. Keys and pointer motion go through `wtype`, or for Mutter through a remote-desktop
 * session kept on the named bus connection.
 */
#include "HeadlessCompositor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

// KWin and Mutter are told this name; sway chooses its own, which is why `waitForSocket` accepts
// any `wayland-*` entry.
const QString socketName = QStringLiteral("wayland-zuv");
const QString remoteDesktopService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
constexpr quint32 keycodeOfA = 30;

// Returns an empty string when the script times out after 30 s or exits non-zero; `start` then
// reports that there is no user.
QString testUser()
{
    QProcess script;
    script.start(QStringLiteral(ZUV_SOURCE_DIR "/scripts/compositor-test-user.sh"), {});
    if (!script.waitForFinished(30000) || script.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
}

// A session bus like the desktop's, but one that root may join as well.
QByteArray busConfiguration(const QString &address)
{
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow user=\"root\"/>"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n")
        .arg(address)
        .toUtf8();
}

// Other users get read access because the test process owns the file, while the compositor running
// as the other user has to read it.
bool writeReadable(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

} // namespace

// An empty `m_problem` means the compositor is up; a missing executable is checked before the
// runtime folder, and only then is anything started.
HeadlessCompositor::HeadlessCompositor(Kind kind)
    : m_kind(kind)
{
    if (executable(kind).isEmpty())
        m_problem = QStringLiteral("the compositor is not installed");
    else if (!m_runtimeDir.isValid())
        m_problem = QStringLiteral("cannot make a runtime folder");
    else
        m_problem = start(kind);
}

// The compositor ends first, then the named connection is dropped, and the bus daemon goes last,
// so the bus outlives everything that used it.
HeadlessCompositor::~HeadlessCompositor()
{
    kill();
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    end(m_bus.get());
}

QString HeadlessCompositor::executable(Kind kind)
{
    switch (kind) {
    case Kind::Sway:
        return QStandardPaths::findExecutable(QStringLiteral("sway"));
    case Kind::KWin:
        return QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    case Kind::Mutter:
        return QStandardPaths::findExecutable(QStringLiteral("mutter"));
    }
    // Reached only for a value outside the enum; an empty result reads as "not installed".
    return {};
}

QDBusConnection HeadlessCompositor::bus() const
{
    // `m_busName` is set only for Mutter, once its socket has appeared and the connection was
    // made.
    return QDBusConnection(m_busName);
}

QString HeadlessCompositor::start(Kind kind)
{
    const QString user = testUser();
    const passwd *account = user.isEmpty() ? nullptr : getpwnam(user.toLocal8Bit().constData());
    if (!account)
        return QStringLiteral("no unprivileged user to run the compositor as");
    const QString runtime = m_runtimeDir.path();
    // Handing the folder over lets the compositor, running as that user, create its socket in its
    // `XDG_RUNTIME_DIR`.
    if (chown(QFile::encodeName(runtime).constData(), account->pw_uid, account->pw_gid) != 0)
        return QStringLiteral("cannot give the runtime folder to ") + user;
    // The sway configuration is written for every kind; the bus configuration listens on
    // `<runtime>/bus`.
    if (!writeReadable(runtime + QStringLiteral("/sway.config"), "xwayland disable\n") ||
        !writeReadable(
            runtime + QStringLiteral("/bus.conf"),
            busConfiguration(QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"))))
        return QStringLiteral("cannot write the compositor's configuration");

    const QString home = QString::fromLocal8Bit(account->pw_dir);
    // Mutter's bus starts first because its command points `DBUS_SESSION_BUS_ADDRESS` at that
    // socket.
    if (kind == Kind::Mutter) {
        m_bus = startAs(user,
                        {QStringLiteral("dbus-daemon"), QStringLiteral("--nofork"),
                         QStringLiteral("--config-file=") + runtime + QStringLiteral("/bus.conf")});
        if (!m_bus)
            return QStringLiteral("cannot start a session bus for the compositor");
    }
    m_process = startAs(user, commandFor(kind, home));
    if (!m_process)
        return QStringLiteral("cannot start the compositor");
    // Returns an empty string on success, as `m_problem` expects.
    return waitForSocket();
}

std::unique_ptr<QProcess> HeadlessCompositor::startAs(const QString &user, QStringList command)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // As root the command runs through `runuser` as the given user. Otherwise the first list entry
    // is the program and the user is ignored. Merged channels let `waitForSocket` quote stdout and
    // stderr together.
    if (getuid() == 0)
        process->start(QStringLiteral("runuser"),
                       QStringList{QStringLiteral("-u"), user, QStringLiteral("--")} + command);
    else
        process->start(command.takeFirst(), command);
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

QStringList HeadlessCompositor::commandFor(Kind kind, const QString &home) const
{
    const QString runtime = m_runtimeDir.path();
    // `env -i` clears the inherited environment, so the compositor sees only these variables and
    // the ones each kind adds below.
    QStringList command{QStringLiteral("env"), QStringLiteral("-i"),
                        QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("HOME=") + home,
                        QStringLiteral("XDG_RUNTIME_DIR=") + runtime};
    switch (kind) {
    case Kind::Sway:
        command << QStringLiteral("WLR_BACKENDS=headless") << QStringLiteral("WLR_RENDERER=pixman")
                << QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1") << executable(kind)
                << QStringLiteral("-c") << runtime + QStringLiteral("/sway.config");
        break;
    case Kind::KWin:
        command << QStringLiteral("QT_QPA_PLATFORM=offscreen") << executable(kind)
                << QStringLiteral("--virtual") << QStringLiteral("--no-lockscreen")
                << QStringLiteral("--socket") << socketName;
        break;
    case Kind::Mutter:
        command << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + runtime +
                       QStringLiteral("/bus")
                << executable(kind) << QStringLiteral("--headless") << QStringLiteral("--wayland")
                << QStringLiteral("--no-x11") << QStringLiteral("--virtual-monitor")
                << QStringLiteral("640x480") << QStringLiteral("--wayland-display") << socketName;
        break;
    }
    return command;
}

QString HeadlessCompositor::waitForSocket()
{
    // sway takes the first free "wayland-N" whatever it is told; each makes one socket.
    const QDir folder(m_runtimeDir.path());
    // The folder is polled every 50 ms for up to 20 s, that is at most 400 checks. `QDir::System`
    // is needed because sockets are not regular files.
    for (int waited = 0; waited < 20000; waited += 50) {
        const QStringList sockets =
            folder.entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
        for (const QString &name : sockets) {
            if (name.endsWith(QLatin1String(".lock")))
                continue;
            m_socketPath = folder.filePath(name);
            // Sway and KWin are ready once their socket exists; Mutter also needs the test to join
            // its bus.
            if (m_kind != Kind::Mutter)
                return {};
            // A fresh UUID keeps each instance's named connection distinct from earlier ones.
            m_busName = QStringLiteral("zuv-compositor-") + QUuid::createUuid().toString();
            const QDBusConnection connection = QDBusConnection::connectToBus(
                QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus")), m_busName);
            if (!connection.isConnected())
                return QStringLiteral("cannot join Mutter's bus: ") +
                       connection.lastError().message();
            return {};
        }
        // A compositor that has exited ends the wait early instead of using the full 20 s.
        if (m_process->state() == QProcess::NotRunning)
            break;
        QTest::qWait(50);
    }
    // Only the last 600 characters of the compositor's combined output are kept.
    return QStringLiteral("the compositor did not come up: ") +
           QString::fromLocal8Bit(m_process->readAll()).right(600);
}

bool HeadlessCompositor::typeKey()
{
    if (m_kind == Kind::Mutter)
        return typeKeyThroughRemoteDesktop();
    QProcess typing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // `WAYLAND_DISPLAY` holds the socket's full path, so `wtype` reaches this compositor whatever
    // name sway chose.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socketPath);
    typing.setProcessEnvironment(environment);
    typing.start(QStringLiteral("wtype"), {QStringLiteral("x")});
    // Succeeds only if `wtype` finishes within 10 s, with a normal exit and code 0.
    return typing.waitForFinished(10000) && typing.exitStatus() == QProcess::NormalExit &&
           typing.exitCode() == 0;
}

QString HeadlessCompositor::remoteDesktopSession()
{
    // The session lives as long as the connection that made it, so it is made once and kept.
    if (!m_remoteDesktopSession.isEmpty())
        return m_remoteDesktopSession;
    QDBusConnection connection = bus();
    const QDBusReply<QDBusObjectPath> created = connection.call(QDBusMessage::createMethodCall(
        remoteDesktopService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
        remoteDesktopService, QStringLiteral("CreateSession")));
    // If `Start` fails, nothing is cached, so the next call creates a new session.
    if (!created.isValid())
        return {};
    const QDBusReply<void> started = connection.call(QDBusMessage::createMethodCall(
        remoteDesktopService, created.value().path(),
        QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), QStringLiteral("Start")));
    if (started.isValid())
        m_remoteDesktopSession = created.value().path();
    return m_remoteDesktopSession;
}

bool HeadlessCompositor::callRemoteDesktop(const QString &method, const QVariantList &arguments)
{
    const QString session = remoteDesktopSession();
    if (session.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        remoteDesktopService, session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
        method);
    call.setArguments(arguments);
    return QDBusReply<void>(bus().call(call)).isValid();
}

// Sends a press and then a release. It stops at the first failure, so a failed press is followed
// by no release.
bool HeadlessCompositor::typeKeyThroughRemoteDesktop()
{
    for (const bool pressed : {true, false}) {
        if (!callRemoteDesktop(QStringLiteral("NotifyKeyboardKeycode"), {keycodeOfA, pressed}))
            return false;
    }
    return true;
}

bool HeadlessCompositor::movePointer()
{
    if (m_kind != Kind::Mutter)
        return false;
    // Moves the pointer relative to where it is, by 3 in x and 2 in y.
    return callRemoteDesktop(QStringLiteral("NotifyPointerMotionRelative"), {3.0, 2.0});
}

void HeadlessCompositor::kill()
{
    // Ends only the compositor; `m_bus` keeps running until the destructor.
    end(m_process.get());
}

void HeadlessCompositor::end(QProcess *process)
{
    // Does nothing for a null process or one that has already stopped.
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // runuser passes the signal on to the program it started.
    process->terminate();
    // Waits up to 10 s after `terminate`, then kills the process and waits up to 5 s more.
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

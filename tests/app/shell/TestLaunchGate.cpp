/*
 * Tests LaunchGate, which a launch runs before the application: admit() returns no value when this
 * launch may run, and then instance() gives the SingleInstanceGuard that later launches reach.
 * Otherwise it returns the exit code to end with: 1 when the launch cannot run, 0 when it handed
 * over to a running instance. Each test builds a Launch whose fake dialogs and printed list
 * capture what the person would see, so the wording can be compared. Two launches on one temporary
 * folder stand for a running instance and a later launch, and environment variables carry the
 * desktop's tokens.
 */
#include "FakeShellDialogs.h"
#include "app/shell/LaunchGate.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <sys/stat.h>
#include <unistd.h>

// What a launch tells the person when it cannot run: the same words on standard error and in
// the dialog, naming the folder and the reason.
class TestLaunchGate : public QObject
{
    Q_OBJECT

private:
    // The members are built in declaration order, so the dialogs and the printed list exist before
    // the gate that prints into them, and the gate, built last, is destroyed first.
    struct Launch
    {
        FakeShellDialogs dialogs;
        QStringList printed;
        std::unique_ptr<LaunchGate> gate;

        // The gate's print callback appends each line to printed instead of writing to standard
        // error, so one line can be checked against the dialog's text.
        explicit Launch(const QString &folder)
            : gate(std::make_unique<LaunchGate>(
                  folder, dialogs, [this](const QString &line) { printed.append(line); }))
        {}
    };

private Q_SLOTS:
    // Each row is a way the folder cannot be used, with the part of the reason the printed line
    // must contain.
    void unusableDataFolderIsNamedWithItsReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file in its place") << "file"
                                             << "it is a file, not a folder";
        QTest::newRow("inside a file") << "under file"
                                       << "is a file";
        QTest::newRow("read-only") << "read-only"
                                   << "it is not writable (Permission denied)";
    }

    void unusableDataFolderIsNamedWithItsReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Root is not held back by permission bits, so the read-only row could never fail for it.
        if (kind == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("taken"));
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString folder = file;
        if (kind == QLatin1String("under file")) {
            // A path beneath a regular file can never be created, so only "is a file" is expected
            // and the rest of the reason is left open.
            folder = file + QStringLiteral("/data");
        } else if (kind == QLatin1String("read-only")) {
            folder = root.filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(folder));
            // Mode 0500 lets the owner read and enter the folder but not write to it.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        }

        Launch launch(folder);
        QCOMPARE(launch.gate->admit(), std::optional<int>(1));
        QCOMPARE(launch.printed.size(), 1);
        const QString line = launch.printed.first();
        QVERIFY2(line.startsWith(QStringLiteral("The data folder %1 cannot be used: ").arg(folder)),
                 qPrintable(line));
        QVERIFY2(line.contains(reason), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("Another instance")), qPrintable(line));
        // The fake records a dialog as its kind, then the title and the text joined by "|": the
        // title names the failure and the text is the printed line itself.
        QCOMPARE(launch.dialogs.shown,
                 QStringList{QStringLiteral("launch:Zudevav EvozUvarevu cannot start|") + line});
        // A refused launch holds no guard, so nothing listens for later launches.
        QCOMPARE(launch.gate->instance(), nullptr);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    void aRunningInstanceThatDoesNotAnswerIsNotReportedAsBroughtForward()
    {
        QTemporaryDir folder;
        Launch first(folder.path());
        QCOMPARE(first.gate->admit(), std::nullopt);
        QVERIFY(first.gate->instance() != nullptr);

        // The first instance's event loop does not run while the second waits: it is as stopped
        // as a process under SIGSTOP, whose socket still accepts the connection.
        Launch second(folder.path());
        // The argument bounds how long admit waits for an answer; 300 keeps the test short, and
        // since the first gate's event loop never runs, no answer can come.
        QCOMPARE(second.gate->admit(300), std::optional<int>(1));
        const QString expected =
            QStringLiteral("Another instance holds the data folder %1 but does not answer")
                .arg(folder.path());
        QCOMPARE(second.printed, QStringList{expected});
        QCOMPARE(second.dialogs.shown,
                 QStringList{QStringLiteral("launch:Zudevav EvozUvarevu is already running but "
                                            "does not answer|") +
                             expected});
    }

    void theRunningInstanceDoesNotKeepItsOwnLaunchToken()
    {
        // After admission the running instance must not keep the launch token in its environment.
        qputenv("XDG_ACTIVATION_TOKEN", "launch_TIME1");
        QTemporaryDir folder;
        Launch first(folder.path());
        QCOMPARE(first.gate->admit(), std::nullopt);
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"));
    }

    void aRunningInstanceThatAnswersEndsTheLaunchQuietly()
    {
        QTemporaryDir folder;
        Launch first(folder.path());
        QCOMPARE(first.gate->admit(), std::nullopt);
        QSignalSpy requests(first.gate->instance(), &SingleInstanceGuard::showWindowRequested);

        Launch second(folder.path());
        // The first gate answers from this thread's event loop, which QTRY_COMPARE spins; calling
        // admit here would block that loop and no answer could ever come.
        auto admitted = std::async(std::launch::async, [&second] { return second.gate->admit(); });
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(admitted.get(), std::optional<int>(0));
        QVERIFY(second.printed.isEmpty());
        QVERIFY(second.dialogs.shown.isEmpty());
    }
    // What the running instance receives from a launch started at the same moment, whose lock
    // it holds before it listens: the launch must wait for it rather than report it as hung.
    // A running instance from before tokens were passed closes the connection on a request
    // with a token, and is asked again without one.
    void aLaunchAtTheSameMomentWaitsAndHandsOverItsToken_data()
    {
        QTest::addColumn<QByteArray>("waylandToken");
        QTest::addColumn<QByteArray>("x11StartupId");
        QTest::addColumn<bool>("closesOnTokens");
        QTest::addColumn<QByteArrayList>("received");
        QTest::newRow("no token") << QByteArray() << QByteArray() << false
                                  << QByteArrayList{"show-window\n"};
        QTest::newRow("Wayland") << QByteArray("e3b0c442_TIME42") << QByteArray() << false
                                 << QByteArrayList{"show-window e3b0c442_TIME42\n"};
        QTest::newRow("X11") << QByteArray() << QByteArray("launcher-7-host_TIME9") << false
                             << QByteArrayList{"show-window launcher-7-host_TIME9\n"};
        // With both variables set, only the Wayland token is passed on.
        QTest::newRow("Wayland's wins") << QByteArray("wayland") << QByteArray("x11") << false
                                        << QByteArrayList{"show-window wayland\n"};
        // A token containing a space would break the one-line request, so the request goes without
        // it.
        QTest::newRow("malformed, not passed")
            << QByteArray("two words") << QByteArray() << false << QByteArrayList{"show-window\n"};
        QTest::newRow("too long, not passed")
            << QByteArray(600, 'a') << QByteArray() << false << QByteArrayList{"show-window\n"};
        // The older instance drops the request that carries a token, so the launch asks a second
        // time, in this order, without one.
        QTest::newRow("older instance") << QByteArray("abc") << QByteArray() << true
                                        << QByteArrayList{"show-window abc\n", "show-window\n"};
    }

    void aLaunchAtTheSameMomentWaitsAndHandsOverItsToken()
    {
        QFETCH(QByteArray, waylandToken);
        QFETCH(QByteArray, x11StartupId);
        QFETCH(bool, closesOnTokens);
        QFETCH(QByteArrayList, received);
        // An empty value unsets the variable, so nothing from an earlier row leaks into this one.
        const auto setOrClear = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        setOrClear("XDG_ACTIVATION_TOKEN", waylandToken);
        setOrClear("DESKTOP_STARTUP_ID", x11StartupId);

        QTemporaryDir folder;
        // The test takes the lock itself and listens only later, playing a first instance still
        // starting up; the launch must keep waiting instead of reporting it as hung.
        QLockFile firstLock(
            folder.filePath(QString::fromLatin1(SingleInstanceGuard::lockFileName)));
        QVERIFY(firstLock.tryLock(0));
        Launch second(folder.path());
        auto admitted =
            std::async(std::launch::async, [&second] { return second.gate->admit(10000); });
        // The first one listens only after a while, as one still starting up does.
        QTest::qWait(500);
        QLocalServer first;
        // A guard built on the same folder yields the server name that the launch connects to.
        QVERIFY(first.listen(SingleInstanceGuard(folder.path()).serverName()));
        QByteArrayList requests;
        connect(&first, &QLocalServer::newConnection, &first, [&] {
            QLocalSocket *socket = first.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                const QByteArray line = socket->readLine();
                requests.append(line);
                // An answer is written unless this server plays the older instance and the line
                // carries a token; either way the connection closes after one line.
                if (!closesOnTokens || line == "show-window\n")
                    socket->write(SingleInstanceGuard::answerMessage);
                socket->disconnectFromServer();
            });
        });
        // The list must come to equal the expected requests exactly, in order, within 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(requests, received, 10000);
        QCOMPARE(admitted.get(), std::optional<int>(0));
        QVERIFY(second.printed.isEmpty());
        QVERIFY(second.dialogs.shown.isEmpty());
        // Both variables are cleared so later tests start without a token.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
    }
};

QTEST_GUILESS_MAIN(TestLaunchGate)
#include "TestLaunchGate.moc"

#include "DesktopLauncher.h"
#include "platform/wayland/HeadlessCompositor.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// On GNOME's Mutter a Wayland window leaves the minimized state only when it is activated with a
// token of the desktop's. The desktop gives its token to the program it starts; a later launch of
// this program shows no window of its own and must pass the token on, or the person who
// minimized the running instance's window cannot get it back by launching the program again.
class TestActivationOnMutter : public QObject
{
    Q_OBJECT

private:
    QProcessEnvironment environmentFor(const QString &dataFolder) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZUV_DATA_DIR"), dataFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_compositor->socketPath());
        environment.insert(QStringLiteral("ZUV_API_BASE_URL"),
                           QStringLiteral("https://127.0.0.1:9/api/v1/"));
        environment.insert(QStringLiteral("ZUV_KEYRING_SERVICE"),
                           QStringLiteral("com.wendoka.zuvevivezid.activation-test.%1")
                               .arg(QCoreApplication::applicationPid()));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        return environment;
    }

    static bool waitForLine(QProcess &process, QByteArray &output, qsizetype from,
                            const QByteArray &line, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                output += process.readAll();
                return output.mid(from).split('\n').contains(line);
            },
            timeoutMs);
    }

    // A key pressed in the launcher's window through the compositor's own input; the first
    // presses may come before the launcher has its keyboard.
    bool pressKeyIn(DesktopLauncher &launcher)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!m_compositor->typeKey())
                return false;
            if (launcher.dispatchUntil(
                    [&] { return launcher.hasKeyboardFocus() && launcher.lastKeySerial() != 0; },
                    1000))
                return true;
        }
        return false;
    }

    std::unique_ptr<HeadlessCompositor> m_compositor;

private Q_SLOTS:
    void initTestCase()
    {
        ZUV_REQUIRE_ENVIRONMENT(
            HeadlessCompositor::executable(HeadlessCompositor::Kind::Mutter).isEmpty()
                ? QStringLiteral("mutter is not installed (scripts/install-deps.sh --tests)")
                : QString());
        m_compositor = std::make_unique<HeadlessCompositor>(HeadlessCompositor::Kind::Mutter);
        ZUV_REQUIRE_ENVIRONMENT(m_compositor->problem());
    }

    void cleanupTestCase() { m_compositor.reset(); }

    void aLaterLaunchBringsTheMinimizedWindowBack()
    {
        QTemporaryDir data;
        QProcess running;
        running.setProcessEnvironment(environmentFor(data.path()));
        running.setProcessChannelMode(QProcess::MergedChannels);
        running.start(QStringLiteral(ZUV_LAUNCH_CHILD), QStringList());
        QByteArray output;
        QVERIFY2(waitForLine(running, output, 0, "minimized", 60000),
                 output.right(1500).constData());

        DesktopLauncher launcher(m_compositor->socketPath());
        QVERIFY2(launcher.problem().isEmpty(), qPrintable(launcher.problem()));
        QVERIFY(launcher.mapWindow(10000));
        QVERIFY2(pressKeyIn(launcher), "the launcher's window got no key");
        const QByteArray token = launcher.requestToken(10000);
        QVERIFY2(!token.isEmpty(), "Mutter gave no activation token");

        const qsizetype beforeLaunch = output.size();
        QProcess later;
        QProcessEnvironment laterEnvironment = environmentFor(data.path());
        laterEnvironment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(token));
        later.setProcessEnvironment(laterEnvironment);
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(QStringLiteral(ZUV_APPLICATION_PATH), QStringList());
        QVERIFY(later.waitForFinished(60000));
        const QByteArray laterOutput = later.readAll();
        QCOMPARE(later.exitCode(), 0);
        QVERIFY2(laterOutput.contains("its window was brought forward"), laterOutput.constData());

        // Mutter hands the focus only to a window it has taken out of the minimized state, and
        // takes it from the launcher to do so.
        QVERIFY2(waitForLine(running, output, beforeLaunch, "active", 20000),
                 output.mid(beforeLaunch).right(1500).constData());
        QVERIFY(launcher.dispatchUntil([&] { return !launcher.hasKeyboardFocus(); }, 10000));

        running.terminate();
        QVERIFY(running.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestActivationOnMutter)
#include "TestActivationOnMutter.moc"

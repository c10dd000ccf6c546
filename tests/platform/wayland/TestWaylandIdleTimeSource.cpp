#include "HeadlessCompositor.h"
#include "platform/wayland/MutterIdleMonitor.h"
#include "platform/wayland/WaylandIdleNotifier.h"
#include "platform/wayland/WaylandIdleTimeSource.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/platform/FakeInputEventSource.h"
#include "tracking/activity/ActivityTracker.h"
#include "tracking/activity/IdleDetector.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <future>

Q_DECLARE_METATYPE(HeadlessCompositor::Kind)

namespace {

// The idle poll asks from a thread of its own, and Mutter's answer arrives through this thread's
// event loop, which must keep running meanwhile.
template<typename Reading>
std::optional<double> readOnPollThread(Reading reading)
{
    std::future<std::optional<double>> answer = std::async(std::launch::async, reading);
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

std::optional<double> idleSeconds(IdleTimeSource &source)
{
    return readOnPollThread([&source] { return source.secondsSinceLastInput(); });
}

QDBusConnection idleBus(HeadlessCompositor::Kind kind, const HeadlessCompositor &compositor)
{
    return kind == HeadlessCompositor::Kind::Mutter ? compositor.bus()
                                                    : QDBusConnection(QStringLiteral("none"));
}

QString compositorProblem(HeadlessCompositor::Kind kind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wtype")).isEmpty())
        return QStringLiteral("wtype is not installed");
    if (HeadlessCompositor::executable(kind).isEmpty())
        return QStringLiteral("the compositor is not installed");
    return {};
}

} // namespace

// gnome-session's manager as Mutter reads it while a program (a video player) inhibits idle.
class IdleInhibitingSessionManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
    Q_PROPERTY(uint InhibitedActions READ inhibitedActions)

public:
    static constexpr uint inhibitsIdle = 8;
    uint inhibitedActions() const
    {
        ++m_reads;
        return inhibitsIdle;
    }
    int reads() const { return m_reads; }

private:
    mutable std::atomic<int> m_reads{0};
};

// Receives the idle monitor's WatchFired signal.
class IdleWatchListener : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void fired();

public Q_SLOTS:
    void watchFired(uint) { Q_EMIT fired(); }
};

class TestWaylandIdleTimeSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleTimeFollowsTheCompositor_data();
    void idleTimeFollowsTheCompositor();
    void inputOnlyTheCompositorSawKeepsThePersonPresent_data();
    void inputOnlyTheCompositorSawKeepsThePersonPresent();
    void gnomeIdleTimeGrowsUnderAnIdleInhibitor();
    void noCompositorMeansNoNotifier();
};

void TestWaylandIdleTimeSource::idleTimeFollowsTheCompositor_data()
{
    QTest::addColumn<HeadlessCompositor::Kind>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("sway") << HeadlessCompositor::Kind::Sway
                          << "Idle time from the compositor's org_kde_kwin_idle";
    QTest::newRow("KWin") << HeadlessCompositor::Kind::KWin
                          << "Idle time from the compositor's ext_idle_notifier_v1";
    QTest::newRow("Mutter") << HeadlessCompositor::Kind::Mutter
                            << "Idle time from GNOME's idle monitor";
}

void TestWaylandIdleTimeSource::idleTimeFollowsTheCompositor()
{
    QFETCH(HeadlessCompositor::Kind, kind);
    QFETCH(QString, chosen);
    if (kind == HeadlessCompositor::Kind::KWin && HeadlessCompositor::executable(kind).isEmpty()) {
        // Left out of the test machine on purpose, so never a failure.
        QSKIP("KWin is not installed: Debian's kwin-wayland brings a whole KDE desktop (about 150 "
              "packages); TestWaylandIdleNotifier covers ext_idle_notifier_v1 against a test "
              "server, and a KDE Plasma session by hand");
    }
    ZUV_REQUIRE_ENVIRONMENT(compositorProblem(kind));
    HeadlessCompositor compositor(kind);
    ZUV_REQUIRE_ENVIRONMENT(compositor.problem());
    qputenv("WAYLAND_DISPLAY", compositor.socketPath().toLocal8Bit());

    LogCapture log;
    const std::unique_ptr<IdleTimeSource> source =
        WaylandIdleTimeSource::create(idleBus(kind, compositor));
    QVERIFY2(log.contains(chosen), qPrintable(log.text()));

    // Nobody touches a headless compositor: the idle time passes a second and grows.
    QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(*source).value_or(0.0) >= 1.5, 10000);
    QVERIFY(compositor.typeKey());
    QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(*source).value_or(99.0) < 1.0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(*source).value_or(0.0) >= 1.0, 10000);

    if (kind != HeadlessCompositor::Kind::Mutter) {
        // Dropped while the compositor runs, a notifier ends its thread (or this hangs).
        std::unique_ptr<WaylandIdleNotifier> second = WaylandIdleNotifier::connect();
        QVERIFY(second);
        second.reset();
    }

    // The desktop went away: the idle time is no longer known, and the log says so once.
    compositor.kill();
    QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(*source), std::nullopt, 10000);
    QCOMPARE(idleSeconds(*source), std::nullopt);
    QCOMPARE(log.count(QStringLiteral("closed the idle connection")) +
                 log.count(QStringLiteral("idle monitor did not answer")),
             1);
}

void TestWaylandIdleTimeSource::inputOnlyTheCompositorSawKeepsThePersonPresent_data()
{
    QTest::addColumn<HeadlessCompositor::Kind>("kind");
    QTest::addColumn<bool>("counted");
    // sway offers org_kde_kwin_idle only, which an idle inhibitor holds at "resumed": while
    // tracking, its reading stays out and the product's own input decides, as before.
    QTest::newRow("sway, virtual keyboard") << HeadlessCompositor::Kind::Sway << false;
    QTest::newRow("Mutter, remote-desktop pointer") << HeadlessCompositor::Kind::Mutter << true;
}

void TestWaylandIdleTimeSource::inputOnlyTheCompositorSawKeepsThePersonPresent()
{
    QFETCH(HeadlessCompositor::Kind, kind);
    QFETCH(bool, counted);
    ZUV_REQUIRE_ENVIRONMENT(compositorProblem(kind));
    HeadlessCompositor compositor(kind);
    ZUV_REQUIRE_ENVIRONMENT(compositor.problem());
    qputenv("WAYLAND_DISPLAY", compositor.socketPath().toLocal8Bit());
    const std::unique_ptr<IdleTimeSource> source =
        WaylandIdleTimeSource::create(idleBus(kind, compositor));
    // The product's own reader sees none of the compositor's virtual devices, as on a desktop.
    ActivityTracker tracker(std::make_unique<FakeInputEventSource>());
    IdleDetector detector(tracker, *source);
    QVERIFY(tracker.start());
    QTRY_VERIFY_WITH_TIMEOUT(tracker.secondsSinceLastInput().value_or(0.0) >= 3.0, 10000);

    QVERIFY(kind == HeadlessCompositor::Kind::Mutter ? compositor.movePointer()
                                                     : compositor.typeKey());
    // However long the readings take under load, the compositor's input came 3 s after the
    // tracker's start, so its idle time stays that far below the tracker's.
    const auto seenByCompositor = [&] {
        return idleSeconds(*source).value_or(99.0) <
               tracker.secondsSinceLastInput().value_or(0.0) - 2.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(seenByCompositor(), 5000);
    const double ownBefore = tracker.secondsSinceLastInput().value_or(-1.0);
    const double measured =
        readOnPollThread([&detector] { return detector.secondsSinceLastInput(); }).value_or(-1.0);
    const double ownAfter = tracker.secondsSinceLastInput().value_or(-1.0);
    if (counted)
        QVERIFY2(measured >= 0.0 && measured < ownAfter - 2.0,
                 qPrintable(QStringLiteral("%1 against %2").arg(measured).arg(ownAfter)));
    else
        QVERIFY2(measured >= ownBefore,
                 qPrintable(QStringLiteral("%1 against %2").arg(measured).arg(ownBefore)));
}

void TestWaylandIdleTimeSource::gnomeIdleTimeGrowsUnderAnIdleInhibitor()
{
    ZUV_REQUIRE_ENVIRONMENT(compositorProblem(HeadlessCompositor::Kind::Mutter));
    HeadlessCompositor compositor(HeadlessCompositor::Kind::Mutter);
    ZUV_REQUIRE_ENVIRONMENT(compositor.problem());
    QDBusConnection bus = compositor.bus();
    IdleInhibitingSessionManager sessionManager;
    QVERIFY(bus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &sessionManager,
                               QDBusConnection::ExportAllProperties));
    QVERIFY(bus.registerService(QStringLiteral("org.gnome.SessionManager")));

    // Mutter reads the inhibition before it gets the watch below, which the inhibitor then holds
    // back: proof that Mutter took it.
    QTRY_VERIFY_WITH_TIMEOUT(MutterIdleMonitor::isOffered(bus) && sessionManager.reads() > 0,
                             10000);
    const QString monitor = QString::fromLatin1(MutterIdleMonitor::serviceName);
    const QString core = QString::fromLatin1(MutterIdleMonitor::objectPath);
    IdleWatchListener listener;
    QSignalSpy fired(&listener, &IdleWatchListener::fired);
    QVERIFY(bus.connect(monitor, core, monitor, QStringLiteral("WatchFired"), &listener,
                        SLOT(watchFired(uint))));
    QDBusMessage addWatch =
        QDBusMessage::createMethodCall(monitor, core, monitor, QStringLiteral("AddIdleWatch"));
    addWatch << qulonglong(500);
    QVERIFY(QDBusReply<uint>(bus.call(addWatch)).isValid());

    MutterIdleMonitor source(bus);
    QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(source).value_or(0.0) >= 2.0, 10000);
    QVERIFY(source.ignoresIdleInhibitors());
    QCOMPARE(fired.count(), 0);
}

void TestWaylandIdleTimeSource::noCompositorMeansNoNotifier()
{
    qputenv("WAYLAND_DISPLAY", "/nonexistent/wayland-zuv-test");
    QVERIFY(!WaylandIdleNotifier::connect());
}

QTEST_GUILESS_MAIN(TestWaylandIdleTimeSource)
#include "TestWaylandIdleTimeSource.moc"

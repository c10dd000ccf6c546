/*
 * Checks how idle time is read from GNOME's idle monitor over the D-Bus session bus, using a fake
 * of that service. A hanging or vanished service gives no reading and one log message per outage,
 * and readings come back once a new fake appears. It also checks that
 * WaylandIdleTimeSource::create picks that monitor when the fake runs beside a fake compositor;
 * without the fake, create logs that no idle time is told and reads nothing. Every reading is
 * asked from a worker thread while this thread keeps serving events.
 */
#include "FakeIdleCompositor.h"
#include "FakeMutterIdleMonitor.h"
#include "platform/wayland/MutterIdleMonitor.h"
#include "platform/wayland/WaylandIdleTimeSource.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QScopeGuard>
#include <QTest>

#include <future>

namespace {

// The idle poll asks from a thread of its own; asking from the test's thread would leave the
// fake, which answers on that thread, unable to reply.
std::optional<double> askFromPollThread(IdleTimeSource &source)
{
    // std::launch::async forces a new thread, so the blocking secondsSinceLastInput call never
    // runs on the thread the fake answers on.
    std::future<std::optional<double>> answer =
        std::async(std::launch::async, [&source] { return source.secondsSinceLastInput(); });
    // The 10 ms wait limits how long a ready answer goes unnoticed. Between waits the event loop
    // lets the fake reply, or stay silent when it is set to hang.
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

} // namespace

class TestMutterIdleMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aMonitorThatIsGoneOrHangsTellsNothing();
    void isChosenWhenTheCompositorOffersNoIdleProtocol_data();
    void isChosenWhenTheCompositorOffersNoIdleProtocol();
};

void TestMutterIdleMonitor::initTestCase()
{
    // No compositor to ask first: the choice goes on to the session bus.
    qputenv("WAYLAND_DISPLAY", "/nonexistent/wayland-zuv-test");
}

void TestMutterIdleMonitor::aMonitorThatIsGoneOrHangsTellsNothing()
{
    auto mutter = std::make_unique<FakeMutterIdleMonitor>();
    ZUV_REQUIRE_ENVIRONMENT(mutter->problem());
    // One monitor lives through the fake's hang, its removal and its replacement, so the last
    // reading shows that the same object recovers.
    MutterIdleMonitor monitor(QDBusConnection::sessionBus());
    LogCapture log;
    mutter->setHanging(true);
    QCOMPARE(askFromPollThread(monitor), std::nullopt);
    // Destroying the fake takes the service off the bus, which is the second kind of outage.
    mutter.reset();
    QCOMPARE(askFromPollThread(monitor), std::nullopt);
    // One outage, one message.
    QCOMPARE(log.count(QStringLiteral("GNOME's idle monitor did not answer")), 1);

    // The shell came back: readings resume.
    mutter = std::make_unique<FakeMutterIdleMonitor>();
    // 2000 ms must come back as 2.0 seconds.
    mutter->setIdleMilliseconds(2000);
    QCOMPARE(askFromPollThread(monitor), std::optional<double>(2.0));
}

void TestMutterIdleMonitor::isChosenWhenTheCompositorOffersNoIdleProtocol_data()
{
    QTest::addColumn<bool>("mutterRuns");
    QTest::newRow("GNOME, whose compositor offers ext_idle_notifier_v1 too") << true;
    QTest::newRow("a compositor with no idle time at all") << false;
}

void TestMutterIdleMonitor::isChosenWhenTheCompositorOffersNoIdleProtocol()
{
    QFETCH(bool, mutterRuns);
    std::unique_ptr<FakeMutterIdleMonitor> mutter;
    FakeIdleCompositor compositor;
    // Runs on every exit, including early returns from failed checks, and puts the nonexistent
    // display back so the next row starts without a compositor.
    const auto noCompositor = qScopeGuard([this] { initTestCase(); });
    if (mutterRuns) {
        ZUV_REQUIRE_ENVIRONMENT(compositor.problem());
        qputenv("WAYLAND_DISPLAY", compositor.socketPath().toLocal8Bit());
        mutter = std::make_unique<FakeMutterIdleMonitor>();
        ZUV_REQUIRE_ENVIRONMENT(mutter->problem());
        mutter->setIdleMilliseconds(42'000);
    } else if (!QDBusConnection::sessionBus().isConnected()) {
        ZUV_REQUIRE_ENVIRONMENT(QStringLiteral("no D-Bus session bus"));
    }
    LogCapture log;
    // Given no bus, create chooses its source itself and logs the choice, which the checks below
    // read.
    const std::unique_ptr<IdleTimeSource> source = WaylandIdleTimeSource::create();
    QVERIFY(source);
    if (mutterRuns) {
        QVERIFY(log.contains(QStringLiteral("Idle time from GNOME's idle monitor")));
        QCOMPARE(askFromPollThread(*source), std::optional<double>(42.0));
    } else {
        QVERIFY(log.contains(QStringLiteral("tells no idle time")));
        QCOMPARE(askFromPollThread(*source), std::nullopt);
    }
}

QTEST_GUILESS_MAIN(TestMutterIdleMonitor)
#include "TestMutterIdleMonitor.moc"

#include "support/FakeClock.h"
#include "support/platform/FakeIdleTimeSource.h"
#include "support/platform/FakeInputEventSource.h"
#include "tracking/activity/ActivityTracker.h"
#include "tracking/activity/IdleDetector.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <thread>

using Type = RawInputEvent::Type;

namespace {

struct Rig
{
    FakeClock clock;
    FakeInputEventSource *input = nullptr;
    std::unique_ptr<ActivityTracker> tracker;
    FakeIdleTimeSource systemIdle;
    std::unique_ptr<IdleDetector> detector;

    Rig()
    {
        auto source = std::make_unique<FakeInputEventSource>();
        input = source.get();
        tracker = std::make_unique<ActivityTracker>(std::move(source), clock);
        detector = std::make_unique<IdleDetector>(*tracker, systemIdle);
    }
};

} // namespace

class TestIdleDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thresholdFromSystemIdleTime_data();
    void thresholdFromSystemIdleTime();
    void edgesAreReportedOncePerChange();
    void trackerStreamDecidesWhileItRuns();
    void clicksDoNotEndIdlenessWhileTheTrackerRuns();
    void inputOnlySystemReadingJoinsTheTrackers_data();
    void inputOnlySystemReadingJoinsTheTrackers();
    void thresholdIsAtLeastOneMinute();
    void stopForgetsTheEdgeAndSilencesPolls();
    void staleEdgeFromThePollThreadIsDroppedAfterStop();
    void pollThreadReportsTheFirstEdgeAtOnce();
};

void TestIdleDetector::thresholdFromSystemIdleTime_data()
{
    QTest::addColumn<std::optional<double>>("idleSeconds");
    QTest::addColumn<bool>("idle");

    QTest::newRow("just below") << std::optional<double>(299.9) << false;
    QTest::newRow("exactly the threshold") << std::optional<double>(300.0) << true;
    QTest::newRow("above") << std::optional<double>(1200.0) << true;
    QTest::newRow("cannot tell") << std::optional<double>() << false;
    QTest::newRow("not a number") << std::optional<double>(std::nan("")) << false;
}

void TestIdleDetector::thresholdFromSystemIdleTime()
{
    QFETCH(std::optional<double>, idleSeconds);
    QFETCH(bool, idle);

    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    rig.detector->startWithoutTimer(5);
    rig.systemIdle.setSeconds(idleSeconds);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), idle ? 1 : 0);
    QCOMPARE(rig.detector->isIdle(), idle);
}

void TestIdleDetector::edgesAreReportedOncePerChange()
{
    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    QSignalSpy activeSpy(rig.detector.get(), &IdleDetector::activityResumed);
    rig.detector->startWithoutTimer(5);

    // A reading that does not answer is its last answer (the clock stands still here).
    const QList<std::optional<double>> polls{10, 200, 300, {}, 305, 900, 2, {}, 1, 400, 0};
    const QList<int> idleAfter{0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const QList<int> activeAfter{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (qsizetype i = 0; i < polls.size(); ++i) {
        rig.systemIdle.setSeconds(polls[i]);
        rig.detector->poll();
        QCOMPARE(idleSpy.count(), idleAfter[i]);
        QCOMPARE(activeSpy.count(), activeAfter[i]);
        QCOMPARE(rig.detector->lastMeasuredIdleSeconds(), polls[i] ? polls[i] : polls[i - 1]);
    }
    // Nor does a wall clock set while the reading is silent: only time passing counts.
    rig.systemIdle.setSeconds(std::nullopt);
    rig.clock.jump(3600.0);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 2);
    QCOMPARE(rig.detector->lastMeasuredIdleSeconds(), std::optional(0.0));
}

void TestIdleDetector::trackerStreamDecidesWhileItRuns()
{
    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    QSignalSpy activeSpy(rig.detector.get(), &IdleDetector::activityResumed);
    rig.systemIdle.setSeconds(0.0); // the system saw input (say, clicks) all along
    QVERIFY(rig.tracker->start());
    rig.detector->startWithoutTimer(1);

    rig.clock.advance(59);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 0);
    rig.clock.advance(1);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 1);
    QCOMPARE(rig.detector->secondsSinceLastInput(), std::optional<double>(60.0));
    QCOMPARE(rig.systemIdle.queryCount(), 0);

    rig.input->push(Type::KeyDown);
    QVERIFY(rig.input->waitUntilDrained());
    rig.detector->poll();
    QCOMPARE(activeSpy.count(), 1);

    // Without the tracker the system's idle time decides.
    rig.tracker->stop();
    rig.systemIdle.setSeconds(75.0);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 2);
    QVERIFY(rig.systemIdle.queryCount() > 0);
}

void TestIdleDetector::clicksDoNotEndIdlenessWhileTheTrackerRuns()
{
    Rig rig;
    QSignalSpy activeSpy(rig.detector.get(), &IdleDetector::activityResumed);
    QVERIFY(rig.tracker->start());
    rig.detector->startWithoutTimer(1);
    rig.clock.advance(120);
    rig.detector->poll();
    QVERIFY(rig.detector->isIdle());

    rig.input->push(Type::ButtonDown, 1);
    rig.input->push(Type::ButtonUp, 1);
    rig.input->push(Type::ScrollMotion, 4);
    rig.input->push(Type::KeyUp);
    QVERIFY(rig.input->waitUntilDrained());
    rig.detector->poll();
    QVERIFY(rig.detector->isIdle());
    QCOMPARE(activeSpy.count(), 0);

    rig.input->push(Type::PointerMotion);
    QVERIFY(rig.input->waitUntilDrained());
    rig.detector->poll();
    QCOMPARE(activeSpy.count(), 1);
}

void TestIdleDetector::inputOnlySystemReadingJoinsTheTrackers_data()
{
    QTest::addColumn<std::optional<double>>("systemSeconds");
    QTest::addColumn<bool>("ignoresInhibitors");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<double>("measured");

    // The tracker has read nothing for 120 s; the threshold is one minute.
    QTest::newRow("both idle: the lesser counts")
        << std::optional<double>(90.0) << true << true << 90.0;
    QTest::newRow("system saw input the tracker did not")
        << std::optional<double>(5.0) << true << false << 5.0;
    QTest::newRow("system idle for longer")
        << std::optional<double>(400.0) << true << true << 120.0;
    QTest::newRow("system cannot tell") << std::optional<double>() << true << true << 120.0;
    QTest::newRow("system not a number")
        << std::optional<double>(std::nan("")) << true << true << 120.0;
    QTest::newRow("reading an inhibitor holds at zero")
        << std::optional<double>(0.0) << false << true << 120.0;
}

void TestIdleDetector::inputOnlySystemReadingJoinsTheTrackers()
{
    QFETCH(std::optional<double>, systemSeconds);
    QFETCH(bool, ignoresInhibitors);
    QFETCH(bool, idle);
    QFETCH(double, measured);

    Rig rig;
    QSignalSpy activeSpy(rig.detector.get(), &IdleDetector::activityResumed);
    rig.systemIdle.setIgnoresIdleInhibitors(ignoresInhibitors);
    QVERIFY(rig.tracker->start());
    rig.detector->startWithoutTimer(1);
    rig.clock.advance(120);
    rig.systemIdle.setSeconds(systemSeconds);
    rig.detector->poll();
    QCOMPARE(rig.detector->isIdle(), idle);
    QCOMPARE(rig.detector->lastMeasuredIdleSeconds(), std::optional<double>(measured));

    // Input that only the system saw ends idleness where its reading counts.
    rig.systemIdle.setSeconds(0.0);
    rig.detector->poll();
    QCOMPARE(activeSpy.count(), idle && ignoresInhibitors ? 1 : 0);
    QCOMPARE(rig.detector->isIdle(), !ignoresInhibitors);
}

void TestIdleDetector::thresholdIsAtLeastOneMinute()
{
    Rig rig;
    rig.detector->startWithoutTimer(0);
    QCOMPARE(rig.detector->thresholdSeconds(), 60.0);
    rig.detector->startWithoutTimer(-3);
    QCOMPARE(rig.detector->thresholdSeconds(), 60.0);
    rig.detector->startWithoutTimer(7);
    QCOMPARE(rig.detector->thresholdSeconds(), 420.0);
}

void TestIdleDetector::stopForgetsTheEdgeAndSilencesPolls()
{
    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    QSignalSpy activeSpy(rig.detector.get(), &IdleDetector::activityResumed);
    rig.detector->startWithoutTimer(1);
    rig.systemIdle.setSeconds(100.0);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 1);

    rig.detector->stop();
    QVERIFY(!rig.detector->isIdle());
    QVERIFY(!rig.detector->isRunning());
    rig.systemIdle.setSeconds(0.0);
    rig.detector->poll(); // a poll after stop reports nothing
    QCOMPARE(activeSpy.count(), 0);

    // A restart begins without an idle edge: idleness is reported afresh.
    rig.detector->startWithoutTimer(1);
    rig.systemIdle.setSeconds(100.0);
    rig.detector->poll();
    QCOMPARE(idleSpy.count(), 2);
    QCOMPARE(activeSpy.count(), 0);
}

void TestIdleDetector::staleEdgeFromThePollThreadIsDroppedAfterStop()
{
    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    rig.systemIdle.setSeconds(1000.0);
    rig.detector->start(1);
    // The first poll runs at once on the poll thread and queues its edge to this thread; stop()
    // comes before this thread's event loop delivers it.
    // Waiting without an event loop, so the queued edge stays undelivered.
    for (int i = 0; i < 200 && !rig.detector->lastMeasuredIdleSeconds(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QVERIFY(rig.detector->lastMeasuredIdleSeconds().has_value());
    rig.detector->stop();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(idleSpy.count(), 0);
}

void TestIdleDetector::pollThreadReportsTheFirstEdgeAtOnce()
{
    Rig rig;
    QSignalSpy idleSpy(rig.detector.get(), &IdleDetector::idleDetected);
    rig.systemIdle.setSeconds(1000.0);
    rig.detector->start(1);
    QVERIFY(idleSpy.wait(2000));
    QCOMPARE(idleSpy.count(), 1);
    QVERIFY(rig.detector->isIdle());
    // Further polls (every 5 s) of the same state report nothing new.
    rig.detector->stop();
}

QTEST_GUILESS_MAIN(TestIdleDetector)
#include "TestIdleDetector.moc"

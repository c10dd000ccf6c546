/*
 * Tests idle time on an X display three ways. X11IdleTimeSource reads the system's count,
 * ActivityTracker counts only the input its event source reports, and IdleDetector combines the
 * two. One XTestInjector, opened in initTestCase, sends synthetic key taps, pointer moves, clicks
 * and screen-saver resets for every case. Waits and margins around each reading allow for timing
 * slack.
 */
#include "platform/PlatformServices.h"
#include "platform/x11/X11IdleTimeSource.h"
#include "support/TestEnvironment.h"
#include "tracking/activity/ActivityTracker.h"
#include "tracking/activity/IdleDetector.h"

#include <QtTest>

#include "XTestInjector.h"

class TestX11IdleTimeSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void systemIdleTimeGrowsWithoutInputAndResetsWithIt();
    void trackerStreamIdleTimeGrowsAndResetsOnlyWithCountedInput();
    void detectorFallsBackToTheSystemWhenTheTrackerStops();
    void screenSaverResetIsNoInputWhileTracking();

private:
    // Made once in initTestCase and shared by all cases.
    std::unique_ptr<XTestInjector> m_input;
};

void TestX11IdleTimeSource::initTestCase()
{
    ZUV_REQUIRE_X11();
    m_input = std::make_unique<XTestInjector>();
    QVERIFY(m_input->isOpen());
}

void TestX11IdleTimeSource::systemIdleTimeGrowsWithoutInputAndResetsWithIt()
{
    X11IdleTimeSource source;
    m_input->keyTap();
    const std::optional<double> first = source.secondsSinceLastInput();
    QVERIFY(first.has_value());
    // The measured value is printed on failure.
    QVERIFY2(*first < 1.0, qPrintable(QString::number(*first)));
    QTest::qWait(1500);
    const std::optional<double> later = source.secondsSinceLastInput();
    QVERIFY(later.has_value());
    // After a 1.5 s wait the reading must have grown by at least 1.2 s, leaving 0.3 s for timer
    // slack.
    QVERIFY2(*later >= *first + 1.2, qPrintable(QString::number(*later)));

    m_input->moveBy(2, 2);
    const std::optional<double> afterInput = source.secondsSinceLastInput();
    QVERIFY(afterInput.has_value());
    QVERIFY2(*afterInput < 0.5, qPrintable(QString::number(*afterInput)));
}

void TestX11IdleTimeSource::trackerStreamIdleTimeGrowsAndResetsOnlyWithCountedInput()
{
    ActivityTracker tracker(PlatformServices::createInputEventSource());
    QVERIFY(tracker.start());
    m_input->keyTap();
    // QTRY_VERIFY polls until the tracker has seen the tap, as its events arrive on their own
    // schedule.
    QTRY_VERIFY(tracker.latestInputAt().has_value());
    QTest::qWait(1200);
    const double before = tracker.secondsSinceLastInput().value_or(-1);
    QVERIFY2(before >= 1.0, qPrintable(QString::number(before)));

    // A click and a scroll are no input here, though the system counts them.
    m_input->click(1);
    // Button 4 is the scroll-up button in X11.
    m_input->click(4);
    QTest::qWait(300);
    QVERIFY(tracker.secondsSinceLastInput().value_or(-1) >= before);

    m_input->moveBy(3, -3);
    // value_or(99) makes a missing reading fail rather than pass.
    QTRY_VERIFY(tracker.secondsSinceLastInput().value_or(99) < 0.5);
}

void TestX11IdleTimeSource::detectorFallsBackToTheSystemWhenTheTrackerStops()
{
    ActivityTracker tracker(PlatformServices::createInputEventSource());
    X11IdleTimeSource systemIdle;
    IdleDetector detector(tracker, systemIdle);
    QVERIFY(tracker.start());
    m_input->keyTap();
    QTRY_VERIFY(tracker.latestInputAt().has_value());
    QTest::qWait(1100);
    // Clicks reset the system's idle time but not the tracker's.
    m_input->click(1);
    // While the tracker runs, the detector follows it, so the click leaves its reading above 1.0.
    QVERIFY(detector.secondsSinceLastInput().value_or(-1) >= 1.0);

    tracker.stop();
    // With the tracker stopped, the detector answers from the system source, which the click
    // reset.
    const double system = detector.secondsSinceLastInput().value_or(99);
    QVERIFY2(system < 0.5, qPrintable(QString::number(system)));
}

void TestX11IdleTimeSource::screenSaverResetIsNoInputWhileTracking()
{
    ActivityTracker tracker(PlatformServices::createInputEventSource());
    X11IdleTimeSource systemIdle;
    IdleDetector detector(tracker, systemIdle);
    QVERIFY(!systemIdle.ignoresIdleInhibitors());
    QVERIFY(tracker.start());
    m_input->keyTap();
    QTRY_VERIFY(tracker.latestInputAt().has_value());
    QTest::qWait(1100);

    // The X server restarts its idle time as for input, so its reading cannot tell a playing
    // video from a person at the keyboard and must not keep the session awake.
    m_input->resetScreenSaver();
    const double system = systemIdle.secondsSinceLastInput().value_or(99.0);
    const double own = tracker.secondsSinceLastInput().value_or(-1.0);
    // own is at least about 1.1 s after the wait, so a system reading lower by more than 0.9 s
    // shows that the reset took effect there only.
    QVERIFY2(system < own - 0.9, qPrintable(QStringLiteral("%1 against %2").arg(system).arg(own)));
    // The detector still follows the tracker, so the reset did not cut its idle time.
    QVERIFY(detector.secondsSinceLastInput().value_or(-1.0) >= own);
}

QTEST_GUILESS_MAIN(TestX11IdleTimeSource)
#include "TestX11IdleTimeSource.moc"

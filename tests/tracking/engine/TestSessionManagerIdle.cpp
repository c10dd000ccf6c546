/*
 * Tests how SessionManager detects idleness, decides what to do when the user comes back, and
 * bills the idle minutes. Each test builds an EngineFixture with a settable clock, system idle
 * time and input stream, and starts a payroll session through startSession. It then moves the
 * clock and calls pollIdle to drive the idle detector. Entering idle pauses the session and
 * records idleDiscardCutoffAt, the moment the billed time is cut back to if the idle minutes are
 * discarded. Most tests check settleIdleDetector after each start or resume, before the clock
 * moves. Billing is read through billedSeconds, so the session must be stopped first.
 */
#include "EngineFixture.h"

#include <QTest>

namespace {

const RemoteProject payroll{QStringLiteral("p1"), QStringLiteral("Payroll")};
// Status message the manager is expected to show when its idle action asks the user.
const QString idleQuestion =
    QStringLiteral("You were idle. Continue tracking or stop the session.");

// Starts a session at the fixture's start time with the configuration (none: no configuration).
SessionManager &startSession(EngineFixture &fixture, const std::optional<RemoteConfig> &config)
{
    SessionManager &manager = fixture.createManager();
    // Without a configuration the manager keeps its defaults, which the data rows below show as a
    // five-minute threshold with the question asked and the idle minutes discarded.
    if (config)
        manager.applyConfig(config);
    manager.startTracking(payroll);
    return manager;
}

// The last key press at +60 s, idleness seen by the poll at +360 s (threshold 5 minutes).
void becomeIdle(EngineFixture &fixture)
{
    // The key at +60 s plus the 300 s threshold gives +360 s, so the poll there sees idleness
    // exactly at the threshold.
    fixture.clock.set(fixture.at(60));
    QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown));
    fixture.clock.set(fixture.at(360));
    fixture.pollIdle();
}

// The user is back at +900 s; the input stream is closed during the idle pause, so the system's
// idle time tells.
void comeBack(EngineFixture &fixture)
{
    fixture.clock.set(fixture.at(900));
    // A system idle time of zero read by the poll counts as the user's return.
    fixture.systemIdleTime.setSeconds(0.0);
    fixture.pollIdle();
}

// Runs the pending uploads and returns the reported total of the latest session queued as
// finalHeartbeatTask, or nothing if none was queued, so the caller must stop tracking before
// calling it.
std::optional<qint64> billedSeconds(EngineFixture &fixture)
{
    fixture.runUploads();
    const auto completed = fixture.uploadQueue.lastSession("finalHeartbeatTask");
    return completed ? completed->reportedTotalSeconds : std::nullopt;
}

} // namespace

class TestSessionManagerIdle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Key at +10 s: the poll at +309.5 s is 299.5 s later, under the threshold, and the poll at
    // +310 s is exactly 300 s later, which is idle.
    void idleBeginsWhenTheThresholdIsReachedExactly()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("ask", true));
        QVERIFY(fixture.settleIdleDetector());

        fixture.clock.set(fixture.at(10));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown));
        fixture.clock.set(fixture.at(309.5));
        fixture.pollIdle();
        QVERIFY(!manager.isIdle());
        QVERIFY(!manager.isPaused());

        fixture.clock.set(fixture.at(310));
        fixture.pollIdle();
        QVERIFY(manager.isIdle());
        QVERIFY(manager.isPaused());
        QVERIFY(manager.isTracking());
        // Entering idle only pauses; the decision is needed only once the user comes back.
        QVERIFY(!manager.needsIdleDecision());
        QVERIFY(!manager.isCaptureEligible());
        const Session session = *manager.currentSession();
        // The cutoff is the last input, while the interval closes at the detection time, so both
        // ends stay known until the policy is applied.
        QCOMPARE(session.idleDiscardCutoffAt, fixture.at(10));
        QCOMPARE(session.intervals.constLast().stoppedAt, fixture.at(310));
        QCOMPARE(fixture.storedActiveSession(), session);
        // The detector keeps polling through the idle pause to see the user come back.
        QVERIFY(fixture.idleDetector->isRunning());
    }

    void thresholdComesFromTheConfiguration_data()
    {
        QTest::addColumn<std::optional<qint64>>("minutes");
        QTest::addColumn<double>("thresholdSeconds");
        QTest::newRow("no configuration") << std::optional<qint64>() << 300.0;
        QTest::newRow("configured") << std::optional<qint64>(2) << 120.0;
        // Under a minute is a minute: the default would bill four more idle minutes.
        QTest::newRow("zero is a minute") << std::optional<qint64>(0) << 60.0;
        QTest::newRow("negative is a minute") << std::optional<qint64>(-3) << 60.0;
        QTest::newRow("past any setting is the bound")
            << std::optional<qint64>(qint64(1) << 53) << 60'000'000.0;
    }

    void thresholdComesFromTheConfiguration()
    {
        QFETCH(std::optional<qint64>, minutes);
        QFETCH(double, thresholdSeconds);
        EngineFixture fixture;
        // No value means applyConfig is never called, which tests the default.
        startSession(fixture, minutes ? std::optional(EngineFixture::config("ask", true, *minutes))
                                      : std::nullopt);
        QCOMPARE(fixture.idleDetector->thresholdSeconds(), thresholdSeconds);
    }

    void policyWhenTheUserComesBack_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<std::optional<QString>>("idleAction");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QString>("outcome"); // "stopped", "paused" or "asked"
        QTest::addColumn<qint64>("billed");   // after the stop (the user's, where not stopped)

        const auto action = [](const char *text) {
            return std::optional<QString>(text);
        };
        QTest::newRow("stop, discard") << true << action("stop") << true << "stopped" << 60ll;
        QTest::newRow("stop, keep") << true << action("stop") << false << "stopped" << 360ll;
        QTest::newRow("pause, discard") << true << action("pause") << true << "paused" << 60ll;
        QTest::newRow("pause, keep") << true << action("pause") << false << "paused" << 360ll;
        QTest::newRow("ask, discard") << true << action("ask") << true << "asked" << 60ll;
        QTest::newRow("ask, keep") << true << action("ask") << false << "asked" << 360ll;
        QTest::newRow("other word asks") << true << action("Stop") << true << "asked" << 60ll;
        QTest::newRow("no action asks")
            << true << std::optional<QString>() << false << "asked" << 360ll;
        QTest::newRow("no configuration: ask, discard")
            << false << std::optional<QString>() << true << "asked" << 60ll;
    }

    void policyWhenTheUserComesBack()
    {
        QFETCH(bool, configured);
        QFETCH(std::optional<QString>, idleAction);
        QFETCH(bool, discard);
        QFETCH(QString, outcome);
        QFETCH(qint64, billed);

        EngineFixture fixture;
        SessionManager &manager = startSession(
            fixture,
            configured ? std::optional(EngineFixture::config(idleAction, discard)) : std::nullopt);
        int questions = 0;
        // Counts how often the manager raises the question, to check that it fires only on the ask
        // path.
        manager.setOnNeedsIdleDecision([&questions] { ++questions; });
        QVERIFY(fixture.settleIdleDetector());

        becomeIdle(fixture);
        QVERIFY(manager.isIdle());
        comeBack(fixture);

        // Stop ends the session by itself, pause leaves it paused and idle until the test stops
        // it, and ask waits for an answer, here given as a stop with the reason "idle".
        if (outcome == u"stopped") {
            QVERIFY(!manager.isTracking());
            QCOMPARE(manager.lastStatusMessage(), QStringLiteral("Tracking stopped: idle"));
            QCOMPARE(questions, 0);
        } else if (outcome == u"paused") {
            QVERIFY(manager.isTracking() && manager.isPaused() && manager.isIdle());
            QVERIFY(!manager.needsIdleDecision());
            QCOMPARE(questions, 0);
            manager.stopTracking(std::nullopt);
        } else {
            QVERIFY(manager.isTracking() && manager.isPaused() && manager.isIdle());
            QVERIFY(manager.needsIdleDecision());
            QCOMPARE(manager.lastStatusMessage(), idleQuestion);
            QCOMPARE(questions, 1);
            // The user answers Stop.
            manager.stopTracking(QStringLiteral("idle"));
        }
        QCOMPARE(billedSeconds(fixture), billed);
        // The billed amount must match both the upload and the first history entry, and no active
        // session may remain.
        QCOMPARE(fixture.storedHistory().value(0).totalSeconds, static_cast<double>(billed));
        QVERIFY(!fixture.storedActiveSession());
    }

    // Continue keeps the idle minutes: the first interval is 0 to +360 s (360 s), and the resume
    // at +900 s opens a second interval that runs to +1000 s (100 s), with the cutoff cleared.
    void continuingKeepsTheIdleMinutes()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("ask", true));
        QVERIFY(fixture.settleIdleDetector());
        becomeIdle(fixture);
        comeBack(fixture);
        QVERIFY(manager.needsIdleDecision());

        // The user answers Continue.
        manager.resumeTracking();
        QVERIFY(!manager.isIdle() && !manager.isPaused() && !manager.needsIdleDecision());
        QVERIFY(!manager.currentSession()->idleDiscardCutoffAt);
        QCOMPARE(manager.currentSession()->intervals.size(), 2);
        QVERIFY(fixture.settleIdleDetector());

        fixture.clock.set(fixture.at(1000));
        manager.stopTracking(std::nullopt);
        QCOMPARE(billedSeconds(fixture), 360 + 100);
    }

    // The question is raised once per idle period: a second absence while it is unanswered adds no
    // question, but after Continue a new idle period may ask again.
    void askIsRaisedOncePerIdlePeriod()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("ask", true));
        int questions = 0;
        manager.setOnNeedsIdleDecision([&questions] { ++questions; });
        QVERIFY(fixture.settleIdleDetector());
        becomeIdle(fixture);
        comeBack(fixture);
        QCOMPARE(questions, 1);

        // Unanswered, the user goes and comes back again: no second question.
        fixture.clock.set(fixture.at(1300));
        fixture.systemIdleTime.setSeconds(400.0);
        fixture.pollIdle();
        fixture.systemIdleTime.setSeconds(0.0);
        fixture.pollIdle();
        QCOMPARE(questions, 1);
        QVERIFY(manager.needsIdleDecision());

        // After Continue, a new idle period may ask again.
        manager.resumeTracking();
        QVERIFY(fixture.settleIdleDetector());
        // This is 301 s after the resume at +1300 s, one second past the threshold, so the poll
        // sees a new idle period.
        fixture.clock.set(fixture.at(1300 + 301));
        fixture.pollIdle();
        QVERIFY(manager.isIdle());
        fixture.systemIdleTime.setSeconds(0.0);
        fixture.pollIdle();
        QCOMPARE(questions, 2);
    }

    // While the user has paused the session, the detector may report idle and active again, but
    // the manager must neither enter idle nor change the session, even with the stop action.
    void sessionPausedByTheUserIgnoresIdleEdges()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("stop", true));
        int questions = 0;
        manager.setOnNeedsIdleDecision([&questions] { ++questions; });
        QVERIFY(fixture.settleIdleDetector());

        fixture.clock.set(fixture.at(30));
        manager.pauseTracking();
        const Session paused = *manager.currentSession();

        fixture.clock.set(fixture.at(800));
        fixture.systemIdleTime.setSeconds(600.0);
        fixture.pollIdle();
        QVERIFY(fixture.idleDetector->isIdle());
        QVERIFY(!manager.isIdle());
        QCOMPARE(manager.currentSession(), paused);

        fixture.systemIdleTime.setSeconds(0.0);
        fixture.pollIdle();
        QVERIFY(manager.isTracking() && manager.isPaused() && !manager.isIdle());
        QVERIFY(!manager.needsIdleDecision());
        QCOMPARE(questions, 0);
        QCOMPARE(manager.currentSession(), paused);
    }

    // Without the input stream there is no last input time; the cutoff must come from the
    // measured idle time, not from the interval's start (which would bill nothing).
    void cutoffWithoutInputStreamUsesMeasuredIdleTime_data()
    {
        QTest::addColumn<bool>("inputBeforeStreamLoss");
        QTest::newRow("no input ever") << false;
        QTest::newRow("input before the stream broke") << true;
    }

    void cutoffWithoutInputStreamUsesMeasuredIdleTime()
    {
        QFETCH(bool, inputBeforeStreamLoss);
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("ask", true));
        QVERIFY(fixture.settleIdleDetector());
        if (inputBeforeStreamLoss) {
            fixture.clock.set(fixture.at(5));
            QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown));
        }
        fixture.input->breakStream();
        QTRY_VERIFY(!fixture.tracker->isRunning());

        fixture.clock.set(fixture.at(1000));
        fixture.systemIdleTime.setSeconds(400.0);
        fixture.pollIdle();
        QVERIFY(manager.isIdle());
        // With no input time from the tracker, the cutoff is the clock minus the measured idle
        // time: 1000 - 400 = 600. This is later than the key at +5 s, so both rows bill 600 s.
        QCOMPARE(manager.currentSession()->idleDiscardCutoffAt, fixture.at(600));

        manager.stopTracking(QStringLiteral("idle"));
        QCOMPARE(billedSeconds(fixture), 600);
    }

    // A remote-desktop worker: the tracker read one key at +10 s, the system saw input until
    // +700 s. Idle from +1000 s, the discard keeps what the system saw where it counts input only.
    void cutoffIsTheLaterInputOfTrackerAndSystem_data()
    {
        QTest::addColumn<double>("systemIdleSeconds");
        QTest::addColumn<bool>("ignoresInhibitors");
        QTest::addColumn<qint64>("billed");
        QTest::newRow("system saw later input") << 300.0 << true << qint64(700);
        QTest::newRow("system idle since before the key") << 995.0 << true << qint64(10);
        QTest::newRow("reading an inhibitor holds") << 300.0 << false << qint64(10);
    }

    void cutoffIsTheLaterInputOfTrackerAndSystem()
    {
        QFETCH(double, systemIdleSeconds);
        QFETCH(bool, ignoresInhibitors);
        QFETCH(qint64, billed);
        EngineFixture fixture;
        fixture.systemIdleTime.setIgnoresIdleInhibitors(ignoresInhibitors);
        SessionManager &manager = startSession(fixture, EngineFixture::config("ask", true));
        QVERIFY(fixture.settleIdleDetector());
        fixture.clock.set(fixture.at(10));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown));

        fixture.clock.set(fixture.at(1000));
        fixture.systemIdleTime.setSeconds(systemIdleSeconds);
        fixture.pollIdle();
        QVERIFY(manager.isIdle());
        QCOMPARE(manager.currentSession()->idleDiscardCutoffAt, fixture.at(double(billed)));
        manager.stopTracking(QStringLiteral("idle"));
        QCOMPARE(billedSeconds(fixture), billed);
    }

    // Input only the system saw, then no answers: idle from that input, once past the threshold.
    void unansweredSystemReadingKeepsTheWorkedHour()
    {
        EngineFixture fixture;
        fixture.systemIdleTime.setIgnoresIdleInhibitors(true);
        SessionManager &manager = startSession(fixture, EngineFixture::config("stop", true));
        QVERIFY(fixture.settleIdleDetector());
        fixture.clock.set(fixture.at(10));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown));
        fixture.clock.set(fixture.at(3600));
        fixture.pollIdle();
        // From here the system gives no reading. The poll at +3900 s is 300 s after the last
        // system reading at +3600 s, so idleness starts there and the cutoff keeps the hour rather
        // than going back to the key at +10 s.
        fixture.systemIdleTime.setSeconds(std::nullopt);
        for (const double at : {3605.0, 3900.0}) {
            fixture.clock.set(fixture.at(at));
            fixture.pollIdle();
        }
        QCOMPARE(manager.currentSession()->idleDiscardCutoffAt, fixture.at(3600));
    }

    // With no input at all, idleness at +305 s puts the cutoff at the session start, and stopping
    // with the reason "idle" bills nothing.
    void noInputSinceTheStartDiscardsTheWholeInterval()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, std::nullopt);
        QVERIFY(fixture.settleIdleDetector());
        fixture.clock.set(fixture.at(305));
        fixture.pollIdle();
        QCOMPARE(manager.currentSession()->idleDiscardCutoffAt, fixture.at(0));
        manager.stopTracking(QStringLiteral("idle"));
        QCOMPARE(billedSeconds(fixture), 0);
    }

    // The cut applies only to the running interval: 0 to +100 s stays whole, and 200 to 550 s is
    // cut back to the pointer motion at +250 s. That gives 100 + 50 = 150 s, and the completed
    // session keeps no cutoff.
    void onlyTheLastIntervalIsCut()
    {
        EngineFixture fixture;
        SessionManager &manager = startSession(fixture, EngineFixture::config("pause", true));
        QVERIFY(fixture.settleIdleDetector());
        fixture.clock.set(fixture.at(100));
        manager.pauseTracking();
        fixture.clock.set(fixture.at(200));
        manager.resumeTracking();
        QVERIFY(fixture.settleIdleDetector());
        fixture.clock.set(fixture.at(250));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::PointerMotion));
        fixture.clock.set(fixture.at(550));
        fixture.pollIdle();
        QVERIFY(manager.isIdle());
        manager.stopTracking(std::nullopt);
        fixture.runUploads();
        const auto completed = fixture.uploadQueue.lastSession("finalHeartbeatTask");
        QVERIFY(completed);
        QCOMPARE(completed->intervals[0].stoppedAt, fixture.at(100));
        QCOMPARE(completed->intervals[1].stoppedAt, fixture.at(250));
        QVERIFY(!completed->idleDiscardCutoffAt);
        QCOMPARE(completed->reportedTotalSeconds, 150);
    }
};

QTEST_GUILESS_MAIN(TestSessionManagerIdle)
#include "TestSessionManagerIdle.moc"

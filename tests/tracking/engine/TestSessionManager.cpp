/*
 * Qt Test suite that drives SessionManager through an EngineFixture, which supplies a
 * hand-advanced clock, settings, a session store, a recording upload queue, fake tracker, idle
 * detector, capture service and scripted permission answers. Each test builds its own fixture,
 * creates the manager from it, calls public manager methods while moving the fake clock, and then
 * checks the manager's reported state against what reached the store, the settings and the upload
 * queue. Uploads are seen in two steps: a manager call records its task at once, and
 * fixture.runUploads() performs the deferred queue pass, so tests run it before checking later
 * operations. Most ticker tests call updateLiveMetrics directly so every tick and every clock
 * second is exact.
 */
#include "EngineFixture.h"

#include "app/config/APITimeZoneResolver.h"
#include "foundation/UuidText.h"
#include "platform/PermissionService.h"
#include "support/LogCapture.h"
#include "support/platform/FakePermissionProbe.h"
#include "tracking/engine/TrackingHeartbeat.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Project used by most tests; its id p1 is also the first project in the fixture's config, which
// the selection-fixing rows rely on.
const RemoteProject payroll{QStringLiteral("p1"), QStringLiteral("Payroll")};

// Reads the mark through a fresh TrackingHeartbeat over the same settings, so the test sees what
// was persisted rather than any manager state; yields nullopt when no mark is stored, as after a
// stop, and converts to seconds so it compares against fixture.at() as a double.
std::optional<double> heartbeatMark(EngineFixture &fixture, const QUuid &sessionId)
{
    const auto mark = TrackingHeartbeat(fixture.settings).load(sessionId);
    return mark ? std::optional<double>(mark->secondsSince1970()) : std::nullopt;
}

} // namespace

// Every private slot runs as one test; a slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class TestSessionManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Start at t=0, pause at 100, resume at 150, stop at 180.75: the billed time is 100 + 30.75 =
    // 130.75 seconds and the 50 paused seconds are not counted.
    void fullLifecycleIsStoredAsItHappens()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        LogCapture log;

        manager.startTracking(payroll);
        QVERIFY(manager.isTracking());
        QVERIFY(!manager.isPaused());
        QVERIFY(manager.currentSession());
        const Session started = *manager.currentSession();
        QCOMPARE(started.projectId, payroll.id);
        QCOMPARE(started.projectName, payroll.name);
        QCOMPARE(started.intervals.size(), 1);
        QCOMPARE(started.intervals[0].startedAt, fixture.at(0));
        QVERIFY(started.intervals[0].isOpen());
        QCOMPARE(started.deviceId,
                 fixture.settings.string("com.wendoka.zuvevivezid.device_id").value_or("?"));
        QCOMPARE(manager.selectedProjectId(), payroll.id);
        // The running session is already in the store when startTracking returns, so a crash right
        // after start can still be recovered.
        QCOMPARE(fixture.storedActiveSession(), started);
        QVERIFY(manager.isCaptureEligible());
        QVERIFY(manager.isTickerRunning());
        QVERIFY(fixture.captureService->isScheduled());
        QVERIFY(fixture.tracker->isRunning());
        QVERIFY(fixture.idleDetector->isRunning());
        // Start writes a heartbeat mark, as the ticker and a pause do.
        QCOMPARE(heartbeatMark(fixture, started.id), fixture.at(0).secondsSince1970());
        QVERIFY(log.contains(QStringLiteral("Tracking started, session %1, project p1")
                                 .arg(UuidText::format(started.id))));

        // The start task is stored with the running row; the queue pass runs after the call has
        // returned, never inside it.
        QCOMPARE(fixture.uploadQueue.operations(), QStringList{"sessionStartTask"});
        // A separately opened store sees the pending start task, which shows it was written to
        // storage with the session row and not only queued in memory.
        QCOMPARE(fixture.openSecondStore()
                     ->pendingUploadTaskIds(started.id, {UploadTaskType::StartSession})
                     .size(),
                 1);
        // Only now does the deferred queue pass run, appending processQueue after the start task.
        fixture.runUploads();
        QCOMPARE(fixture.uploadQueue.operations(),
                 (QStringList{"sessionStartTask", "processQueue"}));
        QCOMPARE(fixture.uploadQueue.lastSession("sessionStartTask"), started);

        // Four key-downs and three pointer motions; they reappear as keyboardCount 4 and
        // mouseCount 3 on the completed session.
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown, 4));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::PointerMotion, 3));

        // Pause closes interval 0 at t=100 but keeps the status Active; capture and the input
        // tracker stop, and a new heartbeat mark is written.
        fixture.clock.advance(100.0);
        manager.pauseTracking();
        QVERIFY(manager.isPaused());
        QVERIFY(manager.isTracking());
        QVERIFY(!manager.isCaptureEligible());
        QCOMPARE(manager.currentSession()->intervals[0].stoppedAt, fixture.at(100));
        QCOMPARE(manager.currentSession()->status, SessionStatus::Active);
        QCOMPARE(fixture.storedActiveSession(), manager.currentSession());
        QCOMPARE(heartbeatMark(fixture, started.id), fixture.at(100).secondsSince1970());
        QVERIFY(!fixture.captureService->isScheduled());
        QVERIFY(!fixture.tracker->isRunning());
        // The ticker and the idle detector go on while paused.
        QVERIFY(manager.isTickerRunning());
        QVERIFY(fixture.idleDetector->isRunning());

        // Resume opens a second interval at t=150 instead of reopening the first, so the paused
        // gap stays visible in the intervals.
        fixture.clock.advance(50.0);
        manager.resumeTracking();
        QVERIFY(!manager.isPaused());
        QCOMPARE(manager.currentSession()->intervals.size(), 2);
        QCOMPARE(manager.currentSession()->intervals[1].startedAt, fixture.at(150));
        QVERIFY(manager.currentSession()->intervals[1].isOpen());
        QCOMPARE(fixture.storedActiveSession(), manager.currentSession());
        QCOMPARE(heartbeatMark(fixture, started.id), fixture.at(150).secondsSince1970());
        QVERIFY(fixture.captureService->isScheduled());
        QVERIFY(fixture.tracker->isRunning());
        QVERIFY(manager.isCaptureEligible());

        // Clearing the recorder here leaves only the operations caused by the stop.
        fixture.clock.advance(30.75);
        fixture.uploadQueue.clear();
        manager.stopTracking(std::nullopt);

        QVERIFY(!manager.isTracking());
        QVERIFY(!manager.isPaused());
        QVERIFY(!manager.currentSession());
        // After the stop every live figure is reset: elapsed time and counters go to zero and the
        // five-minute rate to nullopt.
        QCOMPARE(manager.elapsedSeconds(), 0.0);
        QCOMPARE(manager.mouseMoves(), 0);
        QCOMPARE(manager.keyboardEvents(), 0);
        QVERIFY(!manager.last5MinActivityRate());
        QVERIFY(!manager.isTickerRunning());
        QVERIFY(!manager.isCaptureEligible());
        QVERIFY(!fixture.captureService->isScheduled());
        QVERIFY(!fixture.tracker->isRunning());
        QVERIFY(!fixture.idleDetector->isRunning());
        // The selection outlives the session, so the next start can reuse it.
        QCOMPARE(manager.selectedProjectId(), payroll.id);

        // The active row and the mark are gone; the history holds the billed whole seconds.
        QVERIFY(!fixture.storedActiveSession());
        QVERIFY(!heartbeatMark(fixture, started.id));
        const auto history = fixture.storedHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].projectName, payroll.name);
        // 130.75 tracked seconds are stored as 130: the fraction is dropped, not rounded.
        QCOMPARE(history[0].totalSeconds, 130.0);

        // The stop records only the final heartbeat synchronously; the screenshot enqueue and the
        // queue pass wait for runUploads.
        QCOMPARE(fixture.uploadQueue.operations(), QStringList{"finalHeartbeatTask"});
        QCOMPARE(fixture.openSecondStore()
                     ->pendingUploadTaskIds(started.id, {UploadTaskType::Heartbeat})
                     .size(),
                 1);
        fixture.runUploads();
        QCOMPARE(
            fixture.uploadQueue.operations(),
            (QStringList{"finalHeartbeatTask", "enqueueScreenshotsForSession", "processQueue"}));
        const auto completed = fixture.uploadQueue.lastSession("finalHeartbeatTask");
        QVERIFY(completed);
        QCOMPARE(completed->id, started.id);
        QCOMPARE(completed->status, SessionStatus::Completed);
        // reportedTotalSeconds is the whole-second figure sent upstream, matching the 130 stored
        // in history.
        QCOMPARE(completed->reportedTotalSeconds, 130);
        QCOMPARE(completed->keyboardCount, 4);
        QCOMPARE(completed->mouseCount, 3);
        QCOMPARE(completed->intervals.size(), 2);
        QVERIFY(!completed->intervals[0].isOpen() && !completed->intervals[1].isOpen());
        QVERIFY(log.contains(
            QStringLiteral("Tracking stopped, session %1").arg(UuidText::format(started.id))));
    }

    // Three rounds of 10 s tracked and 5 s paused, then 10 s more: 3 × 10 + 10 = 40 billed
    // seconds, the 15 paused seconds are excluded, and 1 + 3 = 4 intervals.
    void pausedAndResumedNTimesHasNPlusOneIntervals()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        // Starting with no project leaves the session's project id and name empty and also resets
        // the selection to empty.
        manager.startTracking(std::nullopt);
        QCOMPARE(manager.currentSession()->projectId, QString());
        QCOMPARE(manager.currentSession()->projectName, QString());
        QCOMPARE(manager.selectedProjectId(), QString());

        for (int round = 0; round < 3; ++round) {
            fixture.clock.advance(10.0);
            manager.pauseTracking();
            fixture.clock.advance(5.0);
            manager.resumeTracking();
        }
        fixture.clock.advance(10.0);
        manager.stopTracking(std::nullopt);
        fixture.runUploads();

        const auto completed = fixture.uploadQueue.lastSession("finalHeartbeatTask");
        QVERIFY(completed);
        QCOMPARE(completed->intervals.size(), 4);
        QCOMPARE(completed->reportedTotalSeconds, 40);
        // value(0) gives a default entry on an empty history, so a missing row fails the
        // comparison instead of indexing out of range.
        QCOMPARE(fixture.storedHistory().value(0).totalSeconds, 40.0);
    }

    // Calls made in the wrong state are ignored outright: no signal, no status message, no store
    // or upload change.
    void wrongStateCallsChangeNothing()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        QSignalSpy anyChange(&manager, &SessionManager::currentSessionChanged);

        // Nothing is tracking yet, so pause, resume and even a stop with a reason do nothing; the
        // reason does not produce a message either.
        manager.pauseTracking();
        manager.resumeTracking();
        manager.stopTracking(QStringLiteral("idle"));
        QVERIFY(!manager.isTracking());
        QVERIFY(!manager.lastStatusMessage());
        QCOMPARE(anyChange.count(), 0);
        QVERIFY(!fixture.storedActiveSession());
        QVERIFY(fixture.storedHistory().isEmpty());

        manager.startTracking(payroll);
        fixture.runUploads();
        const Session running = *manager.currentSession();
        // The permission probe count is kept to show that a second start does not even ask for
        // permissions.
        const int checksAfterStart = fixture.screenChecks;
        fixture.uploadQueue.clear();

        fixture.clock.advance(20.0);
        // A start while already tracking neither switches the session to the other project nor
        // changes the selection.
        manager.startTracking(RemoteProject{QStringLiteral("p2"), QStringLiteral("Audit")});
        // Resume while running is ignored; it does not add an interval.
        manager.resumeTracking();
        QCOMPARE(manager.currentSession(), running);
        QCOMPARE(manager.selectedProjectId(), payroll.id);
        QCOMPARE(fixture.screenChecks, checksAfterStart);
        QVERIFY(!manager.lastStatusMessage());

        manager.pauseTracking();
        const Session paused = *manager.currentSession();
        fixture.clock.advance(5.0);
        // A second pause five seconds later leaves the closed interval's stoppedAt and the stored
        // row untouched.
        manager.pauseTracking();
        QCOMPARE(manager.currentSession(), paused);
        QCOMPARE(fixture.storedActiveSession(), paused);
        fixture.runUploads();
        // With the recorder cleared after the first start, none of the repeated calls queued any
        // upload work.
        QVERIFY(fixture.uploadQueue.calls().isEmpty());
    }

    // Each screen answer is used by one screen probe in order; inputChecks counts input probes and
    // permissionLost whether the lost-permission flag ends up set.
    void permissionChecksGateTheStart_data()
    {
        QTest::addColumn<QList<bool>>("screenAnswers");
        QTest::addColumn<bool>("inputAllowed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("inputChecks");
        QTest::addColumn<bool>("permissionLost");

        // The screen probe fails first, so the input probe is never reached and the check
        // short-circuits.
        QTest::newRow("screen denied: input never asked")
            << QList<bool>{false} << true << "Required permissions are not granted." << 0 << false;
        QTest::newRow("input denied")
            << QList<bool>{true} << false << "Required permissions are not granted." << 1 << false;
        // The screen probe is asked twice: it passes before the input check and fails on the
        // second look, which gives its own message and marks the permission as lost.
        QTest::newRow("screen lost between the two probes")
            << QList<bool>{true, false} << true
            << "Screen recording permission is required to start tracking." << 1 << true;
    }

    void permissionChecksGateTheStart()
    {
        QFETCH(QList<bool>, screenAnswers);
        QFETCH(bool, inputAllowed);
        QFETCH(QString, message);
        QFETCH(int, inputChecks);
        QFETCH(bool, permissionLost);

        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        // Answers are set after creating the manager but before the start, so only the start's
        // probes use them.
        fixture.screenAnswers = screenAnswers;
        fixture.inputAllowed = inputAllowed;

        manager.startTracking(payroll);
        QCOMPARE(manager.lastStatusMessage(), message);
        QCOMPARE(fixture.inputChecks, inputChecks);
        QCOMPARE(manager.screenRecordingPermissionLost(), permissionLost);
        // The lost flag is persisted in settings as well as held by the manager; a missing key
        // counts as false.
        QCOMPARE(fixture.settings.boolean("screenRecordingPermissionLost").value_or(false),
                 permissionLost);
        // A refused start leaves no trace: no session, no ticker, no capture schedule, no stored
        // row and no upload task.
        QVERIFY(!manager.isTracking());
        QVERIFY(!manager.currentSession());
        QVERIFY(!manager.isTickerRunning());
        QVERIFY(!fixture.captureService->isScheduled());
        QVERIFY(!fixture.storedActiveSession());
        fixture.runUploads();
        QVERIFY(fixture.uploadQueue.calls().isEmpty());

        // A successful start clears the message.
        fixture.screenAnswers.clear();
        fixture.inputAllowed = true;
        manager.startTracking(payroll);
        QVERIFY(manager.isTracking());
        QVERIFY(!manager.lastStatusMessage());
    }

    // PermissionChecks::of binds the checks to a PermissionService; every call asks the probe
    // again, so two screen calls give two screen probes and one input call gives one.
    void systemPermissionChecksAskThePlatformProbe()
    {
        auto probe = std::make_shared<FakePermissionProbe>();
        PermissionService permissions(probe);
        const auto checks = SessionManager::PermissionChecks::of(permissions);
        probe->screenAllowed = false;
        QVERIFY(!checks.canCaptureScreen());
        probe->screenAllowed = true;
        probe->inputAllowed = false;
        QVERIFY(checks.canCaptureScreen());
        QVERIFY(!checks.canMonitorInput());
        QCOMPARE(probe->screenChecks.load(), 2);
        QCOMPARE(probe->inputChecks.load(), 1);
    }

    // A stop with a reason sets the message to the reason after a fixed prefix; the next start
    // clears it.
    void stopReasonSetsTheMessage()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        manager.stopTracking(QStringLiteral("idle"));
        QCOMPARE(manager.lastStatusMessage(), QStringLiteral("Tracking stopped: idle"));

        // A stop without a reason leaves the last message in place.
        manager.startTracking(payroll);
        QVERIFY(!manager.lastStatusMessage());
        // Without a config, the end of idleness asks the user rather than continuing or stopping
        // by itself.
        manager.handleIdleEnded(); // no configuration: ask
        const auto idleQuestion = manager.lastStatusMessage();
        QCOMPARE(idleQuestion,
                 QStringLiteral("You were idle. Continue tracking or stop the session."));
        // A stop without a reason leaves the idle question as the last message.
        manager.stopTracking(std::nullopt);
        QCOMPARE(manager.lastStatusMessage(), idleQuestion);
    }

    // If the wall clock steps back 500 s, the computed total is negative and is reported as 0
    // seconds instead.
    void negativeTotalIsBilledAsZero()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        // The wall clock stepped back before the stop.
        fixture.clock.advance(-500.0);
        manager.stopTracking(std::nullopt);
        fixture.runUploads();
        QCOMPARE(fixture.uploadQueue.lastSession("finalHeartbeatTask")->reportedTotalSeconds, 0);
    }

    // An active session already in the store when the manager is built is offered as interrupted,
    // with a message naming its id; its interval has been open since 600 s before the fixture's
    // origin.
    void storedUnfinishedSessionIsOfferedAtLaunch()
    {
        EngineFixture fixture;
        Session unfinished;
        unfinished.id = QUuid::createUuid();
        unfinished.deviceId = QStringLiteral("D");
        unfinished.projectId = payroll.id;
        unfinished.projectName = payroll.name;
        unfinished.intervals = {TrackingInterval{QUuid::createUuid(), fixture.at(-600), {}}};
        fixture.store->saveActiveSession(unfinished);

        SessionManager &manager = fixture.createManager();
        QCOMPARE(manager.interruptedSession(), unfinished);
        QVERIFY(manager.hasInterruptedSession());
        QCOMPARE(manager.lastStatusMessage(), QStringLiteral("Recovered interrupted session %1.")
                                                  .arg(UuidText::format(unfinished.id)));
        // Nothing starts by itself.
        QVERIFY(!manager.isTracking());
        QVERIFY(!manager.isTickerRunning());
        QVERIFY(!fixture.tracker->isRunning());
        QVERIFY(!fixture.idleDetector->isRunning());
    }

    // A session saved with no company address lands in a separate partition; the store still
    // returns it, as the check below shows, but the manager does not offer it.
    void withoutChosenCompanyNothingIsOffered()
    {
        EngineFixture fixture;
        Session unfinished;
        unfinished.id = QUuid::createUuid();
        unfinished.intervals = {TrackingInterval{QUuid::createUuid(), fixture.at(-600), {}}};
        // Stored while no company was chosen, in the "global" partition.
        fixture.domainStorage.setBaseURL(std::nullopt);
        fixture.store->saveActiveSession(unfinished);
        QVERIFY(fixture.store->loadActiveSession());

        SessionManager &manager = fixture.createManager();
        QVERIFY(!manager.interruptedSession());
        QVERIFY(!manager.lastStatusMessage());
    }

    // The lost-permission flag is read from settings when the manager is built, and clearing it
    // through the setter writes false back.
    void permissionLostFlagIsRestoredAndKept()
    {
        EngineFixture fixture;
        fixture.settings.setBoolean("screenRecordingPermissionLost", true);
        SessionManager &manager = fixture.createManager();
        QVERIFY(manager.screenRecordingPermissionLost());
        manager.setScreenRecordingPermissionLost(false);
        QCOMPARE(fixture.settings.boolean("screenRecordingPermissionLost"), false);
    }

    // The selection is kept when the new config still lists it, replaced by the first project when
    // it does not, left empty when empty, and left alone when the config has no projects.
    void applyConfigFixesTheSelection_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("withProjects");
        QTest::addColumn<QString>("expected");

        QTest::newRow("still offered") << "p2" << true << "p2";
        QTest::newRow("no longer offered: first project") << "gone" << true << "p1";
        QTest::newRow("empty selection stays empty") << "" << true << "";
        QTest::newRow("empty project list leaves it") << "gone" << false << "gone";
    }

    void applyConfigFixesTheSelection()
    {
        QFETCH(QString, selected);
        QFETCH(bool, withProjects);
        QFETCH(QString, expected);

        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.setSelectedProjectId(selected);
        RemoteConfig config = EngineFixture::config(std::nullopt, true);
        // With no projects there is nothing to fall back to, so even an unknown selection stays.
        if (!withProjects)
            config.projects.clear();
        manager.applyConfig(config);
        QCOMPARE(manager.selectedProjectId(), expected);
        // The config is kept exactly as given.
        QCOMPARE(manager.config(), config);
    }

    // The configured time zone is stored trimmed of surrounding whitespace; an identifier that
    // fails validation, like one with a parent-directory step, stores the system time zone
    // instead.
    void applyConfigStoresTheAPITimeZone()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        const QString key = QString::fromLatin1(APITimeZoneResolver::storageKey);

        RemoteConfig config = EngineFixture::config(std::nullopt, true);
        config.appTimezone = QStringLiteral(" Asia/Jakarta\n");
        manager.applyConfig(config);
        QCOMPARE(fixture.settings.string(key), QStringLiteral("Asia/Jakarta"));

        config.appTimezone = QStringLiteral("Europe/../Asia/Jakarta");
        manager.applyConfig(config);
        QCOMPARE(fixture.settings.string(key), APITimeZoneResolver::systemTimezoneIdentifier());

        manager.applyConfig(config);
        // Removing the config clears the manager's config but the stored time zone keeps the
        // system identifier.
        manager.applyConfig(std::nullopt);
        QVERIFY(!manager.config());
        QCOMPARE(fixture.settings.string(key), APITimeZoneResolver::systemTimezoneIdentifier());
    }

    // The fourth config argument is the capture interval in minutes: 10 gives 600 s, and 2 gives
    // 120 s.
    void applyConfigLeavesARunningCaptureScheduleAlone()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.applyConfig(EngineFixture::config(std::nullopt, true, 5, 10));
        manager.startTracking(payroll);
        QCOMPARE(fixture.captureService->intervalSeconds(), 600.0);

        // A new config does not reschedule capture that is already running.
        manager.applyConfig(EngineFixture::config(std::nullopt, true, 5, 2));
        QCOMPARE(fixture.captureService->intervalSeconds(), 600.0);

        // The next start of the schedule takes the new interval.
        manager.pauseTracking();
        manager.resumeTracking();
        QCOMPARE(fixture.captureService->intervalSeconds(), 120.0);
    }

    // No config gives 300 s; a configured value is minutes × 60, so 3 gives 180 s; zero or
    // negative minutes are raised to a 60 s floor.
    void captureIntervalDefaultsAndFloor_data()
    {
        QTest::addColumn<std::optional<qint64>>("configuredMinutes");
        QTest::addColumn<double>("expectedSeconds");
        QTest::newRow("no configuration") << std::optional<qint64>() << 300.0;
        QTest::newRow("configured") << std::optional<qint64>(3) << 180.0;
        QTest::newRow("zero") << std::optional<qint64>(0) << 60.0;
        QTest::newRow("negative") << std::optional<qint64>(-4) << 60.0;
    }

    void captureIntervalDefaultsAndFloor()
    {
        QFETCH(std::optional<qint64>, configuredMinutes);
        QFETCH(double, expectedSeconds);
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        if (configuredMinutes)
            manager.applyConfig(EngineFixture::config(std::nullopt, true, 5, *configuredMinutes));
        manager.startTracking(payroll);
        QCOMPARE(fixture.captureService->intervalSeconds(), expectedSeconds);
    }

    void captureCyclesFollowTheSession()
    {
        EngineFixture fixture;
        {
            // Display fields are changed under the fake's mutex, as the capture side reads them.
            const std::lock_guard lock(fixture.displays->mutex);
            fixture.displays->displays = {DisplayInfo{"A", QRect(0, 0, 640, 480)}};
        }
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        // The first tick captures the single readable display once.
        fixture.captureService->tickNow();
        {
            const std::lock_guard lock(fixture.displays->mutex);
            QCOMPARE(fixture.displays->captureCount, 1);
            // The screen becomes unreadable.
            fixture.displays->listStatus = DisplayCaptureStatus::AccessDenied;
            fixture.displays->captureStatusByIndex.insert(0, DisplayCaptureStatus::AccessDenied);
        }
        fixture.captureService->tickNow();
        // The stop after the failed capture is not synchronous, so the test polls until tracking
        // ends.
        QTRY_VERIFY(!manager.isTracking());
        QVERIFY(manager.screenRecordingPermissionLost());
        QCOMPARE(fixture.settings.boolean("screenRecordingPermissionLost"), true);
        QCOMPARE(manager.lastStatusMessage(),
                 QStringLiteral("Tracking stopped: screenRecordingRevoked"));
        // The revoked capture ends the session normally: it moves to history like any other stop.
        QCOMPARE(fixture.storedHistory().size(), 1);
    }

    // Snapshots happen every fifth tick and a heartbeat mark on every second snapshot, so every
    // tenth tick.
    void tickerKeepsFiguresLive()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        const QUuid id = manager.currentSession()->id;

        // Under one second tracked, the snapshot is taken for 1 s: 1 active second of 1 = 100.
        fixture.tracker->recordActiveSecondForSession();
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown, 2));
        // Ticks 1 to 4 leave the pushed input unseen; the fifth tick takes the snapshot that shows
        // both key-downs.
        for (int tick = 1; tick <= 4; ++tick)
            manager.updateLiveMetrics();
        QCOMPARE(manager.keyboardEvents(), 0);
        manager.updateLiveMetrics();
        QCOMPARE(manager.keyboardEvents(), 2);
        QCOMPARE(manager.activityScore(), 100.0);

        // The start wrote the first heartbeat mark; the ticker writes the next with the 10th tick.
        for (int tick = 6; tick <= 9; ++tick) {
            fixture.clock.advance(1.0);
            manager.updateLiveMetrics();
        }
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), fixture.at(0));
        fixture.clock.advance(1.0);
        manager.updateLiveMetrics();
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), fixture.clock.now());
        // Ticks 11 to 60 keep writing marks at every tenth tick, so after tick 60 the mark equals
        // the current time.
        for (int tick = 11; tick <= 60; ++tick) {
            fixture.clock.advance(1.0);
            manager.updateLiveMetrics();
        }
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), fixture.clock.now());
        // Elapsed is 55 s: ticks 1 to 5 ran at t=0, and ticks 6 to 60 each advanced the clock by
        // one second.
        QCOMPARE(manager.elapsedSeconds(), 55.0);

        // Paused: the counters and the mark do not move, whatever the tracker holds.
        manager.pauseTracking();
        const Timestamp pauseMark = fixture.clock.now();
        // Seeding the tracker while paused shows that paused ticks ignore its counts entirely.
        fixture.tracker->seed(50, 60);
        for (int tick = 0; tick < 70; ++tick) {
            fixture.clock.advance(1.0);
            manager.updateLiveMetrics();
        }
        QCOMPARE(manager.mouseMoves(), 0);
        QCOMPARE(manager.keyboardEvents(), 2);
        QCOMPARE(manager.elapsedSeconds(), 55.0);
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), pauseMark);
    }

    // With the clock moved 7 s, the manager's real timer ticks bring elapsed to 7 within three
    // seconds of wall time.
    void theTimerDrivesTheTicks()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        fixture.clock.advance(7.0);
        QTRY_COMPARE_WITH_TIMEOUT(manager.elapsedSeconds(), 7.0, 3000);
    }

    void resumeResetsSnapshotCountButNotHeartbeatCount()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        const QUuid id = manager.currentSession()->id;
        // 28 ticks give snapshots at ticks 5 to 25 and heartbeat marks at snapshots 2 and 4;
        // snapshot 5 is the first of a pair.
        for (int tick = 0; tick < 28; ++tick) { // 5 snapshots and 3 ticks towards the 6th
            fixture.clock.advance(1.0);
            manager.updateLiveMetrics();
        }
        manager.pauseTracking();
        fixture.clock.advance(10.0);
        // Resume writes a mark at the resume time, as start and pause do.
        manager.resumeTracking();
        const Timestamp resumedAt = fixture.clock.now();
        for (int tick = 0; tick < 4; ++tick) {
            fixture.clock.advance(1.0);
            manager.updateLiveMetrics();
        }
        // Four ticks after resume write no mark; without the snapshot count restart, the second
        // tick after resume would have completed a snapshot and written one here.
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), resumedAt);
        // The snapshot count restarted at resume: the 6th snapshot, the second of a mark's
        // pair, needs the 5th tick.
        fixture.clock.advance(1.0);
        manager.updateLiveMetrics();
        // The fifth tick completes the first snapshot since resume, which is the sixth counted for
        // heartbeats and completes the pair, so a mark is written; had the heartbeat count also
        // restarted, no mark would appear.
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(id), fixture.clock.now());
    }

    // The rate covers a 300-second window of per-second input flags and is nullopt outside
    // tracking.
    void lastFiveMinutesRate()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.recordLast5MinInput(true); // not tracking: not recorded
        QVERIFY(!manager.last5MinActivityRate());

        manager.startTracking(payroll);
        manager.recordLast5MinInput(false);
        QCOMPARE(manager.last5MinActivityRate(), 0.0);
        // The one quiet second plus seconds 1 to 299, true on odd seconds, give 150 active of 300
        // = 50%.
        for (int second = 1; second < 300; ++second)
            manager.recordLast5MinInput(second % 2 == 1);
        QCOMPARE(manager.last5MinActivityRate(), 50.0);

        // The window holds 300 seconds: the oldest (without input) drops out.
        manager.recordLast5MinInput(true);
        QCOMPARE(manager.last5MinActivityRate(), 151.0 / 300.0 * 100.0);

        // While paused, recorded seconds are ignored and the rate stays at 151/300.
        manager.pauseTracking();
        manager.recordLast5MinInput(true);
        QCOMPARE(manager.last5MinActivityRate(), 151.0 / 300.0 * 100.0);

        manager.stopTracking(std::nullopt);
        QVERIFY(!manager.last5MinActivityRate());
        // After stop and a new start the window starts empty, so one active second gives 100%.
        manager.startTracking(payroll);
        manager.recordLast5MinInput(true);
        QCOMPARE(manager.last5MinActivityRate(), 100.0);
    }

    // Each call drains the input deltas since the last call; the tracker's active-second count
    // grows only while capture is eligible.
    void segmentTickInputCountsActiveSecondsOnlyWhileEligible()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown, 2));
        QVERIFY(fixture.pushInput(RawInputEvent::Type::PointerMotion, 1));

        const auto tracked = manager.segmentTickInput();
        QVERIFY(tracked.hadInput && tracked.isTracked);
        QCOMPARE(tracked.keyboardDelta, 2);
        QCOMPARE(tracked.mouseDelta, 1);
        QCOMPARE(fixture.tracker->activeSecondsCount(), 1);

        const auto quiet = manager.segmentTickInput();
        QVERIFY(!quiet.hadInput);
        QCOMPARE(quiet.keyboardDelta, 0);

        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown, 1));
        manager.pauseTracking();
        // Paused input is still reported and consumed but marked untracked, and the active-second
        // count stays at 1.
        const auto paused = manager.segmentTickInput();
        QVERIFY(paused.hadInput);
        QVERIFY(!paused.isTracked);
        QCOMPARE(paused.keyboardDelta, 1);
        QCOMPARE(fixture.tracker->activeSecondsCount(), 1);
        // Consumed even though not tracked.
        QVERIFY(!manager.segmentTickInput().hadInput);
    }

    // Destroying the manager halts the tracker, idle detector and capture schedule, but is not a
    // stop.
    void releasingTheManagerStopsItsMachinery()
    {
        EngineFixture fixture;
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        const auto stored = fixture.storedActiveSession();
        fixture.destroyManager();
        QVERIFY(!fixture.tracker->isRunning());
        QVERIFY(!fixture.idleDetector->isRunning());
        QVERIFY(!fixture.captureService->isScheduled());
        // A quit keeps the session stored as active, and its start upload still goes out.
        QCOMPARE(fixture.storedActiveSession(), stored);
        fixture.runUploads();
        QCOMPARE(fixture.uploadQueue.operations(),
                 (QStringList{"sessionStartTask", "processQueue"}));
    }

    // A session started under one company address stays with that company even if the address is
    // cleared before the stop.
    void sessionEndedAfterItsCompanyWasClearedStaysWithThatCompany()
    {
        EngineFixture fixture;
        const QUrl acme(QStringLiteral("https://acme.example/api/v1/"));
        fixture.domainStorage.setBaseURL(acme);
        SessionManager &manager = fixture.createManager();
        manager.startTracking(payroll);
        const QUuid started = manager.currentSession()->id;
        fixture.runUploads();
        fixture.uploadQueue.clear();
        fixture.clock.advance(60.0);

        // A refused refresh clears the company address before tracking is stopped.
        fixture.domainStorage.setBaseURL(std::nullopt);
        manager.stopTracking(QStringLiteral("signed out"));
        fixture.runUploads();
        QCOMPARE(
            fixture.uploadQueue.operations(),
            (QStringList{"finalHeartbeatTask", "enqueueScreenshotsForSession", "processQueue"}));
        // The screenshot enqueue carries the session id and the domain key of the address in use
        // when tracking started.
        QCOMPARE(fixture.uploadQueue.calls().at(1).sessionId, started);
        QCOMPARE(fixture.uploadQueue.calls().at(1).domainKey, QStringLiteral("acme.example"));
        // With no company chosen, the global view shows neither the active row nor a history
        // entry, so the session did not fall into the global partition.
        QVERIFY(fixture.store->loadAllActiveSessions().isEmpty());
        QVERIFY(fixture.storedHistory().isEmpty());

        // Signed in to that company again: the session is finished there, not running.
        fixture.domainStorage.setBaseURL(acme);
        QVERIFY(fixture.store->loadAllActiveSessions().isEmpty());
        QCOMPARE(fixture.storedHistory().size(), 1);
    }
};

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSessionManager)
#include "TestSessionManager.moc"

/*
 * Tests how the session manager treats an active session left in the store by an earlier run:
 * offering it, resuming it, discarding it, and completing it when a new session starts. Each test
 * seeds the fixture's store with leaveUnfinished, which can also record a heartbeat mark. It then
 * builds a manager at a chosen clock time with managerAt and triggers one recovery path.
 * Afterwards it checks the manager's state, the stored session, the heartbeat record, the log and
 * the upload queue. The heartbeat mark decides what is billed, and on cross-day paths the end of
 * the first day does.
 */
#include "EngineFixture.h"

#include "foundation/NotificationHub.h"
#include "foundation/UuidText.h"
#include "support/LogCapture.h"
#include "tracking/engine/TrackingHeartbeat.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The one project used by every seeded session and by every startTracking call, so project checks
// compare against it.
const RemoteProject payroll{QStringLiteral("p1"), QStringLiteral("Payroll")};
// Large enough that the clock jumps of hours in these tests never count as idle time and never
// pause a session.
constexpr qint64 noIdleMinutes = 100'000;

RemoteConfig utcConfig()
{
    // Pinning the app time zone to UTC puts day boundaries at UTC midnight; the cross-day rows
    // rely on fixture.at(0) being 08:00 and at(-86400) being yesterday 08:00.
    RemoteConfig config = EngineFixture::config(QStringLiteral("pause"), true, noIdleMinutes);
    config.appTimezone = QStringLiteral("UTC");
    return config;
}

// Each interval gets a fresh id; leaving out stop gives an open interval, the one recovery has to
// close.
TrackingInterval interval(Timestamp start, std::optional<Timestamp> stop = std::nullopt)
{
    return TrackingInterval{QUuid::createUuid(), start, stop};
}

// A session left active by a program that is gone, with its heartbeat mark when given.
Session leaveUnfinished(EngineFixture &fixture, QList<TrackingInterval> intervals,
                        std::optional<Timestamp> mark = std::nullopt)
{
    Session session;
    session.id = QUuid::createUuid();
    session.deviceId = QStringLiteral("device");
    session.projectId = payroll.id;
    session.projectName = payroll.name;
    session.intervals = std::move(intervals);
    // The session goes into the store as active, while the mark goes into settings under the
    // session's id, so a test can set either one without the other.
    fixture.store->saveActiveSession(session);
    if (mark)
        TrackingHeartbeat(fixture.settings).record(session.id, *mark);
    return session;
}

// The clock is set before createManager so that work done while the manager is built sees `now`;
// both the settings and the applied config then agree on UTC.
SessionManager &managerAt(EngineFixture &fixture, Timestamp now)
{
    fixture.clock.set(now);
    fixture.settings.setString(QStringLiteral("com.wendoka.zuvevivezid.apiTimezoneIdentifier"),
                               QStringLiteral("UTC"));
    SessionManager &manager = fixture.createManager();
    manager.applyConfig(utcConfig());
    return manager;
}

// Drains the upload queue first and returns the last session queued as finalHeartbeatTask, or
// nothing when no completion was queued.
std::optional<Session> queuedUpload(EngineFixture &fixture)
{
    fixture.runUploads();
    return fixture.uploadQueue.lastSession(QStringLiteral("finalHeartbeatTask"));
}

} // namespace

class TestSessionManagerRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A recovery is offered only while a base URL is set, and the status message names the session
    // id as UuidText formats it.
    void recoverOffersTheCompanysUnfinishedSession()
    {
        EngineFixture fixture;
        const Session stored = leaveUnfinished(fixture, {interval(fixture.at(-600))});
        SessionManager &manager = managerAt(fixture, fixture.at(0));
        manager.recoverInterruptedSessionForCurrentDomain();
        QCOMPARE(manager.interruptedSession(), stored);
        QCOMPARE(
            manager.lastStatusMessage(),
            QStringLiteral("Recovered interrupted session %1.").arg(UuidText::format(stored.id)));

        // Without a company nothing is offered, not even a refresh of today's figure.
        fixture.domainStorage.setBaseURL(std::nullopt);
        // With the base URL cleared, this call clears the offered session and the status message
        // left by the first call.
        manager.recoverInterruptedSessionForCurrentDomain();
        QVERIFY(!manager.interruptedSession());
        QVERIFY(!manager.lastStatusMessage());
    }

    // Rows give the mark and the clock relative to the interval's start; billedSeconds is where
    // the open interval must stop. In the "mark after ten minutes" row, start is 0, the mark is at
    // 600 and now is 3600, so the first interval ends at 600 and a new one opens at 3600.
    void resumeClosesTheOpenIntervalAtTheLastSignOfLife_data()
    {
        QTest::addColumn<std::optional<double>>("markAfterStart");
        QTest::addColumn<double>("billedSeconds");
        QTest::addColumn<bool>("staleLine");
        QTest::addColumn<double>("nowAfterStart");

        // With no mark at all, the interval closes at its own start, so nothing is billed and no
        // stale line is logged.
        QTest::newRow("no mark") << std::optional<double>() << 0.0 << false << 3600.0;
        // A mark earlier than the start bills nothing and is logged as a stale heartbeat.
        QTest::newRow("mark before the start")
            << std::optional<double>(-60.0) << 0.0 << true << 3600.0;
        QTest::newRow("mark after ten minutes")
            << std::optional<double>(600.0) << 600.0 << false << 3600.0;
        // The clock reads earlier than it did when the mark was written (a hardware clock not
        // yet corrected): what the mark saw is kept.
        QTest::newRow("mark after now")
            << std::optional<double>(7200.0) << 7200.0 << false << 3600.0;
        // Here now is 600 s before the start and the mark is at 3000, so 3000 s are billed and the
        // new interval opens at that earlier clock reading.
        QTest::newRow("clock before the start")
            << std::optional<double>(3000.0) << 3000.0 << false << -600.0;
    }

    // After a resume the manager tracks the same session id with two intervals. The store holds
    // the resumed session, the mark is rewritten to now, the ticker and capture run, and a
    // sessionStartTask carrying the resumed session is queued.
    void resumeClosesTheOpenIntervalAtTheLastSignOfLife()
    {
        QFETCH(std::optional<double>, markAfterStart);
        QFETCH(double, billedSeconds);
        QFETCH(bool, staleLine);
        QFETCH(double, nowAfterStart);

        EngineFixture fixture;
        const Timestamp start = fixture.at(0);
        std::optional<Timestamp> mark;
        if (markAfterStart)
            mark = start.addingSeconds(*markAfterStart);
        const Session stored = leaveUnfinished(fixture, {interval(start)}, mark);
        const Timestamp now = fixture.at(nowAfterStart);
        SessionManager &manager = managerAt(fixture, now);
        LogCapture log;

        manager.resumeInterruptedSession();
        QVERIFY(manager.isTracking());
        QVERIFY(!manager.isPaused());
        QVERIFY(!manager.interruptedSession());
        const Session resumed = *manager.currentSession();
        QCOMPARE(resumed.id, stored.id);
        QCOMPARE(resumed.intervals.size(), 2);
        QCOMPARE(resumed.intervals[0].stoppedAt, start.addingSeconds(billedSeconds));
        QCOMPARE(resumed.intervals[1].startedAt, now);
        QVERIFY(resumed.intervals[1].isOpen());
        QCOMPARE(fixture.storedActiveSession(), resumed);
        QCOMPARE(TrackingHeartbeat(fixture.settings).load(stored.id), now);
        QCOMPARE(log.contains(QStringLiteral("Stale heartbeat on recovery")), staleLine);
        QVERIFY(manager.isTickerRunning());
        QVERIFY(fixture.captureService->isScheduled());
        // Today's figure holds only the billed part of the first interval, because the new
        // interval has just opened.
        QCOMPARE(manager.todayTotalSeconds(), billedSeconds);
        fixture.runUploads();
        QCOMPARE(fixture.uploadQueue.lastSession(QStringLiteral("sessionStartTask")), resumed);
    }

    // Counts and activity score stored with the interrupted session are carried on, so new input
    // adds to them rather than replacing them.
    void resumeCarriesTheStoredCountsOn()
    {
        EngineFixture fixture;
        Session stored = leaveUnfinished(fixture, {interval(fixture.at(0), fixture.at(1000))});
        stored.mouseCount = 400;
        stored.keyboardCount = 300;
        stored.activityScore = 50.0;
        // Saved a second time because leaveUnfinished stored the session before the counts were
        // set.
        fixture.store->saveActiveSession(stored);
        SessionManager &manager = managerAt(fixture, fixture.at(2000));
        manager.resumeInterruptedSession();
        QCOMPARE(manager.currentSession()->intervals.size(), 2);

        QVERIFY(fixture.pushInput(RawInputEvent::Type::KeyDown, 2));
        fixture.clock.set(fixture.at(3000));
        // A completed capture at 3000 takes in the two pushed key-downs: 300 + 2 = 302.
        manager.handleCaptureComplete();
        QCOMPARE(manager.currentSession()->keyboardCount, 302);
        QCOMPARE(manager.currentSession()->mouseCount, 400);
        // 500 active seconds of the first 1000 carry on into a total of 2000.
        QCOMPARE(manager.currentSession()->activityScore, 25.0);
        QCOMPARE(fixture.storedActiveSession()->keyboardCount, 302);
    }

    void crossDayResumeCompletesTheOldSessionAndStartsANewOne()
    {
        EngineFixture fixture;
        // Yesterday 08:00-09:00, then 22:00 until the program died at 22:05.
        const Timestamp yesterday = fixture.at(-86400.0);
        const Session stored =
            leaveUnfinished(fixture,
                            {interval(yesterday, yesterday.addingSeconds(3600.0)),
                             interval(yesterday.addingSeconds(14 * 3600.0))},
                            yesterday.addingSeconds(14 * 3600.0 + 300.0));
        // Now is 08:00 on the day after the session began, so the first interval lies wholly in an
        // earlier day.
        SessionManager &manager = managerAt(fixture, fixture.at(0));
        manager.resumeInterruptedSession();

        // The old session is completed with its closed hour plus the five minutes up to its mark,
        // and it is gone from a freshly opened store.
        const std::optional<Session> completed = queuedUpload(fixture);
        QVERIFY(completed);
        QCOMPARE(completed->id, stored.id);
        QCOMPARE(completed->status, SessionStatus::Completed);
        QCOMPARE(completed->reportedTotalSeconds, 3600 + 300);
        QVERIFY(!fixture.openSecondStore()->loadAllActiveSessions().contains(stored));

        QVERIFY(manager.isTracking());
        QVERIFY(manager.currentSession()->id != stored.id);
        QCOMPARE(manager.currentSession()->projectId, payroll.id);
        // Unlike a discard, the resume path sets no auto-completed project and no status message.
        QVERIFY(!manager.crossDayAutoCompletedProject());
        QVERIFY(!manager.lastStatusMessage());
        // The completing path leaves the mark in place.
        QVERIFY(TrackingHeartbeat(fixture.settings).load(stored.id));
    }

    void crossDayDiscardClampsToTheEndOfTheFirstDay_data()
    {
        QTest::addColumn<QList<TrackingInterval>>("intervals");
        QTest::addColumn<std::optional<double>>("markAfterYesterday8");
        QTest::addColumn<qint64>("billed");

        // Built only to turn offsets into times for the rows; each test builds its own fixture.
        const EngineFixture times;
        const Timestamp y8 = times.at(-86400.0); // yesterday 08:00 UTC
        const auto after = [&](double hours) {
            return y8.addingSeconds(hours * 3600.0);
        };
        // The program kept marking past midnight: the open interval stops at 23:59:59.999.
        QTest::newRow("open past midnight")
            << QList<TrackingInterval>{interval(after(0), after(1)), interval(after(15))}
            << std::optional<double>(19.0) << qint64(3600 + 3599);
        // The first interval decides: one that began yesterday makes the session cross-day.
        QTest::newRow("last interval started today")
            << QList<TrackingInterval>{interval(after(0), after(1)), interval(after(23))}
            << std::optional<double>(23.5) << qint64(3600);
        // Closed intervals that began after midnight are left out, so only the first hour is
        // billed.
        QTest::newRow("closed intervals after midnight are dropped")
            << QList<TrackingInterval>{interval(after(0), after(1)), interval(after(17), after(18))}
            << std::optional<double>() << qint64(3600);
    }

    // A discarded cross-day session is completed with intervals clamped to the first day's end.
    // The manager stays idle, and the project is reported as auto-completed and kept selected.
    void crossDayDiscardClampsToTheEndOfTheFirstDay()
    {
        QFETCH(QList<TrackingInterval>, intervals);
        QFETCH(std::optional<double>, markAfterYesterday8);
        QFETCH(qint64, billed);

        EngineFixture fixture;
        std::optional<Timestamp> mark;
        if (markAfterYesterday8)
            mark = fixture.at(-86400.0 + *markAfterYesterday8 * 3600.0);
        leaveUnfinished(fixture, intervals, mark);
        SessionManager &manager = managerAt(fixture, fixture.at(0));
        manager.discardInterruptedSession();

        // In the first row the open interval runs from 23:00 to 23:59:59.999, which is 3599.999 s;
        // with the closed hour that gives 3600 + 3599.
        QCOMPARE(queuedUpload(fixture)->reportedTotalSeconds, billed);
        QVERIFY(!manager.interruptedSession());
        QVERIFY(!manager.isTracking());
        QCOMPARE(manager.lastStatusMessage(),
                 QStringLiteral("Previous session was ended because it crossed midnight."));
        QCOMPARE(manager.crossDayAutoCompletedProject(), payroll);
        QCOMPARE(manager.selectedProjectId(), payroll.id);
    }

    // Killed once the service's settlement was recorded, before the engine could end the session:
    // the next launch or sign-in ends it as the settlement says, tells it once, never offers it.
    void aSessionSettledAgainstIsEndedNotOffered_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused, at the launch") << true;
        QTest::newRow("taken over, at a sign-in") << false;
    }

    void aSessionSettledAgainstIsEndedNotOffered()
    {
        QFETCH(bool, refused);
        const bool atSignIn = !refused;
        EngineFixture fixture;
        const Session stored = leaveUnfinished(fixture, {interval(fixture.at(-600))});
        // The standing is keyed by the session id and the domain storage's partition key, and is
        // saved before any manager exists.
        SessionStanding standing =
            SessionStanding::unsent(stored.id, fixture.domainStorage.partitionKey());
        refused ? standing.startRefused(422, false) : standing.startAccepted();
        standing.heartbeatNotFound(); // taken over once accepted
        fixture.store->saveSessionStanding(standing);
        const QUrl company = *fixture.domainStorage.getBaseURL();
        // For the sign-in row the manager starts signed out, so nothing is settled until the
        // explicit recovery after the URL comes back.
        if (atSignIn)
            fixture.domainStorage.setBaseURL(std::nullopt); // launched signed out
        SessionManager &manager = managerAt(fixture, fixture.at(0));
        // The spy is attached before the URL comes back and before the event loop runs, so it
        // catches the notice whichever path sends it.
        QSignalSpy told(&manager, &SessionManager::sessionRefusedByService);
        fixture.domainStorage.setBaseURL(company);
        if (atSignIn)
            manager.recoverInterruptedSessionForCurrentDomain();
        QCoreApplication::processEvents(); // a launch tells from the event loop

        QVERIFY(!manager.hasInterruptedSession());
        QVERIFY(!fixture.storedActiveSession());
        // The settled session goes to history with the refusal flag, is not completed through the
        // upload queue, and leaves no active entry.
        QCOMPARE(fixture.storedHistory().constFirst().refused, refused);
        QVERIFY(!queuedUpload(fixture));
        QCOMPARE(manager.lastStatusMessage().has_value(), !refused);
        // A second recovery proves the refusal notice is sent once only, and never for a
        // taken-over session.
        manager.recoverInterruptedSessionForCurrentDomain();
        QCOMPARE(told.count(), refused ? 1 : 0);
    }

    // A crash at 10:00 and a start at 15:00 bill up to 10:00, not five hours nobody worked.
    void staleSessionsAreBilledOnlyUpToTheirMark_data()
    {
        QTest::addColumn<bool>("byDiscard");
        QTest::newRow("start") << false;
        QTest::newRow("discard") << true;
    }

    // Three stale sessions are seeded: newest has a mark two hours in, older and empty have no
    // mark, and empty has no intervals. Either path completes all three at 7 h.
    void staleSessionsAreBilledOnlyUpToTheirMark()
    {
        QFETCH(bool, byDiscard);
        EngineFixture fixture;
        const Session newest =
            leaveUnfinished(fixture, {interval(fixture.at(0))}, fixture.at(2 * 3600.0));
        fixture.clock.set(fixture.at(-3600));
        const Session older = leaveUnfinished(fixture, {interval(fixture.at(-3600))});
        const Session empty = leaveUnfinished(fixture, {});
        SessionManager &manager = managerAt(fixture, fixture.at(7 * 3600.0));
        LogCapture log;

        if (byDiscard)
            manager.discardInterruptedSession();
        else
            manager.startTracking(payroll);

        const auto active = fixture.openSecondStore()->loadAllActiveSessions();
        // Starting leaves only the newly started session active; discarding leaves none.
        QCOMPARE(active.size(), byDiscard ? 0 : 1);
        QVERIFY(!manager.interruptedSession());
        fixture.runUploads();
        // Maps each completed session to its reported total; the -1 default in the checks tells a
        // missing completion apart from a zero total.
        QHash<QUuid, qint64> billed;
        for (const auto &call : fixture.uploadQueue.calls()) {
            if (call.operation == u"finalHeartbeatTask")
                billed.insert(call.sessionId, *call.session->reportedTotalSeconds);
        }
        QCOMPARE(billed.value(newest.id, -1), 2 * 3600);
        // Without a mark the open interval closes at its start, so older is billed 0 even though
        // an hour passed.
        QCOMPARE(billed.value(older.id, -1), 0);
        QCOMPARE(billed.value(empty.id, -1), 0);
        QVERIFY(log.contains(
            QStringLiteral("Completed stale active session %1").arg(UuidText::format(newest.id))));
        // The completing path leaves the mark in place.
        QVERIFY(TrackingHeartbeat(fixture.settings).load(newest.id));
    }

    // A hardware clock not yet corrected after a reboot reads before the session began.
    void staleSessionUnderAnEarlierClockKeepsItsMark_data()
    {
        // Reuses the start and discard rows of the test above.
        staleSessionsAreBilledOnlyUpToTheirMark_data();
    }

    // Now reads 600 s before the session began, yet the completion keeps the mark: 3000 s billed,
    // and the last interval stops at 3000.
    void staleSessionUnderAnEarlierClockKeepsItsMark()
    {
        QFETCH(bool, byDiscard);
        EngineFixture fixture;
        const Session stored =
            leaveUnfinished(fixture, {interval(fixture.at(0))}, fixture.at(3000));
        SessionManager &manager = managerAt(fixture, fixture.at(-600));

        if (byDiscard)
            manager.discardInterruptedSession();
        else
            manager.startTracking(payroll);

        const std::optional<Session> completed = queuedUpload(fixture);
        QVERIFY(completed);
        QCOMPARE(completed->id, stored.id);
        QCOMPARE(completed->reportedTotalSeconds, 3000);
        QCOMPARE(completed->intervals.constLast().stoppedAt, fixture.at(3000));
    }

    // After the server posts 5000 s, completing a stale session when tracking starts does not add
    // its 600 s on top of that figure.
    void staleCompletionIsNotCountedAsWorkSinceTheServerFigure()
    {
        EngineFixture fixture;
        leaveUnfinished(fixture, {interval(fixture.at(0))}, fixture.at(600));
        SessionManager &manager = managerAt(fixture, fixture.at(3600));
        Q_EMIT NotificationHub::instance().serverTodayTotalDidUpdate(5000,
                                                                     QStringLiteral("2025-12-09"));
        QCOMPARE(manager.todayTotalSeconds(), 5000.0);
        manager.startTracking(payroll);
        QCOMPARE(manager.todayTotalSeconds(), 5000.0);
    }

    // Discarding while signed out drops only the offer, and the stored session is left untouched
    // for a later sign-in.
    void sameDayDiscardWithoutCompanyCompletesNothing()
    {
        EngineFixture fixture;
        const Session stored = leaveUnfinished(fixture, {interval(fixture.at(0))});
        SessionManager &manager = managerAt(fixture, fixture.at(60));
        QVERIFY(manager.interruptedSession());
        fixture.domainStorage.setBaseURL(std::nullopt);
        manager.discardInterruptedSession();
        QVERIFY(!manager.interruptedSession());
        // With a base URL set again, the untouched session is still in the store exactly as saved.
        fixture.domainStorage.setBaseURL(QUrl(QStringLiteral("https://acme.example/api/v1/")));
        QCOMPARE(fixture.storedActiveSession(), stored);
    }
};

QTEST_GUILESS_MAIN(TestSessionManagerRecovery)
#include "TestSessionManagerRecovery.moc"

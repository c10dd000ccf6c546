/*
 * Checks the application's responders to engine and service events, run over a `ShellTestRig`'s
 * real app state and session engine, with `FakeShellDialogs` recording each box it would show.
 * `IdleDecisionHandler` asks the idle question only once idle ends, with the engine idle and
 * paused while it asks, and acts on the answer; it stays silent while a client update is forced.
 * `SessionTakeoverObserver` reacts to takeover and refused-start notifications from
 * `NotificationHub`, whose boxes arrive through the event loop. `SignInInvalidationResponder`
 * clears sign-in and configuration and stops tracking, queuing the last upload before the stored
 * zone switches.
 */
#include "app/config/APITimeZoneResolver.h"
#include "app/shell/FakeShellDialogs.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/TrackerEventResponders.h"
#include "foundation/NotificationHub.h"

#include <QTest>
#include <QTimeZone>

// The application's answers to the engine's idle question, to a session taken over by another
// device and to a sign-in the service ended, over the real state and engine.
class TestTrackerEventResponders : public QObject
{
    Q_OBJECT

private:
    // Applies the fixture config and starts a project before any responder is installed, so every
    // test that uses it begins with a running session.
    static SessionManager &startTracking(ShellTestRig &rig)
    {
        SessionManager &engine = rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        return engine;
    }

private Q_SLOTS:
    void idleQuestion_data()
    {
        QTest::addColumn<bool>("answerContinue");
        QTest::newRow("continue") << true;
        QTest::newRow("stop") << false;
    }

    void idleQuestion()
    {
        QFETCH(bool, answerContinue);
        ShellTestRig rig;
        FakeShellDialogs dialogs;
        dialogs.idleAnswer =
            answerContinue ? ShellDialogs::IdleAnswer::Continue : ShellDialogs::IdleAnswer::Stop;
        SessionManager &engine = startTracking(rig);
        // Installed after tracking starts; the handler answers through the fake, which returns
        // `idleAnswer`.
        IdleDecisionHandler::install(engine, *rig.appState, dialogs);

        bool idleWhileAsked = false;
        // Runs while the fake's question is open, recording whether the engine is both idle and
        // paused at that moment.
        dialogs.whileAsking = [&] {
            idleWhileAsked = engine.isIdle() && engine.isPaused();
        };
        // The question comes when the user is back.
        engine.handleIdleDetected();
        // Detection alone asks nothing; the question waits until `handleIdleEnded`.
        QVERIFY(dialogs.shown.isEmpty());
        engine.handleIdleEnded();

        // The fake records the window being brought forward ("activate") before each box.
        QCOMPARE(dialogs.shown, (QStringList{QStringLiteral("activate"), QStringLiteral("idle")}));
        QVERIFY(idleWhileAsked);
        if (answerContinue) {
            QVERIFY(engine.isTracking());
            QVERIFY(!engine.isPaused());
            QVERIFY(!engine.isIdle());
            QVERIFY(!engine.needsIdleDecision());
            engine.stopTracking(std::nullopt);
        } else {
            QVERIFY(!engine.isTracking());
            // A Stop answer ends tracking with the idle reason as the status message.
            QCOMPARE(engine.lastStatusMessage(), QStringLiteral("Tracking stopped: idle"));
        }
    }

    void noIdleQuestionWhileAnUpdateIsForced()
    {
        ShellTestRig rig;
        FakeShellDialogs dialogs;
        SessionManager &engine = startTracking(rig);
        IdleDecisionHandler::install(engine, *rig.appState, dialogs);
        // Forced without a forced-update answer installed: tracking goes on for this test.
        rig.appState->evaluateClientVersion(ShellTestRig::forcingConfig());
        QVERIFY(rig.appState->forceClientUpdate());

        engine.handleIdleDetected();
        engine.handleIdleEnded();
        // The decision stays pending with the engine still tracking but paused: the question is
        // held back, not answered.
        QVERIFY(engine.needsIdleDecision());
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(engine.isTracking());
        QVERIFY(engine.isPaused());
        engine.stopTracking(std::nullopt);
    }

    void takeoverWhileTrackingEndsTheSessionAndTellsTheUser()
    {
        ShellTestRig rig;
        FakeShellDialogs dialogs;
        SessionManager &engine = startTracking(rig);
        // Listens for takeover notices of the session now running.
        SessionTakeoverObserver observer(engine, dialogs);
        const QUuid sessionId = engine.currentSession()->id;

        Q_EMIT NotificationHub::instance().sessionTakenOverByOtherDevice(sessionId, 409);
        // `QTRY` because the observer's reaction reaches the dialogs only once the event loop
        // turns.
        QTRY_COMPARE(dialogs.shown,
                     (QStringList{QStringLiteral("activate"), QStringLiteral("takenOver")}));
        QVERIFY(!engine.isTracking());
        QCOMPARE(engine.lastStatusMessage(),
                 QStringLiteral("Session was resumed on another device."));
        // Ended here without an upload of the session.
        QVERIFY(
            !rig.engine.uploadQueue.operations().contains(QStringLiteral("finalHeartbeatTask")));
    }

    // A 404 or 409 for the final heartbeat of a session that has already ended: the screen
    // shows what is true, so nothing is said and whatever runs goes on.
    void lateTakeoverOfAnEndedSessionSaysNothing_data()
    {
        QTest::addColumn<bool>("anotherSessionRuns");
        QTest::addColumn<int>("status");
        QTest::newRow("nothing runs, 404") << false << 404;
        QTest::newRow("nothing runs, 409") << false << 409;
        QTest::newRow("the next session runs, 404") << true << 404;
        QTest::newRow("the next session runs, 409") << true << 409;
    }

    void lateTakeoverOfAnEndedSessionSaysNothing()
    {
        QFETCH(bool, anotherSessionRuns);
        QFETCH(int, status);
        ShellTestRig rig;
        FakeShellDialogs dialogs;
        SessionManager &engine = startTracking(rig);
        const QUuid ended = engine.currentSession()->id;
        // The session named in the notice has ended before the observer exists; a later session
        // may take its place.
        engine.stopTracking(std::nullopt);
        if (anotherSessionRuns)
            engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        const std::optional<Session> running = engine.currentSession();
        SessionTakeoverObserver observer(engine, dialogs);

        Q_EMIT NotificationHub::instance().sessionTakenOverByOtherDevice(ended, status);
        // The queued notification has been delivered once the event loop has turned.
        QCoreApplication::processEvents();
        // Turning the loop and waiting gives any queued reaction the chance to run before
        // asserting that nothing was shown.
        QTest::qWait(50);
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.join(QLatin1Char(','))));
        QCOMPARE(engine.isTracking(), anotherSessionRuns);
        QCOMPARE(engine.currentSession().has_value(), anotherSessionRuns);
        if (anotherSessionRuns) {
            // The running session is the one that was there before the notice, untouched by it.
            QCOMPARE(engine.currentSession()->id, running->id);
            engine.stopTracking(std::nullopt);
        }
    }

    // Told with the status whether the refused session still ran (it stops) or had ended.
    void refusedSessionIsToldWithItsStatus_data()
    {
        QTest::addColumn<bool>("stillRunning");
        QTest::addColumn<int>("status");
        QTest::newRow("still running, 403") << true << 403;
        QTest::newRow("ended, the next one runs, 422") << false << 422;
    }

    void refusedSessionIsToldWithItsStatus()
    {
        QFETCH(bool, stillRunning);
        QFETCH(int, status);
        ShellTestRig rig;
        FakeShellDialogs dialogs;
        SessionManager &engine = startTracking(rig);
        const QUuid refused = engine.currentSession()->id;
        if (!stillRunning) {
            engine.stopTracking(std::nullopt);
            engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        }
        SessionTakeoverObserver observer(engine, dialogs);

        Q_EMIT NotificationHub::instance().sessionStartRefused(
            refused, status, rig.engine.domainStorage.partitionKey());
        // The stop of a still-running refused session happens at once on emission, before any
        // event-loop turn; an ended one leaves the next session running.
        QCOMPARE(engine.isTracking(), !stillRunning);
        // The box carries the status code, here 403 or 422, in its text.
        QTRY_COMPARE(dialogs.shown,
                     (QStringList{QStringLiteral("activate"),
                                  QStringLiteral("info:The service did not accept this session "
                                                 "(status %1). Its time was not recorded.")
                                      .arg(status)}));
        engine.stopTracking(std::nullopt);
    }

    void signInInvalidatedWithNoWindowOpen()
    {
        ShellTestRig rig;
        rig.finishRestore(true);
        SessionManager &engine = startTracking(rig);
        rig.appState->setRemoteConfig(EngineFixture::config(QStringLiteral("ask"), false));
        // Only the long-lived responder listens: no root view exists.
        SignInInvalidationResponder responder(*rig.appState, engine);

        Q_EMIT NotificationHub::instance().authSessionDidInvalidate();
        QVERIFY(!rig.appState->isAuthenticated());
        QVERIFY(!rig.appState->remoteConfig().has_value());
        // The engine drops its config only after the event loop turns, unlike the app state
        // checked just above.
        QTRY_VERIFY(!engine.config().has_value());
        QVERIFY(!engine.isTracking());
        QCOMPARE(engine.lastStatusMessage(), QStringLiteral("Tracking stopped: Session ended"));
        // The config source is stopped exactly once.
        QCOMPARE(rig.configSource.stops, 1);
    }

    // The service refused the sign-in while a session ran in the company's zone: its last upload
    // is queued while that zone still stands, and only then does the device's take over.
    void sessionEndedWithTheSignInKeepsItsZone()
    {
        ShellTestRig rig;
        rig.finishRestore(true);
        SessionManager &engine = rig.sessionManager();
        RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
        config.appTimezone = QStringLiteral("Pacific/Chatham");
        engine.applyConfig(config);
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        SignInInvalidationResponder responder(*rig.appState, engine);
        QString zoneAtUpload;
        // Captures the stored zone at the moment the session's upload is queued.
        rig.engine.uploadQueue.onSessionUpload = [&] {
            zoneAtUpload = APITimeZoneResolver::storedTimezoneIdentifier(rig.engine.settings);
        };

        Q_EMIT NotificationHub::instance().authSessionDidInvalidate();
        QTRY_VERIFY(!zoneAtUpload.isEmpty());
        // At upload time the company's zone still stands.
        QCOMPARE(zoneAtUpload, QStringLiteral("Pacific/Chatham"));
        // Afterwards the stored zone becomes the device's system zone.
        QTRY_COMPARE(APITimeZoneResolver::storedTimezoneIdentifier(rig.engine.settings),
                     QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    }

    void signInInvalidatedWhileNotTracking()
    {
        ShellTestRig rig;
        rig.finishRestore(true);
        SignInInvalidationResponder responder(*rig.appState, rig.sessionManager());
        Q_EMIT NotificationHub::instance().authSessionDidInvalidate();
        QVERIFY(!rig.appState->isAuthenticated());
        // With nothing tracked, invalidation leaves no status message.
        QVERIFY(!rig.sessionManager().lastStatusMessage().has_value());
    }
};

QTEST_MAIN(TestTrackerEventResponders)
#include "TestTrackerEventResponders.moc"

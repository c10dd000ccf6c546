// One session run by the engine -- tracked with input, screenshots and a closed segment, then
// stopped -- arrives at the stand-in HR service through the real upload service: start,
// heartbeats, segment batch and screenshots, in the queue's priorities, and leaves nothing behind.

#include "app/config/APITimeZoneResolver.h"
#include "foundation/NotificationHub.h"
#include "foundation/UuidText.h"
#include "store/DeviceIdProvider.h"
#include "store/SqliteConnection.h"
#include "tracking/engine/EngineFixture.h"
#include "tracking/engine/SegmentClockService.h"
#include "upload/RetryManager.h"
#include "upload/UploadTestRig.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

const QString startPath = QStringLiteral("hr/zuvevivezid/employees/sessions/start");
const QString heartbeatPath = QStringLiteral("hr/zuvevivezid/employees/sessions/heartbeat");
const QString batchPath = QStringLiteral("hr/zuvevivezid/employees/segments/batch");
const QString screenshotsPath = QStringLiteral("hr/zuvevivezid/employees/sessions/*/screenshots");

QCoro::Task<> queueClosedSegments(UploadService &upload, SegmentUtils::SegmentKey open)
{
    upload.enqueueActivitySegmentsForUpload(open.dayKey, open.number);
    co_await upload.processQueue();
}

void prepareTwoDisplaysInUtc(EngineFixture &engine)
{
    engine.settings.setString(QString::fromLatin1(APITimeZoneResolver::storageKey),
                              QStringLiteral("UTC"));
    const std::lock_guard lock(engine.displays->mutex);
    engine.displays->displays = {DisplayInfo{QStringLiteral("left"), QRect(0, 0, 1280, 800)},
                                 DisplayInfo{QStringLiteral("right"), QRect(1280, 0, 640, 480)}};
}

// The service's figure for today counts an hour recorded elsewhere, in UTC days; off again
// afterwards.
bool recordAnHourElsewhereToday(StandInService &standIn, bool recorded)
{
    if (!recorded)
        return standIn.mergeConfiguration(
            {{QStringLiteral("today_total_seconds"), QJsonValue::Null},
             {QStringLiteral("app_timezone"), QJsonValue::Null}});
    return standIn.mergeConfiguration({{QStringLiteral("today_total_seconds"), 3600},
                                       {QStringLiteral("app_timezone"), QStringLiteral("UTC")}});
}

// The upload service works on the engine's own database and captures folder.
UploadService::Dependencies uploadDependencies(EngineFixture &engine, UploadTestRig &rig,
                                               DeviceIdProvider &deviceIds)
{
    return {*engine.store,
            *rig.http,
            rig.retry,
            engine.settings,
            deviceIds,
            engine.clock,
            rig.random,
            [&engine] { return engine.domainStorage.partitionKey(); },
            QDir(engine.dataFolder).filePath(QStringLiteral("captures")),
            nullptr};
}

QJsonObject heldSession(const QJsonArray &sessions, const QUuid &sessionId)
{
    for (const QJsonValue &session : sessions) {
        const QJsonObject object = session.toObject();
        if (object.value(QStringLiteral("session_uuid")).toString() == UuidText::format(sessionId))
            return object;
    }
    return {};
}

// How the first attempt of a start ends, where it is not a gateway's failure status.
enum FirstAttempt
{
    Answered = 0,
    AnswerLost = -1,
};

// What befalls a session between its start and the service's answer.
enum Twist
{
    // Stopped while the start sent again at Resume is refused, before it is given up.
    StoppedBeforeTheStartSettles = 1,
    // Resumed offline, stopped, and relaunched online the next day.
    OfflineUntilRelaunch = 2,
    // The run is killed while its start is on its way; the service took the start.
    KilledWhileTheStartIsOnItsWay = 4,
    // The running row was left by a version that kept no standing of its sessions.
    LeftByAnOlderVersion = 8,
    // The service answers the session's heartbeats 422.
    HeartbeatsRefused = 16,
};

// The database as a version that kept no standing left it, opened again by this one.
bool forgetTheStandings(EngineFixture &engine)
{
    const QString path = engine.store->databasePath();
    engine.store.reset();
    {
        int resultCode = 0;
        const SqliteConnection raw = SqliteConnection::open(path, &resultCode);
        if (raw.execute("DROP TABLE session_standing;") != 0)
            return false;
    }
    engine.store = std::make_unique<SQLiteStore>(
        path, [&engine] { return engine.domainStorage.partitionKey(); }, engine.clock);
    return engine.store->isOpen();
}

int indexOfFirst(const QList<StandInReceivedRequest> &requests, const QString &pathEnd)
{
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests.at(i).path.endsWith(pathEnd))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

class TestEngineUploadEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_standIn.start(), qPrintable(m_standIn.errorString()));
        qputenv(APIEndpoints::baseURLEnvironmentVariable, m_standIn.baseUrl().toString().toUtf8());
    }

    void trackedSessionArrivesWhole();
    void aDayBegunAsleepReachesTheService();
    void aRefusedSessionEndsAndNothingOfItIsSent_data();
    void aRefusedSessionEndsAndNothingOfItIsSent();
    void aSessionTheServiceTookIsNeverRefused_data();
    void aSessionTheServiceTookIsNeverRefused();

private:
    // Another process takes the engine's queued start and is killed while it is on its way; the
    // service acts on it.
    bool sendTheStartAndKillTheSender(EngineFixture &engine, const QString &accessToken);

    StandInService m_standIn;
};

bool TestEngineUploadEndToEnd::sendTheStartAndKillTheSender(EngineFixture &engine,
                                                            const QString &accessToken)
{
    // Acted on at once, its answer a byte a second.
    if (!m_standIn.setTrickledResponse(QStringLiteral("POST"), startPath, 1000))
        return false;
    qputenv("ZUV_EXTRA_CA_CERTIFICATES", m_standIn.caCertificatePath().toUtf8());
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/zuv_upload_pass_child"),
        {engine.store->databasePath(), QDir(engine.dataFolder).filePath(QStringLiteral("captures")),
         m_standIn.baseUrl().toString(), accessToken, engine.domainStorage.partitionKey()});
    const QUuid sessionId = engine.manager().currentSession()->id;
    if (!sender.waitForStarted() ||
        !QTest::qWaitFor([&] { return !heldSession(m_standIn.sessions(), sessionId).isEmpty(); },
                         15000))
        return false;
    ::kill(static_cast<pid_t>(sender.processId()), SIGKILL);
    return sender.waitForFinished() && m_standIn.clearResponses();
}

void TestEngineUploadEndToEnd::trackedSessionArrivesWhole()
{
    UploadTestRig rig(m_standIn);
    const auto tokens = signInToStandIn(m_standIn);
    QVERIFY(tokens.has_value());
    rig.tokens.saveAuthTokens(*tokens);

    // Work recorded elsewhere today, so that the service's figure, not this device's, is shown.
    QVERIFY(recordAnHourElsewhereToday(m_standIn, true));
    const auto restoreConfiguration =
        qScopeGuard([this] { recordAnHourElsewhereToday(m_standIn, false); });

    EngineFixture engine;
    prepareTwoDisplaysInUtc(engine);
    const QString captures = QDir(engine.dataFolder).filePath(QStringLiteral("captures"));
    DeviceIdProvider deviceIds(engine.settings);
    UploadService upload(uploadDependencies(engine, rig, deviceIds));
    engine.managerUploadQueue = &upload;

    // Today 08:00 UTC, so that the service takes the day as today.
    const Timestamp start = Timestamp::fromDateTime(
        QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(8, 0), QTimeZone::utc()));
    engine.clock.set(start);
    SessionManager &manager = engine.createManager();
    SegmentClockService segmentClock(
        manager, SegmentClockService::Dependencies{*engine.store, engine.settings, engine.clock,
                                                   [&upload](const SegmentUtils::SegmentKey &open) {
                                                       queueClosedSegments(upload, open);
                                                   },
                                                   std::chrono::hours(1)});
    segmentClock.bindToTrackingState();
    manager.startTracking(RemoteProject{QStringLiteral("101"), QStringLiteral("Payroll")});
    const QUuid sessionId = manager.currentSession()->id;
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), startPath, 1));
    QTRY_VERIFY(!upload.isProcessing());

    const auto runUntil = [&](double secondsAfterStart) {
        while (engine.clock.now() - start < secondsAfterStart) {
            engine.clock.set(engine.clock.now().addingSeconds(1.0));
            if (static_cast<int>(engine.clock.now() - start) % 10 == 0)
                QVERIFY(engine.pushInput(RawInputEvent::Type::KeyDown, 2));
            manager.updateLiveMetrics();
            segmentClock.tick();
        }
    };

    // First capture at 61 s: the live heartbeat is accepted, so its files are queued at once.
    runUntil(61);
    engine.captureService->tickNow();
    QVERIFY(m_standIn.waitForRequests(QString(), screenshotsPath, 2));
    QTRY_VERIFY(!upload.isProcessing());

    // A second capture whose live heartbeat fails: its files wait for the end of the session.
    runUntil(400);
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), heartbeatPath, 503));
    engine.captureService->tickNow();
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), heartbeatPath, 2));

    // 08:10: the first segment closes and its batch goes out. Its answer counts the session up
    // to the heartbeat at 61 s; the day's clock still shows every second tracked since.
    runUntil(650);
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), batchPath, 1));
    QTRY_VERIFY(!upload.isProcessing());
    QCOMPARE(manager.todayTotalSeconds(), 3600.0 + 650.0);
    QVERIFY(m_standIn.clearReceivedRequests());

    manager.stopTracking(std::nullopt);
    QTRY_VERIFY(upload.isProcessing() || !m_standIn.receivedRequests().isEmpty());
    QTRY_VERIFY(!upload.isProcessing());
    QCoro::waitFor(upload.processQueue());

    // The end of the session: final heartbeat first, then the waiting screenshots.
    const QList<StandInReceivedRequest> end = m_standIn.receivedRequests();
    QCOMPARE(end.size(), 3);
    QCOMPARE(end.at(0).path, heartbeatPath);
    QCOMPARE(end.at(0).status, 200);
    const QJsonObject finalHeartbeat = end.at(0).json().toObject();
    QCOMPARE(finalHeartbeat.value(QStringLiteral("status")).toString(),
             QStringLiteral("completed"));
    QCOMPARE(finalHeartbeat.value(QStringLiteral("total_seconds")).toInteger(), 650);
    QVERIFY(finalHeartbeat.value(QStringLiteral("key_press_count")).toInteger() >= 130);
    QCOMPARE(indexOfFirst(end, QStringLiteral("/screenshots")), 1);
    for (const auto &request : end)
        QCOMPARE(request.status, 200);

    // What the service holds: the session, completed, with its four screenshots and the
    // closed segment; nothing is left queued or on disk.
    const QJsonArray sessions = m_standIn.sessions();
    QCOMPARE(sessions.size(), 1);
    const QJsonObject held = sessions.at(0).toObject();
    QCOMPARE(held.value(QStringLiteral("session_uuid")).toString(), UuidText::format(sessionId));
    QCOMPARE(held.value(QStringLiteral("screenshots")).toInt(), 4);
    QCOMPARE(m_standIn.segments().size(), 1);
    QVERIFY(engine.store
                ->pendingUploadTaskIds(sessionId,
                                       {UploadTaskType::StartSession, UploadTaskType::Heartbeat,
                                        UploadTaskType::Screenshot})
                .isEmpty());
    QVERIFY(QDir(captures + QStringLiteral("/global"))
                .entryList(QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty());
}

// Tracking from 23:00, asleep from 23:30 until 07:00: the morning's session is a new one, and
// the service must know it before its first live heartbeat, or the heartbeat's 404 reads as a
// takeover and the morning is lost.
void TestEngineUploadEndToEnd::aDayBegunAsleepReachesTheService()
{
    UploadTestRig rig(m_standIn);
    const auto tokens = signInToStandIn(m_standIn);
    QVERIFY(tokens.has_value());
    rig.tokens.saveAuthTokens(*tokens);
    QVERIFY(m_standIn.clearReceivedRequests());

    EngineFixture engine;
    prepareTwoDisplaysInUtc(engine);
    DeviceIdProvider deviceIds(engine.settings);
    UploadService upload(uploadDependencies(engine, rig, deviceIds));
    engine.managerUploadQueue = &upload;
    QSignalSpy takeovers(&NotificationHub::instance(),
                         &NotificationHub::sessionTakenOverByOtherDevice);

    const QDate today = QDateTime::currentDateTimeUtc().date();
    const auto utcAt = [](QDate day, int hour, int minute) {
        return Timestamp::fromDateTime(QDateTime(day, QTime(hour, minute), QTimeZone::utc()));
    };
    engine.clock.set(utcAt(today.addDays(-1), 23, 0));
    SessionManager &manager = engine.createManager();
    manager.startTracking(RemoteProject{QStringLiteral("101"), QStringLiteral("Payroll")});
    const QUuid evening = manager.currentSession()->id;
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), startPath, 1));
    QTRY_VERIFY(!upload.isProcessing());

    engine.clock.set(utcAt(today.addDays(-1), 23, 30));
    manager.updateLiveMetrics();
    manager.handleWillSleep();
    engine.clock.set(utcAt(today, 7, 0));
    manager.handleDidWake();
    QVERIFY(manager.isTracking());
    QVERIFY(!manager.isPaused());
    const QUuid morning = manager.currentSession()->id;
    QVERIFY(morning != evening);
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), startPath, 2));
    QTRY_VERIFY(!upload.isProcessing());

    engine.clock.set(utcAt(today, 7, 1).addingSeconds(1.0));
    manager.updateLiveMetrics();
    engine.captureService->tickNow();
    QVERIFY(m_standIn.waitForRequests(QString(), screenshotsPath, 2));
    QTRY_VERIFY(!upload.isProcessing());

    QCOMPARE(takeovers.count(), 0);
    QCOMPARE(manager.currentSession()->id, morning);
    const QJsonArray sessions = m_standIn.sessions();
    const QJsonObject held = heldSession(sessions, morning);
    QVERIFY2(!held.isEmpty(), "the service does not know the morning's session");
    QVERIFY(held.value(QStringLiteral("heartbeats")).toInt() >= 1);
    QCOMPARE(held.value(QStringLiteral("screenshots")).toInt(), 2);
    QVERIFY(!heldSession(sessions, evening).isEmpty());
}

void TestEngineUploadEndToEnd::aRefusedSessionEndsAndNothingOfItIsSent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stoppedFirst");
    QTest::addColumn<bool>("killedFirst");
    QTest::newRow("403 six times while tracking") << 403 << false << false;
    QTest::newRow("422 after a stop") << 422 << true << false;
    QTest::newRow("400 six times, left unfinished by a kill") << 400 << false << true;
}

// A start refused for good (after an outage held it back) ends the session, kept in the history;
// nothing of it is sent, nor queued again or offered for resuming at the next launch.
void TestEngineUploadEndToEnd::aRefusedSessionEndsAndNothingOfItIsSent()
{
    QFETCH(int, status);
    QFETCH(bool, stoppedFirst);
    QFETCH(bool, killedFirst);
    UploadTestRig rig(m_standIn);
    const auto tokens = signInToStandIn(m_standIn);
    QVERIFY(tokens.has_value());
    rig.tokens.saveAuthTokens(*tokens);
    QVERIFY(m_standIn.clearReceivedRequests());
    QVERIFY(m_standIn.clearResponses());

    EngineFixture engine;
    prepareTwoDisplaysInUtc(engine);
    rig.clock.set(engine.clock.now()); // the back-off's clock
    // The outage holds the queue back without sending anything (a start that went out and met a
    // server's failure might have reached the service, and its refusal would wait for a
    // heartbeat): failing on once the circuit opened, it stays open for two minutes.
    for (int failure = 0; failure <= RetryManager::failuresBeforeCircuitOpens; ++failure)
        rig.retry.registerFailure(503);
    const QDir captures(QDir(engine.dataFolder).filePath(QStringLiteral("captures/")) +
                        engine.domainStorage.partitionKey());
    DeviceIdProvider deviceIds(engine.settings);
    auto upload = std::make_unique<UploadService>(uploadDependencies(engine, rig, deviceIds));
    engine.managerUploadQueue = upload.get();
    SessionManager *manager = &engine.createManager();
    manager->startTracking(RemoteProject{QStringLiteral("101"), QStringLiteral("Payroll")});
    const QUuid sessionId = manager->currentSession()->id;
    QTRY_VERIFY(!upload->isProcessing());

    // A capture while the start waits: its live heartbeat is held and its files stay on disk.
    engine.clock.advance(61);
    manager->updateLiveMetrics();
    engine.captureService->tickNow();
    QTRY_COMPARE(captures.entryList(QDir::Files).size(), 2);
    if (stoppedFirst) {
        manager->stopTracking(std::nullopt); // a pass then finds the start in back-off
        QTRY_COMPARE(
            engine.store->pendingUploadTaskIds(sessionId, {UploadTaskType::Screenshot}).size(), 2);
        QTRY_VERIFY(!upload->isProcessing());
        QCoro::waitFor(upload->processQueue());
    }
    if (killedFirst) {
        engine.destroyManager();
        manager = &engine.createManager();
        QVERIFY(manager->hasInterruptedSession());
    }
    QSignalSpy refused(manager, &SessionManager::sessionRefusedByService);

    QVERIFY(m_standIn.clearResponses());
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, status, QJsonValue(),
                                  StandInService::UntilCleared));
    for (int pass = 0; pass < 8 && refused.isEmpty(); ++pass) {
        QTRY_VERIFY(!upload->isProcessing());
        engine.clock.advance(RetryManager::maximumOpenSeconds + 1);
        rig.clock.set(engine.clock.now());
        QCoro::waitFor(upload->processQueue());
    }
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(1).toInt(), status);
    QCOMPARE(refused.at(0).at(2).toBool(), !stoppedFirst && !killedFirst);
    QVERIFY(!manager->isTracking());
    QVERIFY(!manager->hasInterruptedSession());
    if (!stoppedFirst)
        QVERIFY(manager->lastStatusMessage()->contains(QStringLiteral("(status %1)").arg(status)));
    QCOMPARE(engine.storedHistory().size(), 1);

    // The next launch: nothing of the session is left to send or to resume.
    engine.destroyManager();
    upload = std::make_unique<UploadService>(uploadDependencies(engine, rig, deviceIds));
    engine.managerUploadQueue = upload.get();
    upload->start();
    QTRY_VERIFY(!upload->isProcessing());
    upload->stop();
    QVERIFY(!engine.createManager().hasInterruptedSession());
    QVERIFY(
        engine.store->pendingUploadTaskIds(sessionId, {UploadTaskType::StartSession}).isEmpty());
    QVERIFY(captures.entryList(QDir::Files).isEmpty());
    QVERIFY(m_standIn.receivedRequests(QStringLiteral("POST"), heartbeatPath).isEmpty());
    QVERIFY(m_standIn.receivedRequests(QString(), screenshotsPath).isEmpty());
}

void TestEngineUploadEndToEnd::aSessionTheServiceTookIsNeverRefused_data()
{
    QTest::addColumn<bool>("resumed");
    // How the first attempt of the start ends after the service took it: answered, its answer
    // lost, or a gateway's failure status.
    QTest::addColumn<int>("firstAttempt");
    QTest::addColumn<int>("laterStartStatus");
    QTest::addColumn<bool>("serviceHolds");
    QTest::addColumn<int>("twist");
    QTest::newRow("resumed, the start sent again answered 422")
        << true << int(Answered) << 422 << true << 0;
    QTest::newRow("resumed, the start sent again accepted")
        << true << int(Answered) << 200 << true << 0;
    QTest::newRow("first answer lost, the retry answered 422")
        << false << int(AnswerLost) << 422 << true << 0;
    QTest::newRow("first answer lost, killed, resumed, 422")
        << true << int(AnswerLost) << 422 << true << 0;
    QTest::newRow("a gateway's 504 after the service took the start, the retry answered 422")
        << false << 504 << 422 << true << 0;
    QTest::newRow("a gateway's 502 after the service took the start, the retry answered 422")
        << false << 502 << 422 << true << 0;
    QTest::newRow("409 to a start the service does not hold")
        << false << int(Answered) << 409 << false << 0;
    QTest::newRow("resumed, stopped while the start sent again is refused, 400 each time")
        << true << int(Answered) << 400 << true << int(StoppedBeforeTheStartSettles);
    QTest::newRow("resumed, the start sent again answered 500 every time")
        << true << int(Answered) << 500 << true << 0;
    QTest::newRow("resumed offline, stopped, relaunched online the next day, 422")
        << true << int(Answered) << 422 << true << int(OfflineUntilRelaunch);
    QTest::newRow("killed while the start is on its way, 422")
        << true << int(Answered) << 422 << true << int(KilledWhileTheStartIsOnItsWay);
    QTest::newRow("a running row left by an older version, 422")
        << true << int(Answered) << 422 << true << int(LeftByAnOlderVersion);
    QTest::newRow("409 to a start the service does not hold, heartbeats answered 422")
        << false << int(Answered) << 409 << false << int(HeartbeatsRefused);
}

// A start answered with a refusal or a 409 after the service took the session (its live
// heartbeat before a kill and a Resume, or a first start whose answer was lost, or was a gateway's
// failure, or whose process was killed while it was on its way) drops only that start: the session
// goes on and ends at the service, also when it is stopped before the start is settled. A start
// sent again that fails on and on holds back none of the session's heartbeats, captures or end.
// Where the service holds nothing, the heartbeat's 404, or its refusal, ends it as the refusal it
// was, never as a takeover. The day's clock counts the resumed session once.
void TestEngineUploadEndToEnd::aSessionTheServiceTookIsNeverRefused()
{
    QFETCH(bool, resumed);
    QFETCH(int, firstAttempt);
    const bool firstAnswerLost = firstAttempt != Answered;
    QFETCH(int, laterStartStatus);
    QFETCH(bool, serviceHolds);
    QFETCH(int, twist);
    const bool offline = twist & OfflineUntilRelaunch;
    const bool stoppedEarly = offline || (twist & StoppedBeforeTheStartSettles);
    const bool killedInFlight = twist & KilledWhileTheStartIsOnItsWay;
    QVERIFY(m_standIn.reset()); // the day's total counts every session the service holds
    UploadTestRig rig(m_standIn);
    const auto tokens = signInToStandIn(m_standIn);
    QVERIFY(tokens.has_value());
    rig.tokens.saveAuthTokens(*tokens);
    QVERIFY(recordAnHourElsewhereToday(m_standIn, true));
    const auto cleanUp = qScopeGuard([this] {
        m_standIn.clearResponses();
        recordAnHourElsewhereToday(m_standIn, false);
    });

    EngineFixture engine;
    prepareTwoDisplaysInUtc(engine);
    const Timestamp start = Timestamp::fromDateTime(
        QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(8, 0), QTimeZone::utc()));
    const auto setClock = [&](double secondsAfterStart) {
        engine.clock.set(start.addingSeconds(secondsAfterStart));
        rig.clock.set(engine.clock.now());
    };
    setClock(0);
    DeviceIdProvider deviceIds(engine.settings);
    auto upload = std::make_unique<UploadService>(uploadDependencies(engine, rig, deviceIds));
    engine.managerUploadQueue = upload.get();
    QSignalSpy takeovers(&NotificationHub::instance(),
                         &NotificationHub::sessionTakenOverByOtherDevice);
    QSignalSpy refusals(&NotificationHub::instance(), &NotificationHub::sessionStartRefused);
    const auto answerStartsWith = [this](int status) {
        return m_standIn.clearResponses() &&
               (status == 200 || m_standIn.setResponse(QStringLiteral("POST"), startPath, status,
                                                       QJsonValue(), StandInService::UntilCleared));
    };
    if (firstAttempt == AnswerLost)
        QVERIFY(m_standIn.loseNextAnswer(QStringLiteral("POST"), startPath,
                                         StandInService::UntilCleared));
    else if (firstAnswerLost)
        QVERIFY(m_standIn.setGatewayFailure(QStringLiteral("POST"), startPath, firstAttempt));
    else if (!resumed)
        QVERIFY(answerStartsWith(laterStartStatus));
    // The run to be killed sends nothing itself: its queue is held back as after an outage.
    for (int failure = 0; killedInFlight && failure < RetryManager::failuresBeforeCircuitOpens;
         ++failure)
        rig.retry.registerFailure(503);

    SessionManager *manager = &engine.createManager();
    manager->startTracking(RemoteProject{QStringLiteral("101"), QStringLiteral("Payroll")});
    const QUuid sessionId = manager->currentSession()->id;
    if (killedInFlight)
        QVERIFY(sendTheStartAndKillTheSender(engine, tokens->accessToken));
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), startPath, 1));
    QTRY_VERIFY(!upload->isProcessing());
    const auto runUntil = [&](double secondsAfterStart) {
        while (engine.clock.now() - start < secondsAfterStart) {
            setClock(engine.clock.now() - start + 1.0);
            manager->updateLiveMetrics();
        }
    };
    const auto captureAt = [&](double secondsAfterStart) {
        runUntil(secondsAfterStart);
        engine.captureService->tickNow();
    };
    const auto relaunchUploads = [&] {
        upload = std::make_unique<UploadService>(uploadDependencies(engine, rig, deviceIds));
        engine.managerUploadQueue = upload.get();
        rig.retry.registerSuccess();
        upload->start();
        upload->stop();
        QTRY_VERIFY(!upload->isProcessing());
    };

    if (firstAnswerLost && !resumed) {
        // The retry, once the lost answer's reschedule is due, is refused.
        QVERIFY(answerStartsWith(laterStartStatus));
        setClock(91);
        QCoro::waitFor(upload->processQueue());
    }
    // Heard by a live heartbeat before the kill, unless the start's answer was lost.
    const bool heardBeforeKill = resumed && !firstAnswerLost && !killedInFlight;
    if (heardBeforeKill) {
        captureAt(61);
        QVERIFY(m_standIn.waitForRequests(QString(), screenshotsPath, 2));
        QTRY_VERIFY(!upload->isProcessing());
    }
    if (resumed) {
        runUntil(120);
        // Killed: the next launch knows only what the database holds.
        engine.destroyManager();
        if (twist & LeftByAnOlderVersion) {
            upload.reset();
            QVERIFY(forgetTheStandings(engine));
        }
        QVERIFY(answerStartsWith(laterStartStatus));
        relaunchUploads();
        setClock(300);
        manager = &engine.createManager();
        QVERIFY(manager->hasInterruptedSession());
        // The launch's configuration brings the service's figure, which holds the session as
        // far as its heartbeat told.
        RemoteConfig config = EngineFixture::config(QStringLiteral("pause"), false, 100'000);
        config.appTimezone = QStringLiteral("UTC");
        config.todayTotalSeconds = 3600 + heldSession(m_standIn.sessions(), sessionId)
                                              .value(QStringLiteral("total_seconds"))
                                              .toInteger();
        config.todayDate = start.toDateTime().toUTC().date().toString(Qt::ISODate);
        manager->applyConfig(config);
        if (offline)
            QVERIFY(m_standIn.clearResponses() &&
                    m_standIn.dropNextConnection(QStringLiteral("POST"), startPath,
                                                 StandInService::UntilCleared));
        manager->resumeInterruptedSession();
        QTRY_VERIFY(!upload->isProcessing());
        QCoro::waitFor(upload->processQueue());
        // Whatever answered last, the session counts once: as far as the service heard it in
        // the figure, the rest on top. A version that kept no standing left no such count.
        QVERIFY(manager->isTracking());
        const double tracked = manager->currentSession()->totalSeconds(engine.clock.now());
        if (!(twist & LeftByAnOlderVersion))
            QCOMPARE(manager->todayTotalSeconds(), 3600.0 + tracked);
    }
    // Nothing is said or ended before the service's answer to a heartbeat.
    QVERIFY(manager->isTracking());
    QCOMPARE(refusals.count(), 0);

    if (stoppedEarly) {
        runUntil(360);
        manager->stopTracking(std::nullopt);
        QCoreApplication::processEvents(); // the pass the stop asks for
        QTRY_VERIFY(!upload->isProcessing());
        if (offline) {
            // Quit while offline; relaunched online the next day.
            engine.destroyManager();
            QVERIFY(answerStartsWith(laterStartStatus));
            setClock(86400 + 3600);
            relaunchUploads();
        }
    } else {
        // The next live heartbeat decides; the captures go once it was accepted.
        if (twist & HeartbeatsRefused)
            QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), heartbeatPath, 422, QJsonValue(),
                                          StandInService::UntilCleared));
        captureAt(400);
        if (!serviceHolds) {
            QTRY_COMPARE(refusals.count(), 1);
            QCOMPARE(refusals.at(0).at(1).toInt(), laterStartStatus);
            QVERIFY(!manager->isTracking());
            QCOMPARE(takeovers.count(), 0);
            QTRY_VERIFY(!upload->isProcessing());
            const auto history = engine.store->sessionHistory(start, start.addingSeconds(3600));
            QCOMPARE(history.size(), 1);
            QVERIFY(history.constFirst().refused);
            return;
        }
        QVERIFY(m_standIn.waitForRequests(QString(), screenshotsPath, heardBeforeKill ? 4 : 2));
        QTRY_VERIFY(!upload->isProcessing());
        manager->stopTracking(std::nullopt);
        QTRY_VERIFY(!upload->isProcessing());
    }
    // The start sent again is settled (each refusal after its back-off), then the end is sent.
    for (int pass = 0;
         pass < 8 && !upload->sessionStanding(sessionId).isSettledAgainst() &&
         heldSession(m_standIn.sessions(), sessionId).value(QStringLiteral("status")).toString() !=
             QStringLiteral("completed");
         ++pass) {
        setClock(engine.clock.now() - start + RetryManager::maximumOpenSeconds + 1);
        QCoro::waitFor(upload->processQueue());
    }
    const QJsonObject held = heldSession(m_standIn.sessions(), sessionId);
    QCOMPARE(held.value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
    const auto history = engine.store->sessionHistory(start, start.addingSeconds(3600));
    QCOMPARE(history.size(), 1);
    QVERIFY(!history.constFirst().refused);
    QCOMPARE(held.value(QStringLiteral("total_seconds")).toInteger(),
             qint64(history.constFirst().totalSeconds));
    const int screenshots = (heardBeforeKill ? 2 : 0) + (stoppedEarly ? 0 : 2);
    QCOMPARE(held.value(QStringLiteral("screenshots")).toInt(), screenshots);
    QCOMPARE(refusals.count() + takeovers.count(), 0);
}

QTEST_GUILESS_MAIN(TestEngineUploadEndToEnd)
#include "TestEngineUploadEndToEnd.moc"

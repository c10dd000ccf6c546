/*
 * Drives UploadService end to end against a local StandInService HTTP server, through an
 * UploadTestRig that owns the store, clock, retry manager, tokens, settings and capture folder.
 * initTestCase starts the server once and points the endpoints' environment variable at it. init
 * resets the server, builds a fresh rig and signs in, so every test starts with saved tokens and
 * no recorded requests. Tests queue tasks and run passes with runPass or processQueue, advancing
 * the rig clock past back-off and the circuit breaker. They then check the requests the server
 * recorded, the queue rows, the capture files and the NotificationHub signals.
 */
#include "foundation/NotificationHub.h"
#include "foundation/UuidText.h"
#include "store/StoreTestSupport.h"
#include "support/LogCapture.h"
#include "tracking/engine/EngineFixture.h"
#include "upload/UploadTestRig.h"

#include "app/config/APITimeZoneResolver.h"
#include "tracking/model/SegmentUtils.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Paths as the server records them; the screenshots path uses * so it matches any session id.
const QString startPath = QStringLiteral("hr/zuvevivezid/employees/sessions/start");
const QString heartbeatPath = QStringLiteral("hr/zuvevivezid/employees/sessions/heartbeat");
const QString batchPath = QStringLiteral("hr/zuvevivezid/employees/segments/batch");
const QString screenshotsPath = QStringLiteral("hr/zuvevivezid/employees/sessions/*/screenshots");

// One interval from start; an open session has no end, and a closed one ends after the given
// seconds. The other fields are fixed values that the bodies carry.
Session workedSession(const Timestamp &start, double seconds, bool open)
{
    Session session;
    session.id = QUuid::createUuid();
    session.deviceId = QStringLiteral("DEVICE-TEST");
    session.projectId = QStringLiteral("101");
    session.projectName = QStringLiteral("Payroll");
    session.intervals = {{QUuid::createUuid(), start,
                          open ? std::optional<Timestamp>() : start.addingSeconds(seconds)}};
    session.mouseCount = 40;
    session.keyboardCount = 60;
    session.activityScore = 75.0;
    return session;
}

// A task that sends nothing: a pass only settles it.
void enqueueMetadataTask(UploadTestRig &rig)
{
    UploadTask task;
    task.id = QUuid::createUuid();
    task.sessionId = QUuid::createUuid();
    task.type = UploadTaskType::Metadata;
    task.createdAt = rig.clock.now();
    task.priority = 1;
    rig.store->enqueueUploadTask(task);
}

// The reported total is read from the intervals: a closed workedSession of 600 seconds gives 600,
// the total_seconds the first test finds in the heartbeat.
Session completed(Session session)
{
    session.status = SessionStatus::Completed;
    session.reportedTotalSeconds = static_cast<qint64>(session.totalSeconds(Timestamp()));
    return session;
}

// Passed as both permission checks of the SessionManager in the last test, so tracking is never
// blocked by a permission.
bool allowed()
{
    return true;
}

} // namespace

class TestUploadService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void sessionArrivesInPriorityOrderAndRowsAndFilesGo();
    void closedSegmentsAreBatchedAndMarkedAsAccepted();
    void segmentThatGrewInFlightStaysPending();
    void finalHeartbeatWaitsWhileItsStartIsInBackOff();
    void serverErrorsBackOffThenOpenTheCircuit();
    void permanentRefusalsByTaskType();
    void queuedHeartbeatTakenOverCleansUpOnce();
    void liveHeartbeatTakeoverIsAnnouncedOncePerSession();
    void expiredTokenIsRefreshedOnceAndSentAgain();
    void passIsLimitedToTwentyTasks();
    void theEmptyQueueIsLoggedOncePerChange_data();
    void theEmptyQueueIsLoggedOncePerChange();
    void malformedAnswersDisturbNothing();
    void orphanSweepQueuesStrandedFilesAndExpiresOldOnes();
    void capturesFromBeforeEmployeesGoToTheFirstEmployeeSignedIn();
    void aSessionsBodiesKeepTheZoneItWasBegunIn_data();
    void aSessionsBodiesKeepTheZoneItWasBegunIn();
    void unreachableServiceIsOfflineWithoutPenalty();
    void offlineForADayThenEverythingArrivesOnce();
    void transientFailuresNeverDropASessionsOnlyCopy_data();
    void transientFailuresNeverDropASessionsOnlyCopy();
    void sessionDataUndeliverableForSevenDaysIsDropped();
    void refusalsTheServiceRepeatsEndAfterSixAttempts_data();
    void refusalsTheServiceRepeatsEndAfterSixAttempts();
    void anEndRefusedForGoodIsToldOnce_data();
    void anEndRefusedForGoodIsToldOnce();
    void aFullDiskSendsNoStartUnmarkedAndNoTaskTwice();
    void takenOverSessionLeavesNoUnqueuedCapture();
    void unreadableSuccessfulAnswerIsLogged();
    void sessionUploadWaitsForItsCompany();
    void signOutDuringAPassLeavesEachTaskWithItsEmployee_data();
    void signOutDuringAPassLeavesEachTaskWithItsEmployee();

private:
    // The server lives for the whole class; the rig is rebuilt for each test by init.
    StandInService m_standIn;
    std::unique_ptr<UploadTestRig> m_rig;
};

void TestUploadService::initTestCase()
{
    QVERIFY2(m_standIn.start(), qPrintable(m_standIn.errorString()));
    // The configured address is read once per process: every test of this class uses this one.
    qputenv(APIEndpoints::baseURLEnvironmentVariable, m_standIn.baseUrl().toString().toUtf8());
}

void TestUploadService::init()
{
    // Clears the server's routes and records before the new rig is built on it.
    QVERIFY(m_standIn.reset());
    m_rig = std::make_unique<UploadTestRig>(m_standIn);
    const auto tokens = signInToStandIn(m_standIn);
    QVERIFY(tokens.has_value());
    m_rig->tokens.saveAuthTokens(*tokens);
    // Drops the sign-in's own requests so that tests count only what the queue sends.
    QVERIFY(m_standIn.clearReceivedRequests());
}

void TestUploadService::sessionArrivesInPriorityOrderAndRowsAndFilesGo()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-600), 600, false);
    // Two captures with the same time on displays 0 and 1; each becomes its own screenshot task.
    const QString first = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    const QString second = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 1);

    // Queued in the reverse of their priority: the queue still sends start, heartbeat, files.
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();

    const QList<StandInReceivedRequest> received = m_standIn.receivedRequests();
    // Four requests: start, final heartbeat, then one request per capture.
    QCOMPARE(received.size(), 4);
    QCOMPARE(received.at(0).path, startPath);
    QCOMPARE(received.at(1).path, heartbeatPath);
    QVERIFY(received.at(2).path.endsWith(QStringLiteral("/screenshots")));
    QVERIFY(received.at(3).path.endsWith(QStringLiteral("/screenshots")));
    for (const auto &request : received) {
        QCOMPARE(request.status, 200);
        QVERIFY(
            request.header(QStringLiteral("authorization")).startsWith(QStringLiteral("Bearer ")));
        QCOMPARE(request.header(QStringLiteral("app-client")), QStringLiteral("ios"));
    }
    const QJsonObject heartbeat = received.at(1).json().toObject();
    QCOMPARE(heartbeat.value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
    QCOMPARE(heartbeat.value(QStringLiteral("total_seconds")).toInteger(), 600);
    QCOMPARE(received.at(2).parts.size(), 1);
    QCOMPARE(received.at(2).parts.at(0).name, QStringLiteral("screenshots[]"));
    // The uploaded file name begins with the session's id.
    QVERIFY(received.at(2).parts.at(0).fileName.startsWith(UuidText::format(session.id)));

    // A successful pass removes every row and deletes both capture files.
    QVERIFY(rig.queuedTasks().isEmpty());
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    const QJsonArray sessions = m_standIn.sessions();
    QCOMPARE(sessions.size(), 1);
}

void TestUploadService::closedSegmentsAreBatchedAndMarkedAsAccepted()
{
    UploadTestRig &rig = *m_rig;
    // Works out the segment still open at the rig's time, in the zone resolved from an empty id,
    // so that it can be written as the one not to send.
    const auto open = SegmentUtils::segmentDateAndNumber(
        rig.clock.now(), APITimeZoneResolver::resolvedTimeZone(QString()));
    rig.store->upsertActivitySegment(QStringLiteral("2024-05-01"), 3, 450, 700, 12, 30);
    rig.store->upsertActivitySegment(QStringLiteral("2024-05-01"), 4, 0, 600, 0, 0);
    rig.store->upsertActivitySegment(open.dayKey, open.number, 60, 60, 1, 1);

    // The pass itself notices the closed segments and queues their batch.
    rig.runPass();
    // Both closed segments go in a single batch request, in the order they were written.
    const auto batches = m_standIn.receivedRequests(QStringLiteral("POST"), batchPath);
    QCOMPARE(batches.size(), 1);
    const QJsonArray segments =
        batches.at(0).json().toObject().value(QStringLiteral("segments")).toArray();
    QCOMPARE(segments.size(), 2);
    const QJsonObject firstSegment = segments.at(0).toObject();
    QCOMPARE(firstSegment.value(QStringLiteral("activity_rate")).toDouble(), 75.0);
    QCOMPARE(firstSegment.value(QStringLiteral("non_idle_percent")).toDouble(), 100.0);
    QCOMPARE(segments.at(1).toObject().value(QStringLiteral("activity_rate")).toDouble(), 0.0);
    QCOMPARE(batches.at(0).json().toObject().value(QStringLiteral("device_uuid")).toString(),
             rig.deviceIds.current());

    // The open segment is never sent; the closed ones are no longer pending.
    QVERIFY(rig.store->pendingActivitySegmentsForUpload(open.dayKey, open.number).isEmpty());
    QVERIFY(rig.queuedTasks().isEmpty());
}

void TestUploadService::segmentThatGrewInFlightStaysPending()
{
    UploadTestRig &rig = *m_rig;
    const auto open = SegmentUtils::segmentDateAndNumber(
        rig.clock.now(), APITimeZoneResolver::resolvedTimeZone(QString()));
    rig.store->upsertActivitySegment(QStringLiteral("2024-05-01"), 3, 100, 100, 1, 1);
    rig.store->upsertActivitySegment(QStringLiteral("2024-05-01"), 4, 100, 100, 1, 1);
    // Holds the batch answer back so that the test can write to segment 4 while the request is in
    // flight.
    QVERIFY(m_standIn.setDelay(QStringLiteral("POST"), batchPath, 700));

    // The pass is started but not awaited; waitForRequests returns once the server has the batch.
    auto pass = rig.service->processQueue();
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), batchPath, 1));
    // The clock writes segment 4 again while the batch is on its way.
    rig.store->upsertActivitySegment(QStringLiteral("2024-05-01"), 4, 160, 160, 5, 9);
    QCoro::waitFor(pass);

    const auto pending = rig.store->pendingActivitySegmentsForUpload(open.dayKey, open.number);
    // Segment 3 was accepted; segment 4 stays pending with the value written during the flight,
    // 160, not the 100 that was sent.
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.at(0).segmentNumber, 4);
    QCOMPARE(pending.at(0).activeSeconds, 160);
}

void TestUploadService::finalHeartbeatWaitsWhileItsStartIsInBackOff()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-120), 120, false);
    // Every start is answered 503, so the start task goes into back-off.
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, 503));
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    QSignalSpy takeovers(&NotificationHub::instance(),
                         &NotificationHub::sessionTakenOverByOtherDevice);

    rig.runPass();
    // The start failed and waits; the heartbeat did not go out, so no 404 could be taken for a
    // takeover.
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), heartbeatPath).size(), 0);
    // Both the start and the final heartbeat are still queued.
    QCOMPARE(rig.queuedTasks().size(), 2);

    // Sixty seconds is enough for the start's back-off to end; the second start succeeds and the
    // heartbeat follows it in the same pass.
    rig.clock.advance(60);
    rig.runPass();
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), startPath).size(), 2);
    const auto heartbeats = m_standIn.receivedRequests(QStringLiteral("POST"), heartbeatPath);
    QCOMPARE(heartbeats.size(), 1);
    QCOMPARE(heartbeats.at(0).status, 200);
    // No takeover was announced, because no heartbeat was answered before the session existed on
    // the service.
    QCOMPARE(takeovers.count(), 0);
    QVERIFY(rig.queuedTasks().isEmpty());
}

void TestUploadService::serverErrorsBackOffThenOpenTheCircuit()
{
    UploadTestRig &rig = *m_rig;
    const Session started = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(started));
    rig.runPass();
    QVERIFY(m_standIn.clearReceivedRequests());
    // An empty method matches every method; the 500 stays until the responses are cleared.
    QVERIFY(m_standIn.setResponse(QString(), screenshotsPath, 500, QJsonValue(),
                                  StandInService::UntilCleared));
    const QUuid session = started.id;
    // Seven captures on displays 0 to 6, seven screenshot tasks.
    for (int display = 0; display < 7; ++display)
        rig.writeCapture(session, QStringLiteral("2024-05-01T02-30-00Z"), display);
    QCoro::waitFor(rig.service->enqueueScreenshotsForSession(session));

    rig.runPass();
    // Five failures, the fifth a 500: the circuit opens and the pass stops taking tasks.
    QCOMPARE(m_standIn.receivedRequests().size(), 5);
    QVERIFY(rig.retry.isCircuitOpen(rig.clock.now()));
    const QList<UploadTask> tasks = rig.queuedTasks();
    // All seven tasks remain: the five that were tried have retryCount 1, and the two left untried
    // have 0.
    QCOMPARE(tasks.size(), 7);
    int retried = 0;
    for (const UploadTask &task : tasks)
        retried += task.retryCount == 1 ? 1 : 0;
    QCOMPARE(retried, 5);

    // While open, a pass takes nothing; once its minute is over, the next failure reopens it
    // for two.
    rig.runPass();
    QCOMPARE(m_standIn.receivedRequests().size(), 5);
    // Sixty-six seconds takes the clock past the one-minute open window, so one task is tried and
    // fails.
    rig.clock.advance(66);
    rig.runPass();
    QCOMPARE(m_standIn.receivedRequests().size(), 6);
    // The failure after the window reopens the circuit for 120 seconds from now.
    QCOMPARE(*rig.retry.circuitOpenUntil() - rig.clock.now(), 120.0);

    // The service recovers: a success closes the circuit and resets the counts.
    QVERIFY(m_standIn.clearResponses());
    // Moves past the two-minute window so that the pass can reach the recovered service.
    rig.clock.advance(121);
    rig.runPass();
    QVERIFY(!rig.retry.isCircuitOpen(rig.clock.now()));
    // A success also resets the count of consecutive failures to zero.
    QCOMPARE(rig.retry.consecutiveFailures(), 0);
}

void TestUploadService::permanentRefusalsByTaskType()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();

    // A screenshot refused with 422 goes with its file; one answered 404 is retried.
    const QString refused = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    QVERIFY(m_standIn.setResponse(QString(), screenshotsPath, 422));
    QCoro::waitFor(rig.service->enqueueScreenshotsForSession(session.id));
    rig.runPass();
    // A 422 on a screenshot removes both the task and its file, as drop(422, true) in the status
    // table.
    QVERIFY(!QFileInfo::exists(refused));
    QVERIFY(rig.queuedTasks().isEmpty());

    const QString kept = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-40-00Z"), 0);
    QVERIFY(m_standIn.setResponse(QString(), screenshotsPath, 404));
    QCoro::waitFor(rig.service->enqueueScreenshotsForSession(session.id));
    rig.runPass();
    // The 404 keeps the file and the task, whose retryCount is now 1.
    QVERIFY(QFileInfo::exists(kept));
    const QList<UploadTask> tasks = rig.queuedTasks();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.at(0).retryCount, 1);

    // A start answered 409 is one the service holds already; one refused with 400 is retried.
    const Session another = workedSession(rig.clock.now(), 10, true);
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, 409));
    QCoro::waitFor(rig.service->enqueueSessionStart(another));
    rig.clock.advance(10);
    rig.runPass();
    // A 409 on a start is alreadyHeld, so the start task leaves the queue as if it had been
    // accepted.
    QVERIFY(rig.store->pendingUploadTaskIds(another.id, {UploadTaskType::StartSession}).isEmpty());
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, 400));
    QCoro::waitFor(rig.service->enqueueSessionStart(another));
    rig.runPass();
    // A 400 on a start keeps the task queued for another attempt.
    QCOMPARE(rig.store->pendingUploadTaskIds(another.id, {UploadTaskType::StartSession}).size(), 1);
}

void TestUploadService::queuedHeartbeatTakenOverCleansUpOnce()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    // From here the server treats the session as taken over by another device.
    QVERIFY(m_standIn.markSessionTakenOver(session.id));
    const QString capture = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    QSignalSpy takeovers(&NotificationHub::instance(),
                         &NotificationHub::sessionTakenOverByOtherDevice);

    // The final heartbeat of the completed session is what meets the takeover.
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    rig.runPass();
    QCOMPARE(takeovers.count(), 1);
    QCOMPARE(takeovers.at(0).at(0).value<QUuid>(), session.id);
    // The signal carries the session id and the status that told of the takeover, 409.
    QCOMPARE(takeovers.at(0).at(1).toInt(), 409);
    // The taken-over heartbeat is removed from the queue, and the session's standing records the
    // takeover.
    QVERIFY(rig.store->pendingUploadTaskIds(session.id, {UploadTaskType::Heartbeat}).isEmpty());
    QCOMPARE(rig.service->sessionStanding(session.id).stage(), SessionStanding::Stage::TakenOver);
}

void TestUploadService::liveHeartbeatTakeoverIsAnnouncedOncePerSession()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    QSignalSpy totals(&NotificationHub::instance(), &NotificationHub::serverTodayTotalDidUpdate);
    // A live heartbeat returns true on success and posts the server's today total once.
    QVERIFY(QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    QCOMPARE(totals.count(), 1);

    QVERIFY(m_standIn.markSessionTakenOver(session.id));
    QSignalSpy takeovers(&NotificationHub::instance(),
                         &NotificationHub::sessionTakenOverByOtherDevice);
    // Two failing heartbeats after the takeover announce it only once for the session.
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    QCOMPARE(takeovers.count(), 1);

    // Another status is a plain failure: nothing announced, the queue untouched.
    const Session other = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(other));
    rig.runPass();
    // A 500 on the live heartbeat only fails the call and writes the log line below.
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), heartbeatPath, 500));
    LogCapture log;
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(other)));
    QCOMPARE(takeovers.count(), 1);
    QVERIFY(log.contains(QStringLiteral("uploadHeartbeatNow failed:")));
}

void TestUploadService::expiredTokenIsRefreshedOnceAndSentAgain()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    // The server refuses access tokens until a refresh, so the first start is answered 401.
    QVERIFY(m_standIn.rejectAccessTokensUntilRefresh());
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    // One refresh, then the same body is sent again with a different authorization header and
    // accepted.
    QCOMPARE(rig.refresher->calls(), 1);
    const auto starts = m_standIn.receivedRequests(QStringLiteral("POST"), startPath);
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts.at(0).status, 401);
    QCOMPARE(starts.at(1).status, 200);
    QCOMPARE(starts.at(1).body, starts.at(0).body);
    QVERIFY(starts.at(1).header(QStringLiteral("authorization")) !=
            starts.at(0).header(QStringLiteral("authorization")));
    QVERIFY(rig.queuedTasks().isEmpty());
}

void TestUploadService::passIsLimitedToTwentyTasks()
{
    UploadTestRig &rig = *m_rig;
    // Twenty-five metadata tasks, more than one pass takes.
    for (int i = 0; i < 25; ++i) {
        enqueueMetadataTask(rig);
    }
    LogCapture log;
    QSignalSpy passes(rig.service.get(), &UploadService::passFinished);
    rig.runPass();
    // passFinished carries the number of tasks the pass took: 20, then the remaining 5.
    QCOMPARE(passes.takeFirst().at(0).toInt(), 20);
    rig.runPass();
    QCOMPARE(passes.takeFirst().at(0).toInt(), 5);
    // Neither pass that took tasks logs the empty queue; only the third pass, which finds nothing,
    // logs it once.
    QVERIFY(!log.contains(QStringLiteral("processQueue: no tasks in queue")));
    rig.runPass();
    QCOMPARE(log.count(QStringLiteral("processQueue: no tasks in queue")), 1);
    // Metadata tasks are settled without any request.
    QVERIFY(m_standIn.receivedRequests().isEmpty());
}

void TestUploadService::theEmptyQueueIsLoggedOncePerChange_data()
{
    // The counts after each pass are cumulative. For "empty, tasks, empty" (0, 1, 0, 0) the lines
    // are 1, 1, 2, 2: the line is written when the queue is first found empty and again only after
    // tasks have come and gone.
    QTest::addColumn<QList<int>>("tasksBeforeEachPass");
    QTest::addColumn<QList<int>>("linesAfterEachPass");

    QTest::newRow("empty at every pass") << QList<int>{0, 0, 0} << QList<int>{1, 1, 1};
    QTest::newRow("empty, tasks, empty") << QList<int>{0, 1, 0, 0} << QList<int>{1, 1, 2, 2};
    QTest::newRow("tasks first, then empty") << QList<int>{2, 0, 0} << QList<int>{0, 1, 1};
    QTest::newRow("tasks at every pass") << QList<int>{1, 3, 1} << QList<int>{0, 0, 0};
    QTest::newRow("emptied again and again")
        << QList<int>{1, 0, 1, 0, 1, 0} << QList<int>{0, 1, 1, 2, 2, 3};
}

// The 30-second pass finds the queue empty for most of a day; the line says when it became so.
void TestUploadService::theEmptyQueueIsLoggedOncePerChange()
{
    QFETCH(QList<int>, tasksBeforeEachPass);
    QFETCH(QList<int>, linesAfterEachPass);
    UploadTestRig &rig = *m_rig;
    LogCapture log;
    QSignalSpy passes(rig.service.get(), &UploadService::passFinished);
    for (qsizetype pass = 0; pass < tasksBeforeEachPass.size(); ++pass) {
        for (int i = 0; i < tasksBeforeEachPass.at(pass); ++i) {
            enqueueMetadataTask(rig);
        }
        rig.runPass();
        // Each pass takes exactly the tasks queued just before it.
        QCOMPARE(passes.takeFirst().at(0).toInt(), tasksBeforeEachPass.at(pass));
        QCOMPARE(log.count(QStringLiteral("processQueue: no tasks in queue")),
                 linesAfterEachPass.at(pass));
    }
}

void TestUploadService::malformedAnswersDisturbNothing()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QSignalSpy totals(&NotificationHub::instance(), &NotificationHub::serverTodayTotalDidUpdate);
    // The start gets an answer that cannot be parsed, and the heartbeat's today total is a string
    // rather than a number.
    QVERIFY(m_standIn.setMalformedResponse(QStringLiteral("POST"), startPath));
    QVERIFY(m_standIn.setResponse(
        QStringLiteral("POST"), heartbeatPath, 200,
        QJsonObject{{QStringLiteral("data"),
                     QJsonObject{{QStringLiteral("today_total_seconds"), QStringLiteral("lots")},
                                 {QStringLiteral("today_date"), QStringLiteral("2024-05-01")}}}}));
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    rig.runPass();
    // A 2xx answer is a success whatever its body; a total that does not decode is not posted.
    QVERIFY(rig.queuedTasks().isEmpty());
    // No total is posted from an undecodable body.
    QCOMPARE(totals.count(), 0);
}

void TestUploadService::orphanSweepQueuesStrandedFilesAndExpiresOldOnes()
{
    UploadTestRig &rig = *m_rig;
    const Session started = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(started));
    rig.runPass();
    const QUuid session = started.id;
    const QString stranded = rig.writeCapture(session, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    // This capture's modification time is set to 604,801 seconds back, one second over seven days,
    // so the sweep expires it.
    const QString expired = rig.writeCapture(session, QStringLiteral("2024-05-01T02-20-00Z"), 0);
    QFile old(expired);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(rig.clock.now().addingSeconds(-604'801).toDateTime(),
                            QFileDevice::FileModificationTime));
    old.close();

    // start runs the sweep and begins a pass, and stop follows at once; the test then waits for
    // the server to receive the upload and for processing to end.
    rig.service->start();
    rig.service->stop();
    // The expired file is already gone once start and stop have returned.
    QVERIFY(!QFileInfo::exists(expired));
    // The sweep queued the stranded file and the first pass of start() sent it.
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), screenshotsPath, 1));
    QTRY_VERIFY(!rig.service->isProcessing());
    QVERIFY(!QFileInfo::exists(stranded));
}

void TestUploadService::capturesFromBeforeEmployeesGoToTheFirstEmployeeSignedIn()
{
    UploadTestRig &rig = *m_rig;
    // With the server's address set, the domain key comes from that address.
    rig.domainStorage.setBaseURL(m_standIn.baseUrl());
    // Tracked and captured under the company alone, as before employees were told apart.
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    const QString capture = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    // The capture sits in a folder named by the company's domain key alone.
    QVERIFY(capture.contains(QLatin1Char('/') + rig.domainStorage.domainKey() + QLatin1Char('/')));

    // Naming an employee moves the capture folder elsewhere; the sweep still finds the older file
    // and sends it.
    rig.domainStorage.setEmployee(StandInService::demoEmail());
    QVERIFY(rig.capturesFolder() != QFileInfo(capture).path());
    rig.service->start();
    rig.service->stop();
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), screenshotsPath, 1));
    QTRY_VERIFY(!rig.service->isProcessing());
    QVERIFY(!QFileInfo::exists(capture));
}

void TestUploadService::aSessionsBodiesKeepTheZoneItWasBegunIn_data()
{
    QTest::addColumn<QString>("begunIn");
    QTest::addColumn<QString>("offset");
    // A zone kept in the session wins over the configured one; with no zone kept, the configured
    // Asia/Kathmandu gives +05:45.
    QTest::newRow("begun in another zone than now") << "Asia/Tokyo"
                                                    << "+09:00";
    QTest::newRow("stored before its zone was kept") << QString() << "+05:45";
}

// The company's zone changes while the session runs (a refreshed configuration, a sign-in ended
// into the device's zone): its start and final heartbeat still say the times it was begun with.
void TestUploadService::aSessionsBodiesKeepTheZoneItWasBegunIn()
{
    QFETCH(QString, begunIn);
    QFETCH(QString, offset);
    UploadTestRig &rig = *m_rig;
    Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    session.apiTimeZoneId = begunIn;
    // The configured zone differs from the one the session was begun in.
    rig.settings.setString(QString::fromLatin1(APITimeZoneResolver::storageKey),
                           QStringLiteral("Asia/Kathmandu"));
    const auto startOf = [](const std::optional<QByteArray> &body) {
        return QJsonDocument::fromJson(body.value_or(QByteArray()))
            .object()
            .value(QStringLiteral("started_at"))
            .toString();
    };
    // Both bodies are built without sending and their started_at offsets are read.
    QVERIFY(startOf(rig.service->sessionStartTask(session)->jsonPayload).endsWith(offset));
    QVERIFY(startOf(rig.service->finalHeartbeatTask(session).jsonPayload).endsWith(offset));
    // A JSON round trip keeps the session unchanged, including its zone id.
    QCOMPARE(Session::fromJson(session.toJson()), std::optional<Session>(session));
}

void TestUploadService::unreachableServiceIsOfflineWithoutPenalty()
{
    UploadTestRig &rig = *m_rig;
    // A company address on a port nobody listens on: the connection is refused.
    rig.domainStorage.setBaseURL(QUrl(QStringLiteral("https://127.0.0.1:1/api/v1/")));
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    // A fraction of 0.5 puts the offline delay in the middle of its 60 to 90 second range, at 75
    // seconds.
    rig.random.setFraction(0.5);
    rig.runPass();

    const QList<UploadTask> tasks = rig.queuedTasks();
    QCOMPARE(tasks.size(), 1);
    // An offline failure counts as neither a retry nor a consecutive failure.
    QCOMPARE(tasks.at(0).retryCount, 0);
    QCOMPARE(rig.retry.consecutiveFailures(), 0);
    // Due again 75 s later (60 to 90), not before.
    rig.clock.advance(74);
    QVERIFY(!rig.store->nextUploadTask(rig.clock.now()).has_value());
    rig.clock.advance(1);
    QVERIFY(rig.store->nextUploadTask(rig.clock.now()).has_value());
}

void TestUploadService::offlineForADayThenEverythingArrivesOnce()
{
    UploadTestRig &rig = *m_rig;
    // Offline: the company's address is one nobody answers on (same host, so same domain).
    rig.domainStorage.setBaseURL(QUrl(QStringLiteral("https://127.0.0.1:1/api/v1/")));
    QList<Session> sessions;
    int captures = 0;
    for (int hour = 0; hour < 8; ++hour) {
        const Session session =
            workedSession(rig.clock.now().addingSeconds(-3600.0 * (8 - hour)), 3000, false);
        sessions.append(session);
        QCoro::waitFor(rig.service->enqueueSessionStart(session));
        for (int display = 0; display < 6; ++display, ++captures)
            rig.writeCapture(session.id, QStringLiteral("2024-05-01T0%1-00-00Z").arg(hour),
                             display);
        QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    }
    // A simulated day of passes, 30 s to 90 s apart, all failing for want of a network.
    for (int pass = 0; pass < 40; ++pass) {
        rig.runPass();
        // Forty passes 2160 seconds apart cover 86,400 seconds, one day.
        rig.clock.advance(2160);
    }
    QVERIFY(m_standIn.receivedRequests().isEmpty());
    const QList<UploadTask> waiting = rig.queuedTasks();
    // A start and a final heartbeat per session plus every capture: 8 * 2 + 48 = 64 tasks, none of
    // them retried.
    QCOMPARE(waiting.size(), 8 * 2 + captures);
    for (const UploadTask &task : waiting)
        QCOMPARE(task.retryCount, 0);

    // Back online: passes drain the queue, 20 tasks at a time.
    rig.domainStorage.setBaseURL(m_standIn.baseUrl());
    for (int pass = 0; pass < 10 && !rig.queuedTasks().isEmpty(); ++pass) {
        // Ninety-one seconds is past the longest offline delay, so every task is due at each pass;
        // four passes of 20 clear the 64 tasks.
        rig.clock.advance(91);
        rig.runPass();
    }
    QVERIFY(rig.queuedTasks().isEmpty());
    const QList<StandInReceivedRequest> received = m_standIn.receivedRequests();
    QCOMPARE(received.size(), 8 * 2 + captures);
    QSet<QString> uniqueBodies;
    for (const auto &request : received) {
        QCOMPARE(request.status, 200);
        // The path, body and first file name identify a task, so a duplicate key means the same
        // task went out twice.
        const QString key = request.path + QString::fromUtf8(request.body) +
                            (request.parts.isEmpty() ? QString() : request.parts.at(0).fileName);
        QVERIFY2(!uniqueBodies.contains(key), "a task was sent twice");
        uniqueBodies.insert(key);
    }
    QCOMPARE(m_standIn.sessions().size(), 8);
}

void TestUploadService::transientFailuresNeverDropASessionsOnlyCopy_data()
{
    QTest::addColumn<bool>("finalHeartbeat");
    QTest::addColumn<bool>("untrustedCertificate");
    QTest::newRow("start, 503") << false << false;
    QTest::newRow("final heartbeat, 503") << true << false;
    QTest::newRow("start, certificate not trusted") << false << true;
    QTest::newRow("final heartbeat, certificate not trusted") << true << true;
}

void TestUploadService::transientFailuresNeverDropASessionsOnlyCopy()
{
    QFETCH(bool, finalHeartbeat);
    QFETCH(bool, untrustedCertificate);
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    if (finalHeartbeat) {
        rig.runPass();
        QCOMPARE(m_standIn.sessions().size(), 1);
        QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    }
    const QString path = finalHeartbeat ? heartbeatPath : startPath;

    // The same queue behind a client that trusts only the system's authorities, as behind a
    // captive portal: every handshake with the stand-in fails.
    UploadHttpClient untrusting(rig.endpoints, rig.tokens, rig.refresher.get(), TlsConfiguration());
    // A second service over the same store, retry manager and clock, differing only in its HTTP
    // client.
    UploadService behindPortal(UploadService::Dependencies{
        *rig.store, untrusting, rig.retry, rig.settings, rig.deviceIds, rig.clock, rig.random,
        [&rig] { return rig.domainStorage.partitionKey(); },
        rig.folder.filePath(QStringLiteral("captures")), nullptr});
    UploadService &service = untrustedCertificate ? behindPortal : *rig.service;
    if (!untrustedCertificate)
        QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), path, 503, QJsonValue(),
                                      StandInService::UntilCleared));

    // Ten passes, each after the back-off and the circuit breaker have let the task through.
    for (int pass = 0; pass < 10; ++pass) {
        QCoro::waitFor(service.processQueue());
        // One second past the longest open window, so that the circuit breaker lets the task
        // through at the next pass.
        rig.clock.advance(RetryManager::maximumOpenSeconds + 1);
    }
    const QList<UploadTask> waiting = rig.queuedTasks();
    QCOMPARE(waiting.size(), 1);
    // After ten failures the task is still queued with retryCount 10: transient failures never end
    // it.
    QCOMPARE(waiting.at(0).retryCount, 10);

    QVERIFY(m_standIn.clearResponses());
    // The rig's own service, whose client trusts the server, delivers it once the 503 is cleared.
    rig.runPass();
    QVERIFY(rig.queuedTasks().isEmpty());
    QCOMPARE(m_standIn.sessions().size(), 1);
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), path, 1));
}

void TestUploadService::sessionDataUndeliverableForSevenDaysIsDropped()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, 503, QJsonValue(),
                                  StandInService::UntilCleared));
    rig.runPass();
    QCOMPARE(rig.queuedTasks().size(), 1);

    // One second past the expiry age; the next pass drops the task and logs why.
    rig.clock.advance(UploadService::captureExpirySeconds + 1);
    LogCapture log;
    rig.runPass();
    QVERIFY(rig.queuedTasks().isEmpty());
    QVERIFY(log.contains(QStringLiteral("could not be delivered for seven days")));
}

void TestUploadService::refusalsTheServiceRepeatsEndAfterSixAttempts_data()
{
    QTest::addColumn<bool>("finalHeartbeat");
    QTest::addColumn<int>("status");
    // outageAttempts is the number of passes answered 503 before the refusal starts; dropped tells
    // whether the task ends.
    QTest::addColumn<int>("outageAttempts");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("start, 400") << false << 400 << 0 << true;
    QTest::newRow("start, 403") << false << 403 << 0 << true;
    QTest::newRow("start, 410") << false << 410 << 0 << true;
    QTest::newRow("final heartbeat, 403") << true << 403 << 0 << true;
    QTest::newRow("final heartbeat, 410") << true << 410 << 0 << true;
    // An hour of 503 spends none of the six attempts a refusal gets; a start may have reached the
    // service behind any of them, so its refusal waits for the answer to a heartbeat.
    QTest::newRow("start, 403 after an outage") << false << 403 << 13 << true;
    QTest::newRow("final heartbeat, 403 after an outage") << true << 403 << 13 << true;
    // Answers that may change when asked again keep the only copy as a server error does.
    QTest::newRow("start, 408") << false << 408 << 0 << false;
    QTest::newRow("start, 429") << false << 429 << 0 << false;
    QTest::newRow("final heartbeat, 429") << true << 429 << 0 << false;
}

void TestUploadService::refusalsTheServiceRepeatsEndAfterSixAttempts()
{
    QFETCH(bool, finalHeartbeat);
    QFETCH(int, status);
    QFETCH(int, outageAttempts);
    QFETCH(bool, dropped);
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    if (finalHeartbeat) {
        rig.runPass();
        QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    }
    const QString path = finalHeartbeat ? heartbeatPath : startPath;
    const QString taskId = UuidText::format(rig.queuedTasks().at(0).id);
    QSignalSpy refusals(&NotificationHub::instance(), &NotificationHub::sessionStartRefused);
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), path, 503, QJsonValue(),
                                  StandInService::UntilCleared));

    LogCapture log;
    // The switch from 503 to the refusal happens at pass outageAttempts, so the loop always ends
    // with eight passes of the refusal.
    for (int pass = 0; pass < outageAttempts + 8; ++pass) {
        if (pass == outageAttempts) {
            QVERIFY(m_standIn.clearResponses());
            QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), path, status, QJsonValue(),
                                          StandInService::UntilCleared));
        }
        rig.runPass();
        rig.clock.advance(RetryManager::maximumOpenSeconds + 1);
    }
    // A refusal ends the task after six requests, while 408 and 429 are still queued after all
    // eight.
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), path).size(),
             outageAttempts + (dropped ? 6 : 8));
    QCOMPARE(rig.queuedTasks().isEmpty(), dropped);
    QCOMPARE(log.contains(QStringLiteral("Task %1 type=%2 exceeded max retries (last status %3)")
                              .arg(taskId, finalHeartbeat ? QStringLiteral("heartbeat")
                                                          : QStringLiteral("startSession"))
                              .arg(status)),
             dropped);
    if (!dropped) {
        QCOMPARE(rig.queuedTasks().at(0).retryCount, 8);
        return;
    }
    // Only a start refused for good says that the session never reached the service.
    const bool mayHaveReached = outageAttempts > 0;
    // Only a start refused with no outage is told at once; a refused heartbeat tells no start
    // refusal.
    QCOMPARE(refusals.count(), finalHeartbeat || mayHaveReached ? 0 : 1);
    if (finalHeartbeat)
        return;
    QVERIFY(m_standIn.clearResponses());
    // The service, which holds nothing of the session, answers its heartbeat 404: the refusal.
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    QCOMPARE(refusals.size(), 1);
    // The signal carries the session id, the refusal's status and the partition key.
    QCOMPARE(refusals.at(0), (QVariantList{QVariant::fromValue(session.id), status,
                                           rig.domainStorage.partitionKey()}));
    // Once refused, its live heartbeat is never sent: the 404 would only read as a takeover.
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    // When the refusal was told at once, neither call sends a heartbeat; after an outage only the
    // first one does.
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), heartbeatPath).size(),
             mayHaveReached ? 1 : 0);
}

void TestUploadService::anEndRefusedForGoodIsToldOnce_data()
{
    QTest::addColumn<bool>("carriedOver");
    QTest::newRow("a session the service is known to hold") << false;
    // A version that kept no standing: the record reads that the start may have reached it.
    QTest::newRow("stopped before an upgrade") << true;
}

void TestUploadService::anEndRefusedForGoodIsToldOnce()
{
    QFETCH(bool, carriedOver);
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    if (carriedOver) {
        // A standing of unknown, reloaded by a new service, stands for a record that may have
        // reached the service.
        rig.store->saveSessionStanding(
            SessionStanding::unknown(session.id, rig.domainStorage.partitionKey()));
        rig.relaunchService();
    }
    QSignalSpy endRefusals(&NotificationHub::instance(), &NotificationHub::sessionEndRefused);
    QSignalSpy refusals(&NotificationHub::instance(), &NotificationHub::sessionStartRefused);
    QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), heartbeatPath, 422, QJsonValue(),
                                  StandInService::UntilCleared));
    // Two passes against the 422 still tell the end refusal only once, and no start refusal is
    // told.
    rig.runPass();
    rig.runPass();
    QCOMPARE(endRefusals.count(), 1);
    QCOMPARE(endRefusals.at(0).at(1).toInt(), 422);
    QCOMPARE(refusals.count(), 0);
}

// Writes fail as on a full disk: a start goes out only once the mark that it may reach the
// service is written, and a task the service took is not sent again while its row stays.
void TestUploadService::aFullDiskSendsNoStartUnmarkedAndNoTaskTwice()
{
    UploadTestRig &rig = *m_rig;
    // Opens the rig's database file directly, so that triggers can make queue writes fail.
    RawDatabase raw(rig.folder.filePath(QStringLiteral("zuvevivezid.sqlite")));
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    // Each trigger aborts the named statement on upload_queue with a full-disk error.
    const auto failWrites = [&raw](const char *event) {
        return raw.execute(QByteArray("CREATE TRIGGER full_disk_") + event + " BEFORE " + event +
                           " ON upload_queue BEGIN SELECT RAISE(ABORT, 'database or disk is "
                           "full'); END;");
    };
    QVERIFY(failWrites("UPDATE"));
    rig.runPass();
    // With updates failing no start is sent, because its mark cannot be written first.
    QVERIFY(m_standIn.receivedRequests(QStringLiteral("POST"), startPath).isEmpty());
    QVERIFY(raw.execute("DROP TRIGGER full_disk_UPDATE;"));
    rig.runPass();
    // Once updates work again, the start goes out exactly once.
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), startPath).size(), 1);

    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    // Now updates and deletes both fail, so an accepted heartbeat cannot leave the queue.
    QVERIFY(failWrites("UPDATE") && failWrites("DELETE"));
    for (int pass = 0; pass < 3; ++pass) {
        rig.runPass();
        // Each advance is one loop pause, converted from milliseconds to seconds.
        rig.clock.advance(UploadService::loopPauseMilliseconds / 1000.0);
    }
    QVERIFY(raw.execute("DROP TRIGGER full_disk_UPDATE; DROP TRIGGER full_disk_DELETE;"));
    rig.runPass();
    QVERIFY(rig.queuedTasks().isEmpty());
    // Once writes work again the row is cleared, and the heartbeat reached the server only once in
    // all four passes.
    QCOMPARE(m_standIn.receivedRequests(QStringLiteral("POST"), heartbeatPath).size(), 1);
}

void TestUploadService::takenOverSessionLeavesNoUnqueuedCapture()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    const QString queued = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-20-00Z"), 0);
    QCoro::waitFor(rig.service->enqueueScreenshotsForSession(session.id));
    // Written after the enqueue, so this capture has no task; the other session's capture must
    // survive.
    const QString last = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    const Session other = workedSession(rig.clock.now().addingSeconds(-60), 60, true);
    const QString othersCapture =
        rig.writeCapture(other.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);

    QVERIFY(m_standIn.markSessionTakenOver(session.id));
    // The takeover is learned from the live heartbeat, which returns false.
    QVERIFY(!QCoro::waitFor(rig.service->uploadHeartbeatNow(session)));
    QCOMPARE(rig.service->sessionStanding(session.id).stage(), SessionStanding::Stage::TakenOver);
    // The unqueued capture of the taken-over session is deleted, while the queued one and the
    // other session's capture are kept.
    QVERIFY(!QFileInfo::exists(last));
    QVERIFY(QFileInfo::exists(queued));
    QVERIFY(QFileInfo::exists(othersCapture));

    // The next launch's sweep finds nothing of the taken-over session to send.
    QVERIFY(m_standIn.clearReceivedRequests());
    rig.service->start();
    rig.service->stop();
    QTRY_VERIFY(!rig.service->isProcessing());
    // After the sweep, any part whose name carries the last capture's time must belong to the
    // other session.
    for (const StandInReceivedRequest &request : m_standIn.receivedRequests()) {
        for (const auto &part : request.parts)
            QVERIFY(!part.fileName.contains(QStringLiteral("02-30-00")) ||
                    part.fileName.startsWith(UuidText::format(other.id)));
    }
}

void TestUploadService::unreadableSuccessfulAnswerIsLogged()
{
    UploadTestRig &rig = *m_rig;
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QVERIFY(m_standIn.setMalformedResponse(QStringLiteral("POST"), startPath));
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    LogCapture log;
    rig.runPass();
    // An unreadable answer to a successful start still settles the task, and the failure to read
    // it is logged.
    QVERIFY(rig.queuedTasks().isEmpty());
    QVERIFY(log.contains(QStringLiteral("The answer to start-session could not be read")));
}

void TestUploadService::sessionUploadWaitsForItsCompany()
{
    UploadTestRig &rig = *m_rig;
    rig.domainStorage.setBaseURL(m_standIn.baseUrl());
    const Session session = workedSession(rig.clock.now().addingSeconds(-60), 60, false);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    rig.runPass();
    const QString company = rig.domainStorage.domainKey();
    // The company key comes from the server's address rather than the "global" default.
    QVERIFY(company != QLatin1String("global"));
    const QString capture = rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-30-00Z"), 0);
    QVERIFY(m_standIn.clearReceivedRequests());

    // Signed out (no company address) when the session's final upload is queued.
    rig.domainStorage.setBaseURL(std::nullopt);
    // The upload is queued under the company passed in, although no company is signed in.
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session), company));
    rig.runPass();
    // Nothing is sent, and the queue seen without that company is empty.
    QVERIFY(m_standIn.receivedRequests().isEmpty());
    QVERIFY(rig.queuedTasks().isEmpty());

    // The same company signed in again: its heartbeat and capture go out with its token.
    rig.domainStorage.setBaseURL(m_standIn.baseUrl());
    rig.runPass();
    QVERIFY(rig.queuedTasks().isEmpty());
    const QList<StandInReceivedRequest> received = m_standIn.receivedRequests();
    // The heartbeat and the capture go out once the company signs in again.
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).path, heartbeatPath);
    QCOMPARE(received.at(0).status, 200);
    QCOMPARE(received.at(1).status, 200);
    QVERIFY(!QFileInfo::exists(capture));
}

// One employee's pass is under way when they sign out and a colleague signs in: the task in
// flight is settled for its own employee, nothing of theirs goes out with the colleague's token,
// and the rest goes out when they are back.
void TestUploadService::signOutDuringAPassLeavesEachTaskWithItsEmployee_data()
{
    QTest::addColumn<int>("startStatus");
    QTest::addColumn<bool>("colleagueTracks");
    QTest::newRow("the start accepted") << 200 << false;
    // What the refused session leaves goes from its own employee's queue and folder; its history
    // row is noted as refused, and only its own employee is told, once they are back.
    QTest::newRow("the start refused") << 422 << false;
    QTest::newRow("the start refused while the colleague tracks") << 422 << true;
}

void TestUploadService::signOutDuringAPassLeavesEachTaskWithItsEmployee()
{
    QFETCH(int, startStatus);
    QFETCH(bool, colleagueTracks);
    UploadTestRig &rig = *m_rig;
    // The engine of the computer both take turns at, over the rig's database, sign-in and uploads.
    EngineFixture parts;
    SessionManager engine({*rig.store, rig.settings, rig.clock, *rig.service, *parts.tracker,
                           *parts.idleDetector, *parts.captureService, rig.domainStorage,
                           SessionManager::PermissionChecks{allowed, allowed}});
    QSignalSpy told(&engine, &SessionManager::sessionRefusedByService);
    // Signs in as the given employee against the server and saves that employee's tokens.
    const auto signIn = [&](const QString &email) {
        rig.domainStorage.setBaseURL(m_standIn.baseUrl());
        rig.domainStorage.setEmployee(email);
        const auto tokens = signInToStandIn(m_standIn, email);
        QVERIFY(tokens);
        rig.tokens.saveAuthTokens(*tokens);
    };
    signIn(StandInService::demoEmail());
    const Session session = workedSession(rig.clock.now().addingSeconds(-120), 120, false);
    // The session is also in history, where a refusal can be noted.
    QVERIFY(rig.store->moveSessionToHistory(completed(session)));
    // A refused session's capture, queued, must go with it.
    const QString capture =
        startStatus == 200
            ? QString()
            : rig.writeCapture(session.id, QStringLiteral("2024-05-01T02-20-00Z"), 0);
    QCoro::waitFor(rig.service->enqueueSessionStart(session));
    QCoro::waitFor(rig.service->enqueueSessionUpload(completed(session)));
    if (startStatus == 200)
        QVERIFY(m_standIn.setDelay(QStringLiteral("POST"), startPath, 700));
    else
        QVERIFY(m_standIn.setResponse(QStringLiteral("POST"), startPath, startStatus, QJsonValue(),
                                      1, 700));
    QSignalSpy refusals(&NotificationHub::instance(), &NotificationHub::sessionStartRefused);
    QVERIFY(m_standIn.clearReceivedRequests());

    // The pass is started but not awaited, and the employees switch while the start is in flight.
    auto pass = rig.service->processQueue();
    QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"), startPath, 1));
    rig.domainStorage.setBaseURL(std::nullopt);
    rig.domainStorage.setEmployee(std::nullopt);
    rig.tokens.deleteAuthTokens();
    signIn(StandInService::colleagueEmail());
    if (colleagueTracks)
        engine.startTracking(RemoteProject{QStringLiteral("101"), QStringLiteral("Payroll")});
    QCoro::waitFor(pass);
    rig.runPass();
    // The engine tells nothing while the colleague is signed in.
    QVERIFY(told.isEmpty());
    QCOMPARE(engine.isTracking(), colleagueTracks);
    // The sign-ins themselves are recorded too, and the colleague's session; what matters is what
    // the queue sent of this one.
    const auto sentOfTheSession = [&, id = UuidText::format(session.id).toUtf8()] {
        auto sent = m_standIn.receivedRequests(
            QString(), QStringLiteral("hr/zuvevivezid/employees/sessions/*"));
        erase_if(sent, [&id](const auto &request) { return !request.body.contains(id); });
        return sent;
    };
    QList<StandInReceivedRequest> sent = sentOfTheSession();
    // Only the in-flight start was sent, under the first employee's account.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).account, StandInService::demoEmail());
    // The colleague's queue is empty, because the heartbeat stayed with its own employee.
    QVERIFY(rig.queuedTasks().isEmpty());

    engine.stopTracking(std::nullopt);
    signIn(StandInService::demoEmail());
    engine.recoverInterruptedSessionForCurrentDomain();
    if (startStatus != 200) {
        // For a refused start the first employee is told once, the queue and capture are gone, and
        // the history row is marked refused.
        QCOMPARE(refusals.count(), 1);
        QVERIFY(rig.queuedTasks().isEmpty());
        QVERIFY(!QFileInfo::exists(capture));
        QVERIFY(rig.store->sessionHistory(session.intervals.constFirst().startedAt, rig.clock.now())
                    .constFirst()
                    .refused);
        engine.recoverInterruptedSessionForCurrentDomain(); // a sign-in again
        QCOMPARE(told.count(), 1);
        // The engine tells of the refusal once, with the session id and 422.
        QCOMPARE(told.at(0).mid(0, 2), (QVariantList{QVariant::fromValue(session.id), 422}));
        rig.runPass();
        // The refusal sends nothing further for the session.
        QCOMPARE(sentOfTheSession().size(), 1);
        return;
    }
    // For an accepted start, the heartbeat left behind goes out under the first employee's
    // account.
    rig.runPass();
    sent = sentOfTheSession();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).path, heartbeatPath);
    QCOMPARE(sent.at(1).status, 200);
    QCOMPARE(sent.at(1).account, StandInService::demoEmail());
    QVERIFY(rig.queuedTasks().isEmpty());
}

QTEST_GUILESS_MAIN(TestUploadService)
#include "TestUploadService.moc"

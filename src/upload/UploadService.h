#pragma once

#include "foundation/Timestamp.h"
#include "store/SessionStanding.h"
#include "store/UploadTask.h"
#include "tracking/model/UploadQueue.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <functional>
#include <optional>

class Clock;
class DeviceIdProvider;
class NetworkMonitor;
class RandomSource;
class RetryManager;
class SQLiteStore;
class SettingsStore;
class UploadHttpClient;
struct UploadFailureAction;

// The single owner of the upload queue. It works off the store's queue rows in priority order,
// sends each by its type to the tracking API, deletes what the server took and hands every
// failure to the back-off and circuit-breaker rules. The tracking engine reaches it only through
// UploadQueue; it answers the engine only through the notification hub.
//
// A session's final uploads are queued under the partition key (company and employee) it was
// begun under, which the engine remembers per session, so a session ended after a refused
// refresh or a sign-out is sent when that employee is signed in to that company again. Its bodies
// are written in the API time zone it was begun under (Session::apiTimeZoneId; empty for a
// session stored before it was kept, whose bodies use the zone of the moment), so a zone that
// changes while it runs moves none of its times. A pass holds the key it took its tasks under: a
// task's outcome is written to its own row even when a sign-out lands while it is in flight, and
// the pass ends at the first task after the key changed, so nothing is sent with another
// employee's token. A taken-over session's capture files without a task are removed with its
// tasks.
//
// Every answer about a session moves its standing (SessionStanding), which the store keeps from
// before the session's start is first sent: a kill, a power cut or a Stop in between loses none
// of it, and a later launch reads it under the session's own partition. The standings read in
// this run are kept in memory too; every change is written through.
//
// A start refused for good is announced (NotificationHub::sessionStartRefused) before the
// session's rows are removed, so that the engine ends or forgets the session first. Only a
// session the service never took is refused: one it answered with a success only loses the start
// sent again. Where a start may have reached the service unanswered, or was answered 409, a
// refusal of the start waits for the answer to a heartbeat of the session: accepted, the session
// goes on; a 404 or 409, or a refusal for good, makes the refusal, announced with the start's
// status, never a takeover. A final heartbeat refused for good is announced once
// (sessionEndRefused): the session stays open at the service without its last minutes.
//
// Lives on the main thread; its asynchronous operations are coroutines, and a pass runs one task
// at a time. A pass starts at once when the service starts, 30 s after the previous one ended,
// and whenever the engine asks; one that is asked for while another runs is skipped.
class UploadService : public QObject, public UploadQueue
{
    Q_OBJECT

public:
    static constexpr int startSessionPriority = 110;
    static constexpr int heartbeatPriority = 100;
    static constexpr int activitySegmentPriority = 40;
    static constexpr int screenshotPriority = 10;
    static constexpr int defaultTasksPerPass = 20;
    static constexpr int loopPauseMilliseconds = 30'000;
    static constexpr double captureExpirySeconds = 604'800.0;

    struct Dependencies
    {
        SQLiteStore &store;
        UploadHttpClient &http;
        RetryManager &retry;
        SettingsStore &settings;
        const DeviceIdProvider &deviceIds;
        const Clock &clock;
        RandomSource &random;
        // Answers the current partition key (company and employee, DataPartition), or "global".
        std::function<QString()> domainKey;
        // The folder holding one captures folder per partition key.
        QString capturesBaseDirectory;
        // Advisory only; may be null.
        const NetworkMonitor *network = nullptr;
    };

    explicit UploadService(Dependencies dependencies, QObject *parent = nullptr);
    ~UploadService() override;

    // Returns interrupted tasks to pending, removes what can no longer be sent, sweeps stranded
    // capture files into the queue, and (re)starts the loop with an immediate pass.
    void start();
    void stop();

    std::optional<UploadTask> sessionStartTask(const Session &session) const override;
    UploadTask finalHeartbeatTask(const Session &session) const override;
    QCoro::Task<> enqueueScreenshotsForSession(QUuid sessionId,
                                               QString domainKey = QString()) override;
    // The start, or the final heartbeat and the screenshots of a completed session, queued on
    // their own, outside any transaction of the session's rows.
    QCoro::Task<> enqueueSessionStart(Session session);
    QCoro::Task<> enqueueSessionUpload(Session session, QString domainKey = QString());
    QCoro::Task<bool> uploadHeartbeatNow(Session session) override;
    QCoro::Task<> processQueue() override;

    // One task for the closed segments waiting for upload, unless one is already open.
    void enqueueActivitySegmentsForUpload(const std::optional<QString> &openSegmentDate,
                                          const std::optional<int> &openSegmentNumber);

    bool isProcessing() const { return m_isProcessing; }
    // Under the current partition.
    SessionStanding sessionStanding(const QUuid &sessionId);
    // The benchmark lifts the per-pass limit; nothing else changes it.
    void setTasksPerPass(int limit) { m_tasksPerPass = limit; }

Q_SIGNALS:
    // A pass has ended (or was skipped); tests and the benchmark wait on it.
    void passFinished(int handledTasks);

private:
    // Queue pass and loop.
    QCoro::Task<> runLoop(quint64 generation);
    QCoro::Task<> sendTask(const UploadTask &task);
    QCoro::Task<> handleFailedTask(const UploadTask &task, std::exception_ptr error);
    void handleRetriedTask(const UploadTask &task, const UploadFailureAction &action,
                           const std::exception_ptr &error);
    void giveUpTask(const UploadTask &task, const UploadFailureAction &action);
    // A task settled without a request: one of a refused session goes, and a heartbeat or
    // capture waits while its session's start is still queued.
    bool settleWithoutSending(const UploadTask &task);
    bool deferUntilStartIsSent(const UploadTask &task);
    // Whether the session's heartbeats and captures wait for its start: while it is queued, unless
    // the service is known to hold the session already (a start sent again at a Resume).
    bool waitsForItsStart(const QUuid &sessionId, const QString &partition);
    // Start and final heartbeat bodies are built once, when queued; losing the row loses them,
    // unless it is a start sent again for a session the service holds.
    bool holdsOnlyCopyOfSessionData(const UploadTask &task);

    // Senders; each throws when the server did not take the task.
    QCoro::Task<> uploadStartSession(const UploadTask &task);
    QCoro::Task<> uploadQueuedHeartbeat(const UploadTask &task);
    QCoro::Task<> uploadActivitySegments(const UploadTask &task);
    QCoro::Task<> uploadScreenshot(const UploadTask &task);
    QCoro::Task<QByteArray> postJson(const char *path, const QByteArray &body);

    // The session's standing with the service; a record left in Sending by a process that ended
    // is one whose start's answer was lost.
    SessionStanding standingOf(const QUuid &sessionId, const QString &partition);
    // Written through, when it changed.
    void keepStanding(const SessionStanding &standing);
    // A start task goes out: its standing says so durably first. False when that could not be
    // written: the start must not go out.
    bool markInProgress(const UploadTask &task);
    // The server took the task; a start or heartbeat moves its session's standing in the same
    // write.
    void completeSentTask(const UploadTask &task);
    // A task the service took whose row could not be removed (a full disk) is never sent again
    // in this run: its removal, with its session's standing, is tried again at every pass.
    void noteRemoval(const UploadTask &task, bool removed);
    void removeTasksTakenEarlier();
    // A start attempt ended without a success; a refusal is settled after.
    void noteStartNotAccepted(const UploadTask &task, const std::exception_ptr &error);
    // A start refused for good or answered 409: only the start goes when the service has taken
    // the session, the next heartbeat decides when a start may have reached it unanswered, and
    // otherwise the session is refused.
    void settleRefusedStart(const UploadTask &task, int statusCode, bool conflict);
    // A heartbeat of the session answered 404 or 409: the refusal awaiting a verdict, or else
    // another device holds the session.
    void settleHeartbeatNotFound(const QUuid &sessionId, int statusCode, const QString &partition);
    // A heartbeat refused with an answer the service repeats.
    void settleRefusedHeartbeat(const QUuid &sessionId, int statusCode, bool forGood,
                                bool finalHeartbeat, const QString &partition);
    // Announces what a transition made: a refusal, an end refused.
    void announceChange(const SessionStanding &before, const SessionStanding &after,
                        int statusCode);
    // Announced with the status, unless that is 0: told already.
    void handleHeartbeatTakenOver(const SessionStanding &standing, int statusCode);
    // The session's start was refused for good: the engine is told, then everything of the
    // session still queued or on disk under its partition goes.
    void handleSessionStartRefused(const SessionStanding &standing);
    void discardUploadsOfRefusedSession(const SessionStanding &standing);
    void removeUnqueuedCaptures(const SessionStanding &standing);
    // The live heartbeat's answer, other than a success.
    void handleLiveHeartbeatFailure(const QUuid &sessionId, const std::exception_ptr &error,
                                    const QString &partition);

    // An empty answer reads; one that is not a JSON object is logged.
    static bool isReadableAnswer(const QByteArray &responseBody, const QString &source);
    // Only while the partition the request was made for is still the current one: another
    // employee's figure must never show as this one's. The answer to a session's start or live
    // heartbeat names that session and how much of it the service holds.
    void postServerTodayTotalIfPresent(const QByteArray &responseBody, const QString &source,
                                       const QString &partition,
                                       const QUuid &countedSessionId = QUuid(),
                                       qint64 countedSeconds = 0);

    // Enqueueing and the orphan sweep.
    UploadTask newTask(UploadTaskType type, const QUuid &sessionId, int priority) const;
    void maybeEnqueuePendingActivitySegmentsUpload();
    void enqueueOrphanedScreenshots();
    // The session's capture files in the domain's folder (empty: the current domain's).
    QStringList screenshotFiles(const QUuid &sessionId, const QString &domainKey = QString()) const;
    QList<UploadTask> orphanedScreenshotTasks(
        const QString &folder, Timestamp now,
        const std::function<bool(const QUuid &, const QString &)> &hasQueuedTask) const;
    QString capturesFolder(const QString &domainKey) const;

    QTimeZone apiTimeZone() const;
    // The zone a session's bodies are written in: the one it was begun under.
    QTimeZone bodyTimeZone(const Session &session) const;
    QString storedTimezoneIdentifier() const;

    Dependencies m_deps;
    QTimer m_loopTimer;
    quint64 m_loopGeneration = 0;
    bool m_loopRunning = false;
    bool m_isProcessing = false;
    bool m_lastPassFoundNothing = false;
    int m_tasksPerPass = defaultTasksPerPass;
    QHash<QUuid, SessionStanding> m_standings;
    struct TakenTask
    {
        UploadTask task;
        QString partition;
    };
    QHash<QUuid, TakenTask> m_takenUnremoved;
    // The partition of the pass under way: its tasks were taken from it, and their outcomes are
    // written to it even when a sign-out has changed the current one meanwhile.
    QString m_passPartition;
};

// A session's standing with the service, moved by every answer about it: taken, refused, awaiting
// the verdict of a heartbeat, taken over by another device, its end refused; and what follows
// from each for the session's uploads and the engine.

#include "upload/UploadService.h"

#include "foundation/Log.h"
#include "foundation/NotificationHub.h"
#include "foundation/UuidText.h"
#include "store/SQLiteStore.h"
#include "upload/HeartbeatPayload.h"
#include "upload/RetryManager.h"
#include "upload/UploadFailureAction.h"

#include <QFile>

namespace {

using Stage = SessionStanding::Stage;

// Rethrows the held exception only to read its message. A std::exception yields its what() text as
// UTF-8 and anything else yields the fixed "unknown error", so the log line always has text. The
// pointer must hold an exception.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Looks up under the current domain key, so a standing cached under another partition is read
// afresh and not returned.
SessionStanding UploadService::sessionStanding(const QUuid &sessionId)
{
    return standingOf(sessionId, m_deps.domainKey());
}

// The cache answers only for the same partition; otherwise the store's row, or an unknown standing
// when there is none, replaces the cached entry. The Sending check runs only on this load path, so
// a start marked Sending in this run and still cached keeps that stage. Nothing is written here.
SessionStanding UploadService::standingOf(const QUuid &sessionId, const QString &partition)
{
    const auto known = m_standings.constFind(sessionId);
    if (known != m_standings.constEnd() && known->partition() == partition)
        return *known;
    const std::optional<SessionStanding> stored =
        m_deps.store.sessionStanding(sessionId, partition);
    SessionStanding standing = stored ? *stored : SessionStanding::unknown(sessionId, partition);
    // Not this run's attempt: the process that sent it ended before its answer came.
    if (standing.stage() == Stage::Sending)
        standing.startMayHaveReached();
    m_standings.insert(sessionId, standing);
    return standing;
}

// Writes through only when the standing differs from the cached one. A standing that standingOf
// merely loaded or defaulted, and that the caller left unchanged, is not saved.
void UploadService::keepStanding(const SessionStanding &standing)
{
    const auto known = m_standings.constFind(standing.sessionId());
    if (known != m_standings.constEnd() && *known == standing)
        return;
    m_standings.insert(standing.sessionId(), standing);
    m_deps.store.saveSessionStanding(standing);
}

// Returns false only when a start's move to Sending could not be stored together with the task
// mark. In that case neither the cache nor the task changes. Every other mark ignores the store's
// result.
bool UploadService::markInProgress(const UploadTask &task)
{
    if (task.type == UploadTaskType::StartSession) {
        SessionStanding standing = standingOf(task.sessionId, m_passPartition);
        const SessionStanding before = standing;
        standing.startGoingOut();
        // Durable before the request leaves: killed while it is on its way, the next launch
        // knows the start may have reached the service. Sent without that mark, the start would
        // read as never sent, and a later refusal of it as the service's last word.
        if (standing != before) {
            if (!m_deps.store.markUploadTaskInProgress(task.id, m_passPartition, standing))
                return false;
            m_standings.insert(task.sessionId, standing);
            return true;
        }
    }
    // Unmarked, the task is only taken again at the next pass.
    m_deps.store.markUploadTaskInProgress(task.id, m_passPartition);
    return true;
}

// A successful start or heartbeat moves the standing first; a heartbeat passes the total seconds
// read from its payload, or from an empty one. If anything moved, the completion and the new
// standing go to the store in one call. Either way, noteRemoval learns whether the row went.
void UploadService::completeSentTask(const UploadTask &task)
{
    if (task.type == UploadTaskType::StartSession || task.type == UploadTaskType::Heartbeat) {
        SessionStanding standing = standingOf(task.sessionId, m_passPartition);
        const SessionStanding before = standing;
        if (task.type == UploadTaskType::StartSession)
            standing.startAccepted();
        else
            standing.heartbeatAccepted(
                HeartbeatPayload::toldTotalSeconds(task.jsonPayload.value_or(QByteArray())));
        if (standing != before) {
            if (before.stage() == Stage::AwaitingVerdict) {
                zuvInfo(lcUpload).noquote()
                    << "Session" << UuidText::format(task.sessionId)
                    << "is held by the service after all; it goes on without its refused start.";
            }
            m_standings.insert(task.sessionId, standing);
            noteRemoval(task,
                        m_deps.store.markUploadTaskCompleted(task.id, m_passPartition, standing));
            return;
        }
    }
    noteRemoval(task, m_deps.store.markUploadTaskCompleted(task.id, m_passPartition));
}

// Keeps, by task id, answered tasks whose row could not be removed, with the partition of their
// pass. A later removal drops the entry, and a repeated failure overwrites it.
void UploadService::noteRemoval(const UploadTask &task, bool removed)
{
    if (removed) {
        m_takenUnremoved.remove(task.id);
        return;
    }
    // Sent again, a start the service took would be answered as one it holds already, and a
    // capture would arrive twice.
    m_takenUnremoved.insert(task.id, TakenTask{task, m_passPartition});
}

// Iterates over a copy because entries are removed inside the loop. A start or heartbeat is
// completed with the session's standing as it is now, under the entry's own partition. A failure
// stays for the next call.
void UploadService::removeTasksTakenEarlier()
{
    const QList<TakenTask> taken = m_takenUnremoved.values();
    for (const TakenTask &entry : taken) {
        const UploadTask &task = entry.task;
        const bool movesStanding =
            task.type == UploadTaskType::StartSession || task.type == UploadTaskType::Heartbeat;
        const bool removed =
            movesStanding
                ? m_deps.store.markUploadTaskCompleted(task.id, entry.partition,
                                                       standingOf(task.sessionId, entry.partition))
                : m_deps.store.markUploadTaskCompleted(task.id, entry.partition);
        if (removed)
            m_takenUnremoved.remove(task.id);
    }
}

// A failure that may have taken effect leaves the start in doubt; any other failure records it as
// answered without effect.
void UploadService::noteStartNotAccepted(const UploadTask &task, const std::exception_ptr &error)
{
    SessionStanding standing = standingOf(task.sessionId, m_passPartition);
    if (UploadFailureAction::mayHaveTakenEffect(error))
        standing.startMayHaveReached();
    else
        standing.startAnsweredWithoutEffect();
    keepStanding(standing);
}

void UploadService::settleRefusedStart(const UploadTask &task, int statusCode, bool conflict)
{
    SessionStanding standing = standingOf(task.sessionId, m_passPartition);
    const SessionStanding before = standing;
    standing.startRefused(statusCode, conflict);
    keepStanding(standing);
    const QString session = UuidText::format(task.sessionId);
    if (standing.stage() == Stage::Heard) {
        zuvInfo(lcUpload).noquote()
            << QStringLiteral("Start of session %1 answered %2, but the service has taken the "
                              "session already; only this start is dropped.")
                   .arg(session)
                   .arg(statusCode);
    } else if (standing.stage() == Stage::AwaitingVerdict) {
        zuvInfo(lcUpload).noquote()
            << QStringLiteral("Start of session %1 answered %2 while a start of it may have "
                              "reached the service; the answer to its next heartbeat decides "
                              "whether the service holds the session.")
                   .arg(session)
                   .arg(statusCode);
    }
    announceChange(before, standing, statusCode);
}

// Only the answer that first moves the session to TakenOver passes its status on. Later ones pass
// 0, so the message and signal go out once while the clean-up runs every time.
void UploadService::settleHeartbeatNotFound(const QUuid &sessionId, int statusCode,
                                            const QString &partition)
{
    SessionStanding standing = standingOf(sessionId, partition);
    const SessionStanding before = standing;
    standing.heartbeatNotFound();
    keepStanding(standing);
    if (standing.stage() == Stage::TakenOver)
        handleHeartbeatTakenOver(standing, before.stage() != Stage::TakenOver ? statusCode : 0);
    else
        announceChange(before, standing, statusCode);
}

void UploadService::settleRefusedHeartbeat(const QUuid &sessionId, int statusCode, bool forGood,
                                           bool finalHeartbeat, const QString &partition)
{
    SessionStanding standing = standingOf(sessionId, partition);
    const SessionStanding before = standing;
    standing.heartbeatRefused(forGood, finalHeartbeat);
    keepStanding(standing);
    announceChange(before, standing, statusCode);
}

// Acts on transitions only: an answer that leaves the stage and the end refusal as they were
// produces nothing. Becoming Refused returns early, so an end refusal reached in the same step is
// not announced by this call.
void UploadService::announceChange(const SessionStanding &before, const SessionStanding &after,
                                   int statusCode)
{
    if (after.stage() == Stage::Refused && before.stage() != Stage::Refused) {
        handleSessionStartRefused(after);
        return;
    }
    if (!after.isEndRefused() || before.isEndRefused())
        return;
    zuvError(lcUpload).noquote()
        << "Session" << UuidText::format(after.sessionId())
        << QStringLiteral("ended, but the service refused its end (status %1); its last minutes "
                          "are not recorded there.")
               .arg(statusCode);
    Q_EMIT NotificationHub::instance().sessionEndRefused(after.sessionId(), statusCode,
                                                         after.partition());
}

// A status of 0 skips the log and the signal but not the clean-up. Pending heartbeats and starts
// are completed with their results ignored. Screenshot tasks stay queued, and only captures
// without a task are deleted.
void UploadService::handleHeartbeatTakenOver(const SessionStanding &standing, int statusCode)
{
    const QUuid &sessionId = standing.sessionId();
    if (statusCode != 0) {
        zuvError(lcUpload).noquote()
            << "Session" << UuidText::format(sessionId)
            << QStringLiteral("taken over by another device (status %1); stopping local tracking.")
                   .arg(statusCode);
        Q_EMIT NotificationHub::instance().sessionTakenOverByOtherDevice(sessionId, statusCode);
    }
    const QList<QUuid> open = m_deps.store.pendingUploadTaskIds(
        sessionId, {UploadTaskType::Heartbeat, UploadTaskType::StartSession}, standing.partition());
    for (const QUuid &id : open)
        m_deps.store.markUploadTaskCompleted(id, standing.partition());
    removeUnqueuedCaptures(standing);
}

void UploadService::handleSessionStartRefused(const SessionStanding &standing)
{
    // 422 serves the log and the signal when the standing holds no refusal status.
    const int statusCode = standing.refusalStatus().value_or(422);
    zuvError(lcUpload).noquote()
        << "Session" << UuidText::format(standing.sessionId())
        << QStringLiteral("was refused by the service (status %1); nothing more of it is sent.")
               .arg(statusCode);
    // Delivered at once, before the session's rows go: killed in between, the next launch finds
    // the standing refused and the session's uploads still there, which it then discards.
    Q_EMIT NotificationHub::instance().sessionStartRefused(standing.sessionId(), statusCode,
                                                           standing.partition());
    discardUploadsOfRefusedSession(standing);
}

// Unlike the taken-over path, screenshot tasks are completed too, and every capture file of the
// session is deleted whether or not a task names it. Failed deletions are ignored.
void UploadService::discardUploadsOfRefusedSession(const SessionStanding &standing)
{
    // Under the session's own partition: the person may have signed out meanwhile.
    const QString &partition = standing.partition();
    const QList<QUuid> open = m_deps.store.pendingUploadTaskIds(
        standing.sessionId(),
        {UploadTaskType::StartSession, UploadTaskType::Heartbeat, UploadTaskType::Screenshot},
        partition);
    for (const QUuid &id : open)
        m_deps.store.markUploadTaskCompleted(id, partition);
    for (const QString &path : screenshotFiles(standing.sessionId(), partition))
        QFile::remove(path);
}

void UploadService::removeUnqueuedCaptures(const SessionStanding &standing)
{
    // A capture taken after the last queued upload has no task; left behind, the next launch's
    // sweep would send it for a session another device now owns.
    for (const QString &path : screenshotFiles(standing.sessionId(), standing.partition())) {
        if (!m_deps.store.hasScreenshotTask(standing.sessionId(), path, standing.partition()))
            QFile::remove(path);
    }
}

// A TakenOver classification goes to settleHeartbeatNotFound, with 409 if the error has no status.
// Any other failure is logged. A failure that is neither a Drop nor a refusal the service repeats
// leaves the standing untouched.
void UploadService::handleLiveHeartbeatFailure(const QUuid &sessionId,
                                               const std::exception_ptr &error,
                                               const QString &partition)
{
    const UploadFailureAction action =
        UploadFailureAction::forError(error, UploadTaskType::Heartbeat);
    if (action.kind == UploadFailureAction::Kind::TakenOver) {
        settleHeartbeatNotFound(sessionId, action.statusCode.value_or(409), partition);
        return;
    }
    zuvError(lcUpload).noquote() << "uploadHeartbeatNow failed:" << describe(error);
    const bool refusedAtOnce = action.kind == UploadFailureAction::Kind::Drop;
    if (!refusedAtOnce && !action.isRefusalTheServiceRepeats())
        return;
    // Live heartbeats have no task to count their refusals: the standing counts them.
    const bool forGood = refusedAtOnce || standingOf(sessionId, partition).heartbeatRefusals() + 1 >
                                              RetryManager::maximumRetries;
    // The refusal counts with those already in the standing. Were maximumRetries 3, three earlier
    // refusals give 3 + 1 = 4 > 3, which is for good; two give 3, which is not. A Drop is for good
    // at once, and the live path never marks a final heartbeat.
    settleRefusedHeartbeat(sessionId, action.statusCode.value_or(422), forGood, false, partition);
}

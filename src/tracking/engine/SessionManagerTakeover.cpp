// The service ends a session here: resumed on another device, it belongs to that device from now
// on; refused at its start, it never reached the service. Either way nothing more of it is
// uploaded from this one, and it stays in the local history; a refused one is noted there as such,
// so that no figure counts it as worked time.
#include "tracking/engine/SessionManager.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/UuidText.h"
#include "store/SQLiteStore.h"

void SessionManager::handleSessionTakenOver()
{
    if (!m_currentSession)
        return;
    completeTakenOverSession();
}

void SessionManager::handleSessionTakenOver(const QUuid &sessionId)
{
    if (!m_currentSession || m_currentSession->id != sessionId) {
        zuvInfo(lcSession).noquote()
            << QStringLiteral("Takeover of session %1 ignored: it is not the current session")
                   .arg(UuidText::format(sessionId));
        return;
    }
    completeTakenOverSession();
}

void SessionManager::completeTakenOverSession()
{
    // Completed locally and kept in the history, but not uploaded: the session belongs to the
    // other device now.
    const std::optional<Session> session = finishCurrentSession(m_clock.now(), false);
    if (!session)
        return;
    resetAfterSessionEnded();

    setLastStatusMessage(QStringLiteral("Session was resumed on another device."));
    zuvInfo(lcSession).noquote() << QStringLiteral(
                                        "Session %1 closed locally after backend takeover.")
                                        .arg(UuidText::format(session->id));
}

QString SessionManager::refusedSessionMessage(int statusCode)
{
    return QStringLiteral(
               "The service did not accept this session (status %1). Its time was not recorded.")
        .arg(statusCode);
}

void SessionManager::handleSessionStartRefused(const QUuid &sessionId, int statusCode,
                                               const QString &partition)
{
    Q_UNUSED(partition);
    // Only a service that accepted the start can hand the session to another device; without
    // this, the next live heartbeat's 404 would be taken for a takeover.
    const bool running = m_currentSession && m_currentSession->id == sessionId;
    bool ended = false;
    if (running) {
        ended = finishCurrentSession(m_clock.now(), false).has_value();
        noteRefusalInHistory(sessionId);
        resetAfterSessionEnded();
    } else if (completeRefusedStoredSession(sessionId)) {
        ended = true;
    } else {
        // Ended before: its history row stops counting as worked time from now on.
        noteRefusalInHistory(sessionId);
        refreshTodayCompletedSeconds();
    }
    if (ended)
        setLastStatusMessage(refusedSessionMessage(statusCode));
    zuvInfo(lcSession).noquote()
        << QStringLiteral("Session %1 refused by the service (status %2); %3")
               .arg(UuidText::format(sessionId))
               .arg(statusCode)
               .arg(running ? QStringLiteral("tracking stopped")
                    : ended ? QStringLiteral("its unfinished record was completed locally")
                            : QStringLiteral("it had already ended"));
    Q_EMIT sessionRefusedByService(sessionId, statusCode, running);
}

bool SessionManager::completeRefusedStoredSession(const QUuid &sessionId)
{
    const double before = currentLocalTotal();
    for (Session session : m_store.loadAllActiveSessions()) {
        if (session.id != sessionId || hasUnwrittenEdge(sessionId))
            continue;
        completeStoredSessionAtLastMark(std::move(session), m_clock.now(), false);
        noteRefusalInHistory(sessionId);
        refreshTodayCompletedSeconds();
        m_localTotalAtServerAnchor += currentLocalTotal() - before;
        recomputeTodayTotalSeconds();
        return true;
    }
    return false;
}

void SessionManager::noteRefusalInHistory(const QUuid &sessionId)
{
    if (hasUnwrittenEdge(sessionId)) {
        m_refusalsAwaitingHistory.insert(sessionId);
        return;
    }
    if (!m_store.markSessionRefused(sessionId, domainKeyOf(sessionId))) {
        zuvInfo(lcSession).noquote()
            << QStringLiteral("Session %1 has no history row here to note its refusal in")
                   .arg(UuidText::format(sessionId));
    }
}

// The service ends a session here: resumed on another device, it belongs to that device from now
// on; refused at its start, it never reached the service. Either way nothing more of it is
// uploaded from this one, and it stays in the local history; a refused one is noted there as such,
// so that no figure counts it as worked time.
//
// A refusal is recorded under the session's own partition whoever is signed in, and told only to
// the employee the session belongs to, once: at once while they are signed in, else at their next
// sign-in or launch here. The store keeps which settlements are still untold.
#include "tracking/engine/SessionManager.h"

#include "api/DomainStorage.h"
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
    // Only a service that accepted the start can hand the session to another device; without
    // this, the next live heartbeat's 404 would be taken for a takeover.
    const bool running = m_currentSession && m_currentSession->id == sessionId;
    const bool ownersSession = isCurrentPartition(partition);
    bool ended = false;
    if (running) {
        ended = finishCurrentSession(m_clock.now(), false).has_value();
        noteRefusalInHistory(sessionId, partition);
        resetAfterSessionEnded();
    } else if (ownersSession && completeRefusedStoredSession(sessionId)) {
        ended = true;
    } else {
        // Ended before, or another employee's: its history row stops counting as worked time.
        noteRefusalInHistory(sessionId, partition);
        refreshTodayCompletedSeconds();
    }
    zuvInfo(lcSession).noquote()
        << QStringLiteral("Session %1 refused by the service (status %2); %3")
               .arg(UuidText::format(sessionId))
               .arg(statusCode)
               .arg(running ? QStringLiteral("tracking stopped")
                    : ended ? QStringLiteral("its unfinished record was completed locally")
                            : QStringLiteral("it had already ended"));
    Q_EMIT sessionRefusalRecorded(sessionId);
    if (!ownersSession) {
        zuvInfo(lcSession).noquote()
            << QStringLiteral("Session %1 belongs to an employee not signed in; told at their "
                              "next sign-in")
                   .arg(UuidText::format(sessionId));
        return;
    }
    if (ended)
        setLastStatusMessage(refusedSessionMessage(statusCode));
    tellStartRefused(sessionId, statusCode, running, partition);
}

void SessionManager::handleSessionEndRefused(const QUuid &sessionId, int statusCode,
                                             const QString &partition)
{
    if (!isCurrentPartition(partition)) {
        m_store.keepEndRefusalStatus(sessionId, partition, statusCode);
        zuvInfo(lcSession).noquote()
            << QStringLiteral("The end of session %1 was refused; told to its employee at their "
                              "next sign-in")
                   .arg(UuidText::format(sessionId));
        return;
    }
    Q_EMIT sessionEndRefusedByService(sessionId, statusCode);
    m_store.markSettlementTold(sessionId, partition);
}

void SessionManager::tellStartRefused(const QUuid &sessionId, int statusCode, bool trackingStopped,
                                      const QString &partition)
{
    Q_EMIT sessionRefusedByService(sessionId, statusCode, trackingStopped);
    m_store.markSettlementTold(sessionId, partition);
}

void SessionManager::tellUntoldSettlements()
{
    if (!hasChosenCompany())
        return;
    const QString partition = m_domainStorage.partitionKey();
    for (const SQLiteStore::UntoldSettlement &untold : m_store.untoldSettlements(partition)) {
        if (untold.startRefused) {
            // Recorded by a run that ended before the engine heard of it, the history row may not
            // say so yet.
            noteRefusalInHistory(untold.sessionId, partition);
            refreshTodayCompletedSeconds();
            tellStartRefused(untold.sessionId, untold.statusCode.value_or(422), false, partition);
        } else {
            Q_EMIT sessionEndRefusedByService(untold.sessionId, untold.statusCode.value_or(0));
            m_store.markSettlementTold(untold.sessionId, partition);
        }
    }
}

bool SessionManager::isCurrentPartition(const QString &partition) const
{
    return hasChosenCompany() && partition == m_domainStorage.partitionKey();
}

bool SessionManager::completeRefusedStoredSession(const QUuid &sessionId)
{
    for (Session session : m_store.loadAllActiveSessions()) {
        if (session.id != sessionId || hasUnwrittenEdge(sessionId))
            continue;
        completeSettledStoredSession(std::move(session), SessionStanding::Stage::Refused);
        return true;
    }
    return false;
}

void SessionManager::completeSettledStoredSession(Session session, SessionStanding::Stage stage)
{
    const double before = currentLocalTotal();
    const QUuid id = session.id;
    completeStoredSessionAtLastMark(std::move(session), m_clock.now(), false);
    if (stage == SessionStanding::Stage::Refused) {
        noteRefusalInHistory(id, m_domainStorage.partitionKey());
    } else {
        setLastStatusMessage(QStringLiteral("Session was resumed on another device."));
        zuvInfo(lcSession).noquote()
            << QStringLiteral("Session %1, taken over before the program ended, closed locally.")
                   .arg(UuidText::format(id));
    }
    refreshTodayCompletedSeconds();
    m_localTotalAtServerAnchor += currentLocalTotal() - before;
    recomputeTodayTotalSeconds();
}

void SessionManager::endStoredSessionsSettledAgainst()
{
    const QString partition = m_domainStorage.partitionKey();
    for (Session session : m_store.loadAllActiveSessions()) {
        if (hasUnwrittenEdge(session.id) ||
            (m_currentSession && m_currentSession->id == session.id))
            continue;
        const std::optional<SessionStanding> standing =
            m_store.sessionStanding(session.id, partition);
        if (!standing || !standing->isSettledAgainst())
            continue;
        const QUuid id = session.id;
        completeSettledStoredSession(std::move(session), standing->stage());
        if (standing->stage() == SessionStanding::Stage::Refused)
            Q_EMIT sessionRefusalRecorded(id);
    }
}

void SessionManager::noteRefusalInHistory(const QUuid &sessionId, const QString &partition)
{
    if (hasUnwrittenEdge(sessionId)) {
        m_refusalsAwaitingHistory.insert(sessionId);
        return;
    }
    if (!m_store.markSessionRefused(sessionId, partition)) {
        zuvInfo(lcSession).noquote()
            << QStringLiteral("Session %1 has no history row here to note its refusal in")
                   .arg(UuidText::format(sessionId));
    }
}

// What the service holds of each session. The record is kept apart from the session's own rows,
// keyed by the session alone, so that it follows the session from before its start is sent, past
// its move to the history, for as long as uploads of it remain.

#include "store/SQLiteStore.h"

#include "foundation/Clock.h"
#include "foundation/UuidText.h"
#include "store/SqliteStatement.h"

#include <algorithm>
#include <limits>

namespace {

const char *const selectStanding =
    "SELECT stage, heard_seconds, refusal_status, end_refused, heartbeat_refusals\n"
    "FROM session_standing WHERE session_id = ? AND domain_key = ?;";
// The write that settles a session against it (its start refused, or its end) marks the
// settlement untold in the same statement, so that no kill can leave it recorded but never told.
const char *const upsertStanding =
    "INSERT INTO session_standing (session_id, domain_key, stage, heard_seconds, refusal_status, "
    "end_refused, heartbeat_refusals, updated_at, told)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?3 != 'refused' AND ?6 = 0)\n"
    "ON CONFLICT(session_id) DO UPDATE SET domain_key = excluded.domain_key, stage = "
    "excluded.stage, heard_seconds = excluded.heard_seconds, refusal_status = "
    "excluded.refusal_status, end_refused = excluded.end_refused, heartbeat_refusals = "
    "excluded.heartbeat_refusals, updated_at = excluded.updated_at,\n"
    "told = told AND NOT (excluded.stage = 'refused' AND stage != 'refused')\n"
    "AND NOT (excluded.end_refused = 1 AND end_refused = 0);";
// A refused start is told with the refusal's status, a refused end with its own.
const char *const selectUntoldSettlements =
    "SELECT session_id, stage = 'refused',\n"
    "CASE WHEN stage = 'refused' THEN refusal_status ELSE end_refusal_status END\n"
    "FROM session_standing WHERE domain_key = ? AND told = 0 ORDER BY updated_at;";
// A session resumed again keeps what the service already holds of it.
const char *const insertUnsentStanding =
    "INSERT OR IGNORE INTO session_standing (session_id, domain_key, stage, updated_at)\n"
    "VALUES (?, ?, 'unsent', ?);";

std::optional<int> storedSeconds(const std::optional<qint64> &seconds)
{
    if (!seconds)
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(*seconds, 0, std::numeric_limits<int>::max()));
}

} // namespace

std::optional<SessionStanding> SQLiteStore::sessionStanding(const QUuid &sessionId,
                                                            const QString &partition)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return std::nullopt;
    const SqliteStatementCache::Use statement = m_statements.take(m_connection, selectStanding);
    if (!statement->isValid())
        return std::nullopt;
    statement->bindText(1, UuidText::format(sessionId));
    statement->bindText(2, partition);
    if (!statement->nextRow())
        return std::nullopt;
    const std::optional<SessionStanding::Stage> stage =
        SessionStanding::stageFromName(statement->columnText(0));
    if (!stage)
        return std::nullopt;
    SessionStanding::Fields fields;
    fields.stage = *stage;
    if (!statement->columnIsNull(1))
        fields.heardSeconds = statement->columnInt(1);
    if (!statement->columnIsNull(2))
        fields.refusalStatus = statement->columnInt(2);
    fields.endRefused = statement->columnInt(3) != 0;
    fields.heartbeatRefusals = statement->columnInt(4);
    return SessionStanding::fromFields(sessionId, partition, fields);
}

std::optional<qint64> SQLiteStore::sessionHeardSeconds(const QUuid &sessionId,
                                                       const std::optional<QString> &domainKey)
{
    const std::optional<SessionStanding> standing =
        sessionStanding(sessionId, domainKeyOr(domainKey));
    return standing ? standing->heardSeconds() : std::nullopt;
}

void SQLiteStore::saveSessionStanding(const SessionStanding &standing)
{
    const QMutexLocker locker(&m_mutex);
    if (ensureUsable())
        writeStandingRow(standing);
}

bool SQLiteStore::writeStandingRow(const SessionStanding &standing)
{
    const SessionStanding::Fields fields = standing.fields();
    const SqliteStatementCache::Use statement = m_statements.take(m_connection, upsertStanding);
    if (statement->isValid()) {
        statement->bindText(1, UuidText::format(standing.sessionId()));
        statement->bindText(2, standing.partition());
        statement->bindText(3, SessionStanding::stageName(fields.stage));
        statement->bindOptionalInt(4, storedSeconds(fields.heardSeconds));
        statement->bindOptionalInt(5, fields.refusalStatus);
        statement->bindInt(6, fields.endRefused ? 1 : 0);
        statement->bindInt(7, fields.heartbeatRefusals);
        statement->bindReal(8, m_clock.now().secondsSince1970());
    }
    return finishWrite(*statement, "saveSessionStanding");
}

bool SQLiteStore::writeUnsentStandingRow(const QUuid &sessionId, const QString &domain)
{
    const SqliteStatementCache::Use statement =
        m_statements.take(m_connection, insertUnsentStanding);
    if (statement->isValid()) {
        statement->bindText(1, UuidText::format(sessionId));
        statement->bindText(2, domain);
        statement->bindReal(3, m_clock.now().secondsSince1970());
    }
    return finishWrite(*statement, "enqueueUploadTask");
}

QList<SQLiteStore::UntoldSettlement> SQLiteStore::untoldSettlements(const QString &partition)
{
    const QMutexLocker locker(&m_mutex);
    QList<UntoldSettlement> untold;
    if (!ensureUsable())
        return untold;
    const SqliteStatementCache::Use statement =
        m_statements.take(m_connection, selectUntoldSettlements);
    if (!statement->isValid())
        return untold;
    statement->bindText(1, partition);
    while (statement->nextRow()) {
        const std::optional<QUuid> sessionId = UuidText::parse(statement->columnText(0));
        if (!sessionId)
            continue;
        untold.append(
            {*sessionId, statement->columnInt(1) != 0,
             statement->columnIsNull(2) ? std::nullopt : std::optional(statement->columnInt(2))});
    }
    return untold;
}

void SQLiteStore::keepEndRefusalStatus(const QUuid &sessionId, const QString &partition,
                                       int statusCode)
{
    updateUntold("keepEndRefusalStatus",
                 "UPDATE session_standing SET end_refusal_status = ?\n"
                 "WHERE session_id = ? AND domain_key = ?;",
                 sessionId, partition, statusCode);
}

void SQLiteStore::markSettlementTold(const QUuid &sessionId, const QString &partition)
{
    updateUntold("markSettlementTold",
                 "UPDATE session_standing SET told = ?\nWHERE session_id = ? AND domain_key = ?;",
                 sessionId, partition, 1);
}

void SQLiteStore::updateUntold(const char *operation, const char *sql, const QUuid &sessionId,
                               const QString &partition, int value)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    const SqliteStatementCache::Use statement = m_statements.take(m_connection, sql);
    if (statement->isValid()) {
        statement->bindInt(1, value);
        statement->bindText(2, UuidText::format(sessionId));
        statement->bindText(3, partition);
    }
    finishWrite(*statement, operation);
}

bool SQLiteStore::markUploadTaskInProgress(const QUuid &id, const QString &domainKey,
                                           const SessionStanding &standing)
{
    return writeTaskWithStanding("markUploadTaskInProgress", standing, [&] {
        return writeUploadTaskStatus(id, UploadTaskStatus::InProgress, domainKey);
    });
}

bool SQLiteStore::markUploadTaskCompleted(const QUuid &id, const QString &domainKey,
                                          const SessionStanding &standing)
{
    return writeTaskWithStanding("markUploadTaskCompleted", standing,
                                 [&] { return deleteUploadTaskRow(id, domainKey); });
}

bool SQLiteStore::writeTaskWithStanding(const char *operation, const SessionStanding &standing,
                                        const std::function<bool()> &taskWrite)
{
    const QMutexLocker locker(&m_mutex);
    return ensureUsable() &&
           writeInTransaction(operation, [&] { return taskWrite() && writeStandingRow(standing); });
}

int SQLiteStore::forgetStandingsOfSettledSessions(Timestamp before)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return 0;
    // Nothing of such a session is left to send, nor will be: its captures have aged out too.
    SqliteStatement statement(m_connection,
                              "DELETE FROM session_standing WHERE updated_at < ? AND told = 1\n"
                              "AND session_id NOT IN (SELECT id FROM sessions)\n"
                              "AND session_id NOT IN (SELECT session_id FROM upload_queue);");
    if (statement.isValid())
        statement.bindReal(1, before.secondsSince1970());
    return finishWrite(statement, "forgetStandingsOfSettledSessions") ? m_connection.changes() : 0;
}

void SQLiteStore::carryOverStandings()
{
    // Rows from before standings were kept: a start of theirs may have reached the service, and
    // a running row that kept what the service heard of it says so.
    const bool heardWasKept = tableHasColumn("sessions", "heard_seconds");
    const char *const carryOvers[] = {
        heardWasKept
            ? "INSERT OR IGNORE INTO session_standing (session_id, domain_key, stage, "
              "heard_seconds, updated_at)\nSELECT id, domain_key, CASE WHEN heard_seconds IS NULL "
              "THEN 'mayHaveReached' ELSE 'heard' END, heard_seconds, updated_at FROM sessions;"
            : "INSERT OR IGNORE INTO session_standing (session_id, domain_key, stage, updated_at)\n"
              "SELECT id, domain_key, 'mayHaveReached', updated_at FROM sessions;",
        "INSERT OR IGNORE INTO session_standing (session_id, domain_key, stage, updated_at)\n"
        "SELECT session_id, domain_key, 'mayHaveReached', MAX(created_at) FROM upload_queue\n"
        "WHERE type IN ('startSession', 'heartbeat', 'screenshot') GROUP BY session_id;",
    };
    for (const char *sql : carryOvers)
        execute(sql);
}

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
const char *const upsertStanding =
    "INSERT INTO session_standing (session_id, domain_key, stage, heard_seconds, refusal_status, "
    "end_refused, heartbeat_refusals, updated_at)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(session_id) DO UPDATE SET domain_key = excluded.domain_key, stage = "
    "excluded.stage, heard_seconds = excluded.heard_seconds, refusal_status = "
    "excluded.refusal_status, end_refused = excluded.end_refused, heartbeat_refusals = "
    "excluded.heartbeat_refusals, updated_at = excluded.updated_at;";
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
                              "DELETE FROM session_standing WHERE updated_at < ?\n"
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

// Running sessions, the history of finished ones and the activity segments.

#include "store/SQLiteStore.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/UuidText.h"
#include "store/SqliteStatement.h"
#include "tracking/model/SegmentUtils.h"

#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Length of one activity segment in seconds, ten minutes; segmentActivitySummary divides by it to
// turn a segment's seconds into a percent, so 300 active seconds read as 50.
constexpr int segmentSeconds = 600;

// Counters are stored as 32-bit integers; a larger count saturates instead of wrapping into a
// negative or small number.
int clampedCounter(qint64 value, const char *name)
{
    // The bounds are widened to qint64 so the range test and the clamp both compare in 64 bits.
    // For example, 3000000000 mouse movements fail the test, are logged and come back as
    // 2147483647, while any value from the lowest to the highest int passes through unchanged with
    // no log line.
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    if (value >= lowest && value <= highest)
        return static_cast<int>(value);
    zuvError(lcSession).noquote() << QStringLiteral(
                                         "SQLiteStore: %1 %2 is out of range; stored as %3")
                                         .arg(QLatin1String(name))
                                         .arg(value)
                                         .arg(std::clamp(value, lowest, highest));
    return static_cast<int>(std::clamp(value, lowest, highest));
}

// The span a history row is filed under: the started_at and stopped_at of session_history, and the
// end that open intervals are counted up to in summaryRow.
struct HistorySpan
{
    Timestamp start;
    Timestamp stop;
};

// Takes the first interval's start and the last interval's stop, without looking at the intervals
// between; a last interval still running ends at now. A session with no intervals gets a
// zero-length span at now, so it is still filed, at the moment it is written.
HistorySpan historySpan(const Session &session, Timestamp now)
{
    if (session.intervals.isEmpty())
        return {now, now};
    const TrackingInterval &last = session.intervals.constLast();
    return {session.intervals.constFirst().startedAt, last.stoppedAt.value_or(now)};
}

// Builds the report row without touching the database, so it can run after the lock is released.
SQLiteStore::SessionSummaryRow summaryRow(const Session &session, Timestamp now)
{
    SQLiteStore::SessionSummaryRow row;
    row.projectName = session.projectName;
    row.activityScore = session.activityScore;
    const HistorySpan span = historySpan(session, now);
    row.startedAt = span.start;
    // A total the session carries wins over the intervals. Otherwise each interval's length is
    // summed, an open one running up to the span's stop and a negative length counting as zero.
    // For example, intervals 100 to 160 and 200 to open, with now at 250, give 60 + 50 = 110
    // seconds.
    if (session.reportedTotalSeconds) {
        row.totalSeconds = static_cast<double>(*session.reportedTotalSeconds);
    } else {
        for (const TrackingInterval &interval : session.intervals)
            row.totalSeconds +=
                std::max(0.0, interval.stoppedAt.value_or(span.stop) - interval.startedAt);
    }
    return row;
}

// The stored JSON must read back, or the session would be lost at the next start. A value JSON
// cannot carry (a NaN or infinite number) is where encoding fails.
std::optional<QByteArray> encodedSession(const Session &session, const char *operation)
{
    // Decoding the freshly encoded bytes proves they will read back; an empty encoding fails the
    // same way. Callers return before taking the lock when this answers nothing, so the stored row
    // stays as it was.
    QByteArray json = session.toJson();
    if (json.isEmpty() || !Session::fromJson(json)) {
        zuvError(lcSession).noquote()
            << QStringLiteral("%1: encode failed: a value of the session has no JSON form")
                   .arg(QLatin1String(operation));
        return std::nullopt;
    }
    return json;
}

} // namespace

// The caller's statement must be on a row whose column 0 holds the payload. An empty or NULL
// payload answers nothing without a log line; only a payload that is present but does not decode
// is logged.
std::optional<Session> SQLiteStore::decodeSessionRow(const SqliteStatement &statement,
                                                     const char *operation)
{
    const QByteArray payload = statement.columnBlob(0);
    if (payload.isEmpty())
        return std::nullopt;
    std::optional<Session> session = Session::fromJson(payload);
    if (!session) {
        // The row stays in the table: it may be read by a later version or by hand.
        zuvError(lcSession).noquote()
            << QStringLiteral("SQLiteStore: %1 skipped a stored session that does not decode")
                   .arg(QLatin1String(operation));
    }
    return session;
}

// Rows are stepped to the end in the statement's own order, so the list keeps the query's ORDER
// BY; undecodable rows are left out, never added as empty entries.
QList<Session> SQLiteStore::readSessionRows(SqliteStatement &statement, const char *operation)
{
    QList<Session> sessions;
    while (statement.nextRow()) {
        if (std::optional<Session> session = decodeSessionRow(statement, operation))
            sessions.append(std::move(*session));
    }
    return sessions;
}

// Encoding runs before the lock is taken, so a slow or failing encode never holds up other
// threads. The write's outcome is not passed on; finishWrite does the logging.
void SQLiteStore::saveActiveSession(const Session &session, const std::optional<QString> &domainKey)
{
    const std::optional<QByteArray> json = encodedSession(session, "saveActiveSession");
    if (!json)
        return;
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    writeActiveSessionRow(session, *json, domainKeyOr(domainKey));
}

// The caller holds the lock. The conflict is on id alone, so saving a session that already has a
// row under another domain key moves that row to the given one. updated_at is the clock's now,
// which is what loadAllActiveSessions orders by.
bool SQLiteStore::writeActiveSessionRow(const Session &session, const QByteArray &json,
                                        const QString &domain)
{
    // An update leaves the row's other columns as they are.
    SqliteStatement statement(
        m_connection,
        "INSERT INTO sessions (id, domain_key, device_id, project_id, project_name, payload, "
        "updated_at)\nVALUES (?, ?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE SET "
        "domain_key = excluded.domain_key, device_id = excluded.device_id, project_id = "
        "excluded.project_id, project_name = excluded.project_name, payload = excluded.payload, "
        "updated_at = excluded.updated_at;");
    if (statement.isValid()) {
        statement.bindText(1, UuidText::format(session.id));
        statement.bindText(2, domain);
        statement.bindText(3, session.deviceId);
        statement.bindText(4, session.projectId);
        statement.bindText(5, session.projectName);
        statement.bindBlob(6, json);
        statement.bindReal(7, m_clock.now().secondsSince1970());
    }
    return finishWrite(statement, "saveActiveSession");
}

// The && stops at the first failed write, so the task is never written after the running row
// failed; writeInTransaction then rolls back whatever was done.
bool SQLiteStore::saveActiveSessionWithUpload(const Session &session, const UploadTask &start,
                                              const std::optional<QString> &domainKey)
{
    return writeSessionInTransaction(session, "saveActiveSession", domainKey,
                                     [&](const QByteArray &json, const QString &domain) {
                                         return writeActiveSessionRow(session, json, domain) &&
                                                writeUploadTaskRow(start, domain);
                                     });
}

// Answers false without touching the database when the session does not encode. The domain is
// resolved once under the lock and handed to every write, so the rows of one transaction always
// share a key.
bool SQLiteStore::writeSessionInTransaction(const Session &session, const char *operation,
                                            const std::optional<QString> &domainKey,
                                            const SessionWrites &writes)
{
    const std::optional<QByteArray> json = encodedSession(session, operation);
    if (!json)
        return false;
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return false;
    const QString domain = domainKeyOr(domainKey);
    return writeInTransaction(operation, [&] { return writes(*json, domain); });
}

// Newest save first, which is what makes loadActiveSession's first element the session saved last.
// Only the current domain's rows are read.
QList<Session> SQLiteStore::loadAllActiveSessions()
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return {};
    SqliteStatement statement(m_connection, "SELECT payload FROM sessions\nWHERE domain_key = "
                                            "?\nORDER BY updated_at DESC;");
    if (!statement.isValid())
        return {};
    statement.bindText(1, domainKey());
    return readSessionRows(statement, "loadAllActiveSessions");
}

// Takes the lock through loadAllActiveSessions, so it must be called without holding m_mutex.
// Every row is decoded even though only one is kept.
std::optional<Session> SQLiteStore::loadActiveSession()
{
    QList<Session> sessions = loadAllActiveSessions();
    if (sessions.isEmpty())
        return std::nullopt;
    return std::move(sessions.first());
}

// Both branches use the provider's current key, never an explicit one, so rows written under
// another key are left untouched.
void SQLiteStore::clearActiveSession(const std::optional<QUuid> &id)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    if (id) {
        deleteActiveSessionRow(*id, domainKey());
    } else {
        SqliteStatement statement(m_connection, "DELETE FROM sessions WHERE domain_key = ?;");
        if (statement.isValid())
            statement.bindText(1, domainKey());
        finishWrite(statement, "clearActiveSession");
    }
}

// A delete that matches no row still completes, and changes() is not consulted, so a session with
// no running row can still move to history.
bool SQLiteStore::deleteActiveSessionRow(const QUuid &id, const QString &domain)
{
    SqliteStatement statement(m_connection,
                              "DELETE FROM sessions WHERE domain_key = ? AND id = ?;");
    if (statement.isValid()) {
        statement.bindText(1, domain);
        statement.bindText(2, UuidText::format(id));
    }
    return finishWrite(statement, "clearActiveSession");
}

// Always filed under the current key. The history write replaces any row with the same id.
void SQLiteStore::appendSessionHistory(const Session &session)
{
    const std::optional<QByteArray> json = encodedSession(session, "appendSessionHistory");
    if (!json)
        return;
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    writeSessionHistoryRow(session, *json, domainKey());
}

bool SQLiteStore::moveSessionToHistory(const Session &session,
                                       const std::optional<QString> &domainKey)
{
    return moveToHistory(session, nullptr, domainKey);
}

bool SQLiteStore::moveSessionToHistoryWithUpload(const Session &session,
                                                 const UploadTask &finalHeartbeat,
                                                 const std::optional<QString> &domainKey)
{
    return moveToHistory(session, &finalHeartbeat, domainKey);
}

// Order within the transaction: the history row, then removal of the running row, then the task
// when one is given. The first failure stops the chain and the whole transaction is rolled back.
bool SQLiteStore::moveToHistory(const Session &session, const UploadTask *finalHeartbeat,
                                const std::optional<QString> &domainKey)
{
    return writeSessionInTransaction(session, "moveSessionToHistory", domainKey,
                                     [&](const QByteArray &json, const QString &domain) {
                                         return writeSessionHistoryRow(session, json, domain) &&
                                                deleteActiveSessionRow(session.id, domain) &&
                                                (!finalHeartbeat ||
                                                 writeUploadTaskRow(*finalHeartbeat, domain));
                                     });
}

// The caller holds m_mutex. BEGIN IMMEDIATE takes SQLite's write lock up front, so a busy or
// unwritable database fails here, before any write runs, rather than partway through.
bool SQLiteStore::writeInTransaction(const char *operation, const std::function<bool()> &writes)
{
    int resultCode = m_connection.execute("BEGIN IMMEDIATE;");
    if (resultCode != SQLITE_OK) {
        zuvError(lcSession).noquote() << QStringLiteral("SQLiteStore: %1 could not begin: rc=%2 %3")
                                             .arg(QLatin1String(operation))
                                             .arg(resultCode)
                                             .arg(m_connection.lastErrorMessage());
        // This method itself reports only a failed begin or commit to noteWriteOutcome; a write
        // inside that answers false is left to that write's own handling.
        noteWriteOutcome(false, resultCode);
        return false;
    }
    if (writes()) {
        resultCode = m_connection.execute("COMMIT;");
        if (resultCode == SQLITE_OK)
            return true;
        // A failed commit falls through to the same rollback as a failed write; the rollback's own
        // result is not checked.
        noteWriteOutcome(false, resultCode);
    }
    // Nothing of it stays: the running row is as it was, so the session is not lost either.
    m_connection.execute("ROLLBACK;");
    zuvError(lcSession).noquote()
        << QStringLiteral("SQLiteStore: %1 rolled back; the session stays as it was stored")
               .arg(QLatin1String(operation));
    return false;
}

// The caller holds the lock. INSERT OR REPLACE deletes any row with the same id and inserts anew,
// so a column not listed here, such as refused, takes its default again. The log names
// appendSessionHistory even when moveToHistory is the caller.
bool SQLiteStore::writeSessionHistoryRow(const Session &session, const QByteArray &json,
                                         const QString &domain)
{
    const HistorySpan span = historySpan(session, m_clock.now());
    SqliteStatement statement(m_connection,
                              "INSERT OR REPLACE INTO session_history (id, domain_key, device_id, "
                              "project_id, project_name, payload, started_at, stopped_at)\nVALUES "
                              "(?, ?, ?, ?, ?, ?, ?, ?);");
    if (statement.isValid()) {
        statement.bindText(1, UuidText::format(session.id));
        statement.bindText(2, domain);
        statement.bindText(3, session.deviceId);
        statement.bindText(4, session.projectId);
        statement.bindText(5, session.projectName);
        statement.bindBlob(6, json);
        statement.bindReal(7, span.start.secondsSince1970());
        statement.bindReal(8, span.stop.secondsSince1970());
    }
    return finishWrite(statement, "appendSessionHistory");
}

// Only the reading and decoding run under the lock; the summaries are built after it is released.
// The range is half-open on started_at, so a session starting exactly at `to` belongs to the next
// range.
QList<SQLiteStore::SessionSummaryRow> SQLiteStore::sessionHistory(Timestamp from, Timestamp to)
{
    // Each decoded session with whether the service refused it.
    QList<std::pair<Session, bool>> sessions;
    {
        const QMutexLocker locker(&m_mutex);
        if (!ensureUsable())
            return {};
        SqliteStatement statement(m_connection, "SELECT payload, refused FROM session_history\n"
                                                "WHERE domain_key = ? AND started_at >= ? AND "
                                                "started_at < ?\nORDER BY started_at ASC;");
        if (!statement.isValid())
            return {};
        statement.bindText(1, domainKey());
        statement.bindReal(2, from.secondsSince1970());
        statement.bindReal(3, to.secondsSince1970());
        while (statement.nextRow()) {
            if (std::optional<Session> session = decodeSessionRow(statement, "sessionHistory"))
                sessions.append({std::move(*session), statement.columnInt(1) != 0});
        }
    }
    // One `now` serves every row, so all still-open intervals in the list end at the same moment.
    const Timestamp now = m_clock.now();
    QList<SessionSummaryRow> rows;
    rows.reserve(sessions.size());
    for (const auto &[session, refused] : std::as_const(sessions)) {
        rows.append(summaryRow(session, now));
        rows.last().refused = refused;
    }
    return rows;
}

// Answers false both when the write fails and when no history row with that id exists under the
// key, since changes() is then zero.
bool SQLiteStore::markSessionRefused(const QUuid &id, const std::optional<QString> &domainKey)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return false;
    SqliteStatement statement(m_connection, "UPDATE session_history SET refused = 1\n"
                                            "WHERE domain_key = ? AND id = ?;");
    if (statement.isValid()) {
        statement.bindText(1, domainKeyOr(domainKey));
        statement.bindText(2, UuidText::format(id));
    }
    return finishWrite(statement, "markSessionRefused") && m_connection.changes() > 0;
}

// Clamping happens before the lock. Every write, insert or update, sets uploaded_at back to NULL,
// so a segment already sent becomes pending again with its new totals.
void SQLiteStore::upsertActivitySegment(const QString &segmentDate, int segmentNumber,
                                        qint64 activeSeconds, qint64 nonIdleSeconds,
                                        qint64 mouseMovements, qint64 keyboardMovements,
                                        const std::optional<QString> &domainKey)
{
    const int active = clampedCounter(activeSeconds, "activeSeconds");
    const int nonIdle = clampedCounter(nonIdleSeconds, "nonIdleSeconds");
    const int mouse = clampedCounter(mouseMovements, "mouseMovements");
    const int keyboard = clampedCounter(keyboardMovements, "keyboardMovements");

    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    SqliteStatement statement(
        m_connection,
        "INSERT INTO activity_segments (domain_key, segment_date, segment_number, active_seconds, "
        "non_idle_seconds, mouse_movements, keyboard_movements, uploaded_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, NULL)\n"
        "ON CONFLICT(domain_key, segment_date, segment_number) DO UPDATE SET\n"
        "  active_seconds = excluded.active_seconds,\n"
        "  non_idle_seconds = excluded.non_idle_seconds,\n"
        "  mouse_movements = excluded.mouse_movements,\n"
        "  keyboard_movements = excluded.keyboard_movements,\n"
        "  uploaded_at = NULL;");
    if (statement.isValid()) {
        statement.bindText(1, domainKeyOr(domainKey));
        statement.bindText(2, segmentDate);
        statement.bindInt(3, segmentNumber);
        statement.bindInt(4, active);
        statement.bindInt(5, nonIdle);
        statement.bindInt(6, mouse);
        statement.bindInt(7, keyboard);
    }
    finishWrite(statement, "upsertActivitySegment");
}

// "Before" is decided by text comparison: an earlier segment_date, or the same date with a lower
// number. With current segment 5 of a day, segments 0 to 4 of that day and all segments of earlier
// days qualify, provided the dates' text order is their time order. All-zero rows are never
// answered.
QList<SQLiteStore::ActivitySegmentRow>
SQLiteStore::pendingActivitySegmentsForUpload(const QString &currentSegmentDate,
                                              int currentSegmentNumber)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return {};
    SqliteStatement statement(
        m_connection,
        "SELECT segment_date, segment_number, active_seconds, non_idle_seconds, mouse_movements, "
        "keyboard_movements\n"
        "FROM activity_segments\n"
        "WHERE domain_key = ? AND uploaded_at IS NULL\n"
        "AND (segment_date < ? OR (segment_date = ? AND segment_number < ?))\n"
        "AND NOT (active_seconds = 0 AND non_idle_seconds = 0\n"
        "         AND mouse_movements = 0 AND keyboard_movements = 0)\n"
        "ORDER BY segment_date ASC, segment_number ASC;");
    if (!statement.isValid())
        return {};
    statement.bindText(1, domainKey());
    statement.bindText(2, currentSegmentDate);
    statement.bindText(3, currentSegmentDate);
    statement.bindInt(4, currentSegmentNumber);

    QList<ActivitySegmentRow> rows;
    while (statement.nextRow()) {
        // A row without a date is passed over rather than answered with an empty date.
        if (statement.columnIsNull(0))
            continue;
        rows.append(ActivitySegmentRow{statement.columnText(0), statement.columnInt(1),
                                       statement.columnInt(2), statement.columnInt(3),
                                       statement.columnInt(4), statement.columnInt(5)});
    }
    return rows;
}

// Unconditional, unlike markActivitySegmentUploadedIfUnchanged, and always under the current key;
// the stamp is the clock's now.
void SQLiteStore::markActivitySegmentUploaded(const QString &segmentDate, int segmentNumber)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return;
    SqliteStatement statement(m_connection,
                              "UPDATE activity_segments SET uploaded_at = ?\nWHERE domain_key = ? "
                              "AND segment_date = ? AND segment_number = ?;");
    if (statement.isValid()) {
        statement.bindReal(1, m_clock.now().secondsSince1970());
        statement.bindText(2, domainKey());
        statement.bindText(3, segmentDate);
        statement.bindInt(4, segmentNumber);
    }
    finishWrite(statement, "markActivitySegmentUploaded");
}

// Each counter loses its own count and stops at zero: 120 active seconds minus 200 leave 0.
// uploaded_at is not in the SET list, so the row's upload state stays as it was. Answers false
// when no row matched.
bool SQLiteStore::subtractFromActivitySegment(const ActivitySegmentRow &counts,
                                              const std::optional<QString> &domainKey)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return false;
    SqliteStatement statement(m_connection,
                              "UPDATE activity_segments SET\n"
                              "  active_seconds = MAX(0, active_seconds - ?),\n"
                              "  non_idle_seconds = MAX(0, non_idle_seconds - ?),\n"
                              "  mouse_movements = MAX(0, mouse_movements - ?),\n"
                              "  keyboard_movements = MAX(0, keyboard_movements - ?)\n"
                              "WHERE domain_key = ? AND segment_date = ? AND segment_number = ?;");
    if (statement.isValid()) {
        statement.bindInt(1, counts.activeSeconds);
        statement.bindInt(2, counts.nonIdleSeconds);
        statement.bindInt(3, counts.mouseMovements);
        statement.bindInt(4, counts.keyboardMovements);
        statement.bindText(5, domainKeyOr(domainKey));
        statement.bindText(6, counts.segmentDate);
        statement.bindInt(7, counts.segmentNumber);
    }
    return finishWrite(statement, "subtractFromActivitySegment") && m_connection.changes() > 0;
}

// The day keys are made before the lock is taken. The range compares segment_date as text and is
// half-open, so the segments of `to`'s own day are left out.
SQLiteStore::SegmentActivitySummary SQLiteStore::segmentActivitySummary(Timestamp from,
                                                                        Timestamp to)
{
    // The reports count days of the device's own calendar.
    const QTimeZone deviceZone = QTimeZone::systemTimeZone();
    const QString fromDay = SegmentUtils::dayKey(from, deviceZone);
    const QString toDay = SegmentUtils::dayKey(to, deviceZone);

    const QMutexLocker locker(&m_mutex);
    SegmentActivitySummary summary;
    if (!ensureUsable())
        return summary;
    SqliteStatement statement(m_connection,
                              "SELECT active_seconds, non_idle_seconds FROM activity_segments\n"
                              "WHERE domain_key = ? AND segment_date >= ? AND segment_date < ?\n"
                              "ORDER BY segment_date ASC, segment_number ASC;");
    if (!statement.isValid())
        return summary;
    statement.bindText(1, domainKey());
    statement.bindText(2, fromDay);
    statement.bindText(3, toDay);
    // For example, a segment with 300 active and 480 non-idle seconds gives 50 and 80 percent,
    // adding 4000 to the weighted sum and 80 to the other sum; on their own they divide back to
    // 50.
    while (statement.nextRow()) {
        const double activityPercent = statement.columnInt(0) * 100.0 / segmentSeconds;
        const double nonIdlePercent = statement.columnInt(1) * 100.0 / segmentSeconds;
        summary.activityRateWeightedSum += activityPercent * nonIdlePercent;
        summary.nonIdlePercentSum += nonIdlePercent;
    }
    return summary;
}

// Four deletes run one after another, each committing on its own. One that cannot be prepared is
// skipped and the rest still run; the answer sums changes() of those that completed.
int SQLiteStore::cleanupUnattributableData(const QString &staleCutoffDate,
                                           const std::optional<QString> &currentDomain)
{
    const QMutexLocker locker(&m_mutex);
    if (!ensureUsable())
        return 0;
    const QString domain = domainKeyOr(currentDomain);
    // bindsDomainAndCutoff marks the one statement that takes parameters, the domain and the
    // cutoff date.
    struct Cleanup
    {
        const char *sql;
        bool bindsDomainAndCutoff;
    };
    // The first two clear the 'global' key whatever the current key is. The third removes pending
    // all-zero segments of every domain. The fourth removes pending segments of other domains
    // dated before the cutoff, compared as text.
    const Cleanup cleanups[] = {
        {"DELETE FROM upload_queue WHERE domain_key = 'global';", false},
        {"DELETE FROM activity_segments WHERE domain_key = 'global';", false},
        {"DELETE FROM activity_segments\n"
         "WHERE uploaded_at IS NULL\n"
         "AND active_seconds = 0 AND non_idle_seconds = 0\n"
         "AND mouse_movements = 0 AND keyboard_movements = 0;",
         false},
        {"DELETE FROM activity_segments\n"
         "WHERE domain_key != ? AND uploaded_at IS NULL AND segment_date < ?;",
         true},
    };
    int removed = 0;
    for (const Cleanup &cleanup : cleanups) {
        SqliteStatement statement(m_connection, cleanup.sql);
        if (!statement.isValid())
            continue;
        if (cleanup.bindsDomainAndCutoff) {
            statement.bindText(1, domain);
            statement.bindText(2, staleCutoffDate);
        }
        if (finishWrite(statement, "cleanupUnattributableData"))
            removed += m_connection.changes();
    }
    return removed;
}
